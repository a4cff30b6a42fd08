// Expressions as SQL over a small SQLite table, checked against evaluation row by row.
#include "platform/expr_fixture.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <set>

using namespace qv;
using qv::test::exprScope;
using qv::test::exprTable;

namespace {

class ExprSql : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt replaces a connection when another is added under the same name, so a fresh UUID
        // keeps this one apart from others in the process.
        conn_ = QUuid::createUuid().toString();
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn_);
        // An in-memory SQLite database lives as long as its connection, so each test starts with a
        // new table and leaves nothing on disk.
        db_.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(db_.open());
        const TableDef def = exprTable();
        QStringList cols;
        // The column types come from the same definition that the expressions are parsed against,
        // so the table and the scope cannot drift apart.
        for (const FieldDef& f : def.fields) cols << quoteIdent(f.name) + QLatin1Char(' ') + f.sqlType();
        exec(QStringLiteral("CREATE TABLE t (%1)").arg(cols.join(QStringLiteral(", "))));
        // id, clt_code, prj_code, emp_code, clt_name, tim_wedate, tim_hours, bud_seq, act_global
        const QVariant null;
        // Rows 1 and 2 are a pair for prefix comparison: ACME begins with AC. The date is the day
        // of the clock in context(), so DATE() finds this row, and 27 December 2026 is a Sunday,
        // as are the dates of rows 2 and 5.
        insert({1, "ACME", "P1", "JS", "Acme Ltd", QDate(2026, 12, 27), 7.5, 42, true});
        insert({2, "AC", "P2", "AB", "Ac", QDate(2026, 12, 20), 0.0, 5, false});
        insert({3, QString("AB") + QChar(5), "", "JS", "Hidden", QDate(), 8.0, 100, false});   // empty date as the store writes it
        insert({4, null, null, null, null, null, 0.0, 0, false});   // NULLs read as empty values
        insert({5, "ZED", "P1", "XY", "O'Brien'); DROP TABLE t; --", QDate(2027, 1, 3), -2.5, 7, true});
    }

    void TearDown() override {
        db_.close();
        // The member handle has to be emptied before removeDatabase, otherwise Qt warns that the
        // connection is still in use.
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(conn_);
    }

    // Parameters are bound by position, so their order must be that of the question marks. A
    // failed statement is recorded but does not stop the test. The query comes back before its
    // first row, and callers step to it with next().
    QSqlQuery exec(const QString& sql, const QVariantList& params = {}) {
        QSqlQuery q(db_);
        EXPECT_TRUE(q.prepare(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        for (const QVariant& p : params) q.addBindValue(p);
        EXPECT_TRUE(q.exec()) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return q;
    }

    // Stored forms, as the store writes them.
    void insert(const QVariantList& v) {
        // Values are matched to these names by position, so a row may be shorter than the list but
        // not longer. Columns left out, such as notes, stay NULL.
        static const char* names[] = {"id", "clt_code", "prj_code", "emp_code", "clt_name",
                                      "tim_wedate", "tim_hours", "bud_seq", "act_global"};
        const TableDef def = exprTable();
        QStringList cols, marks;
        QVariantList params;
        for (int i = 0; i < v.size(); ++i) {
            const FieldDef* f = def.field(QString::fromLatin1(names[i]));
            cols << quoteIdent(f->name);
            marks << QStringLiteral("?");
            // A null variant is written as SQL NULL without passing through toStored, which is how
            // row 4 gets its NULLs.
            params << (v[i].isNull() ? QVariant() : f->toStored(v[i]));
        }
        exec(QStringLiteral("INSERT INTO t (%1) VALUES (%2)").arg(cols.join(','), marks.join(',')), params);
    }

    std::set<int> selectSql(const Expression& e, const Context& ctx) {
        // The predicate's text and its parameters belong together: the values are bound in the
        // order in which the text asks for them.
        const Predicate p = e.toSql(ctx);
        QSqlQuery q = exec(QStringLiteral("SELECT id FROM t WHERE ") + p.sql, p.params);
        // A set is enough because only the choice of rows is compared, not their order.
        std::set<int> ids;
        while (q.next()) ids.insert(q.value(0).toInt());
        return ids;
    }

    // The same condition evaluated on each row as read back from the table.
    std::set<int> selectEval(const Expression& e, const MapRow& base) {
        const TableDef def = exprTable();
        QSqlQuery q = exec(QStringLiteral("SELECT * FROM t"));
        std::set<int> ids;
        while (q.next()) {
            // The copy of base brings the named values, the clock and the exact switch; the loop
            // then adds the fields. selectSql takes the same three from its context, so both ways
            // work from equal input.
            MapRow r = base;
            for (const FieldDef& f : def.fields) r.fields[f.name] = f.fromStored(q.value(f.name));
            if (e.test(r)) ids.insert(q.value(QStringLiteral("id")).toInt());
        }
        return ids;
    }

    // The clock is fixed so that DATE() gives the same day on every run. The names repeat those
    // declared in exprScope(), which supplies them for parsing, while these values are used when
    // translating and evaluating.
    static MapRow context(bool exact = false) {
        MapRow r;
        r.exact = exact;
        r.names = {{"memp", "JS"}, {"mfrom", QDate(2026, 12, 21)}};
        r.clock = QDateTime(QDate(2026, 12, 27), QTime(9, 0));
        return r;
    }

    QString conn_;
    QSqlDatabase db_;
};

// One set of ids serves both ways, as SQL and evaluation must select the same rows.
struct SqlCase {
    const char* text;
    std::set<int> ids;
};

} // namespace

// Text is padded to the field's width before it is joined or cut: clt_code + prj_code of row 1 is
// ACME, six blanks, then P1. An empty date sorts before the real ones, so "tim_wedate <
// {^2026-12-21}" also selects rows 3 and 4. A number too wide for STR becomes asterisks: 100 in
// width 2 gives "**". Division keeps its fraction although bud_seq holds whole numbers: 5 / 2 is
// 2.5.
TEST_F(ExprSql, CaseTableAgreesWithEvaluation) {
    // With = only the length of the right side is compared, so "AC" finds ACME as well as AC and
    // "" finds all the rows, while == compares the whole text apart from trailing blanks. Greater
    // and less look at the whole text too: row 1 satisfies both = "AC" and > "AC", and therefore
    // not <= "AC".
    const SqlCase cases[] = {
        {R"(clt_code = "AC")", {1, 2}},
        {R"(clt_code == "AC")", {2}},
        {R"(clt_code = "")", {1, 2, 3, 4, 5}},
        {R"(clt_code == "")", {4}},
        {R"(clt_code == "   ")", {4}},
        {"EMPTY(clt_code)", {4}},
        {R"(clt_code <> "AC")", {3, 4, 5}},
        {R"(clt_code # "ACME")", {2, 3, 4, 5}},
        {R"(clt_code > "AC")", {1, 5}},
        {R"(clt_code <= "AC")", {2, 3, 4}},
        {"CHR(5) $ clt_code", {3}},
        {"NOT CHR(5) $ clt_code", {1, 2, 4, 5}},
        {R"(" " $ clt_code)", {1, 2, 3, 4, 5}},
        {R"("c" $ clt_name)", {1, 2}},
        {R"(clt_name = "A*" OR clt_name = "A?" OR clt_name = "[A]" OR clt_name = "a")", {}},
        {R"x(clt_name = "O'Brien')")x", {5}},
        {R"(clt_code+prj_code = "ACME      P1")", {1}},
        {R"(clt_code+prj_code == "AC        P2")", {2}},
        {R"(emp_code+DTOS(tim_wedate) == "JS")", {3}},
        {"tim_wedate >= {^2026-12-21}", {1, 5}},
        {"tim_wedate > mfrom", {1, 5}},
        {"tim_wedate < {^2026-12-21}", {2, 3, 4}},
        {"tim_wedate <= {^2026-12-20}", {2, 3, 4}},
        {"tim_wedate <> {^2026-12-20}", {1, 3, 4, 5}},
        {"tim_wedate = {}", {3, 4}},
        {"tim_wedate > {}", {1, 2, 5}},
        {"BETWEEN(tim_wedate, {^2026-12-20}, {^2026-12-27})", {1, 2}},
        {"BETWEEN(tim_wedate, {}, {^2026-12-20})", {2, 3, 4}},
        {"EMPTY(tim_wedate)", {3, 4}},
        {"tim_wedate + 7 = {^2027-01-03}", {1}},
        {"tim_wedate - 7 = {^2026-12-13}", {2}},
        {"tim_wedate - {^2026-12-20} = 7", {1}},
        {"tim_wedate = DATE()", {1}},
        {R"(DTOS(tim_wedate) = "202612")", {1, 2}},
        {R"(DTOS(tim_wedate) == "        ")", {3, 4}},
        {"YEAR(tim_wedate) = 2027 OR MONTH(tim_wedate) * 100 + DAY(tim_wedate) = 1220", {2, 5}},
        {R"(CDOW(tim_wedate) = "Sunday")", {1, 2, 5}},
        {R"(CMONTH(tim_wedate) = "January")", {5}},
        {"MAX(tim_wedate, {^2026-12-25}) = {^2026-12-25}", {2, 3, 4}},
        {"MIN(tim_wedate, {^2026-12-25}) = {}", {3, 4}},
        {"tim_hours > 7.5", {3}},
        {"tim_hours / 2 = 3.75", {1}},
        {"tim_hours * 2 < 0", {5}},
        {"-tim_hours = 2.5", {5}},
        {"INT(tim_hours) = 7 OR ABS(tim_hours) = 2.5", {1, 5}},
        {"ROUND(tim_hours, 0) = 8", {1, 3}},
        {"MAX(tim_hours, 1) = 1", {2, 4, 5}},
        {"bud_seq / 2 = 2.5", {2}},
        {"act_global", {1, 5}},
        {"NOT act_global", {2, 3, 4}},
        {"act_global = .F.", {2, 3, 4}},
        {"act_global AND tim_hours > 0", {1}},
        {"tim_hours = 0 OR clt_code = \"Z\"", {2, 4, 5}},
        {R"(STR(bud_seq, 10) = "        42")", {1}},
        {R"(STR(bud_seq, 2) == "**")", {3}},
        {"VAL(STR(bud_seq)) = 42", {1}},
        {"VAL(prj_code) = 0", {1, 2, 3, 4, 5}},
        {R"(INLIST(emp_code, "JS", "XY"))", {1, 3, 5}},
        {R"(INLIST(bud_seq, 5, 7))", {2, 5}},
        {R"(UPPER(clt_name) = "ACME")", {1}},
        {R"(LOWER(clt_code) == "zed")", {5}},
        {R"(LEFT(clt_name, 2) == "Ac")", {1, 2}},
        {R"(RIGHT(clt_code, 8) = "ME")", {1}},
        {R"(SUBSTR(clt_code, 2, 2) = "CM")", {1}},
        {R"(SUBSTR(clt_code, 3) = "ME")", {1}},
        {"LEN(ALLTRIM(clt_code)) = 2", {2}},
        {"LEN(clt_code) = 10", {1, 2, 3, 4, 5}},
        {"LEN(TRIM(clt_code)) = 0", {4}},
        {R"(LTRIM(SPACE(2) + clt_code) = "ZED")", {5}},
        {R"(PADL(ALLTRIM(prj_code), 4) == "  P1")", {1, 5}},
        {R"(PADR(prj_code, 3) + "|" == "P1 |")", {1, 5}},
        {R"(SPACE(2) + clt_code = "  ZED")", {5}},
        {R"(CHR(65) + "CME" == clt_code)", {1}},
        {"IIF(act_global, tim_hours, 0) > 1", {1}},
        {R"(IIF(act_global, clt_code, "X") = "ACME")", {1}},
        {"emp_code = memp", {1, 3}},
        {"emp_code = m.memp AND tim_hours > 7.5", {3}},
        {R"(clt_name = "O'Brien'); DROP TABLE t; --")", {5}},
        {R"(EXTERNAL_PROGRAM(prog_sum) == "" AND id < 3)", {1, 2}},
        {".T.", {1, 2, 3, 4, 5}},
    };
    const MapRow ctx = context();
    for (const SqlCase& c : cases) {
        SCOPED_TRACE(c.text);
        const Expression e = Expression::parse(QString::fromUtf8(c.text), exprScope());
        // The generated SQL is printed on failure, since the expression's text alone does not show
        // where the translation went wrong.
        EXPECT_EQ(selectSql(e, ctx), c.ids) << e.toSql(ctx).sql.toStdString();
        EXPECT_EQ(selectEval(e, ctx), c.ids);
    }
}

TEST_F(ExprSql, SessionSwitchesTextEquality) {
    // One parsed expression serves both settings, so the switch must be read from the context when
    // translating or evaluating, not while parsing.
    const Expression e = Expression::parse(R"(clt_code = "AC" OR INLIST(emp_code, "J"))", exprScope());
    // "AC" finds rows 1 and 2, and "J" as the beginning of JS finds rows 1 and 3, so INLIST
    // follows the switch as well.
    EXPECT_EQ(selectSql(e, context(false)), (std::set<int>{1, 2, 3}));
    // In exact mode "AC" finds row 2 alone and "J" finds nothing.
    EXPECT_EQ(selectSql(e, context(true)), (std::set<int>{2}));
    EXPECT_EQ(selectEval(e, context(true)), (std::set<int>{2}));
}

TEST_F(ExprSql, InjectionInALiteralStaysALiteral) {
    const QString attack = QStringLiteral("x'); DROP TABLE t; --");
    // The literal is in double quotes and the inserted text has only a single one, so it parses as
    // one string. The lambda declares mevil with a type but no value; the value comes from the
    // context below.
    const Expression e = Expression::parse(QStringLiteral("clt_name == \"%1\" OR clt_code = mevil").arg(attack), [] {
        Scope s = exprScope();
        s.addNamed(QStringLiteral("mevil"), ExprType::Text);
        return s;
    }());
    MapRow ctx = context();
    ctx.names[QStringLiteral("mevil")] = QStringLiteral("\" OR 1=1 --");
    const Predicate p = e.toSql(ctx);
    // Neither the literal nor the named value may show up in the SQL text; they have to travel as
    // bound parameters.
    EXPECT_FALSE(p.sql.contains(QStringLiteral("DROP")));
    EXPECT_FALSE(p.sql.contains(QStringLiteral("1=1")));
    // The literal must arrive complete, with its quote neither doubled nor removed.
    EXPECT_TRUE(p.params.contains(attack));
    EXPECT_TRUE(selectSql(e, ctx).empty());
    // The count returns a row only if the table is still there after the query has run.
    EXPECT_EQ(exec(QStringLiteral("SELECT count(*) FROM t")).next(), true);
}

TEST_F(ExprSql, FunctionsWithoutSqlFormAreReported) {
    const Scope s = exprScope();
    for (const char* text : {R"(DTOC(tim_wedate) = "27/12/26")", R"(TRANSFORM(tim_hours) = "7.50")",
                             R"(STR(tim_hours, 6, 2) = "  7.50")", "ROUND(tim_hours, -1) = 10",
                             R"(client.clt_name = "X")"}) {
        SCOPED_TRACE(text);
        const Expression e = Expression::parse(QString::fromUtf8(text), s);
        // translatable() answers without a context, so a caller can choose between SQL and
        // evaluation before it has any values.
        EXPECT_FALSE(e.translatable());
        try {
            // The client field is refused here because the options are the default ones; with
            // qualify set, as in the next test, the same field has an SQL form.
            e.toSql(context());
            ADD_FAILURE() << "translated";
        } catch (const ExprError& err) {
            EXPECT_EQ(err.kind(), ExprError::NotTranslatable);
        }
        EXPECT_NO_THROW(e.evaluate(context()));   // callers fall back to evaluating per row
    }
    // The opposite case is needed as well, or a translatable() that simply returned false would
    // pass.
    EXPECT_TRUE(Expression::parse("clt_code = \"A\"", s).translatable());
}

TEST_F(ExprSql, QualifiedFieldsForQueriesOverSeveralTables) {
    const Expression e = Expression::parse(R"(client.clt_name = "Acme" AND t.tim_hours > 1)", exprScope());
    SqlOptions o;
    // Both tables have clt_code and clt_name, so in a join a bare column name would be ambiguous
    // to SQLite.
    o.qualify = true;
    const Predicate p = e.toSql(context(), o);
    EXPECT_TRUE(p.sql.contains(QStringLiteral("\"client\".\"clt_name\""))) << p.sql.toStdString();
    EXPECT_TRUE(p.sql.contains(QStringLiteral("\"t\".\"tim_hours\""))) << p.sql.toStdString();
    exec(QStringLiteral("CREATE TABLE client (clt_code TEXT, clt_name TEXT)"));
    exec(QStringLiteral("INSERT INTO client VALUES ('ACME', 'Acme Ltd')"));
    QSqlQuery q = exec(QStringLiteral("SELECT t.id FROM t JOIN client ON client.clt_code = t.clt_code WHERE ") + p.sql,
                       p.params);
    // Only row 1 has a client with the code ACME. Its client name begins with "Acme" and its 7.5
    // hours are above 1, so exactly one row comes back.
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_FALSE(q.next());
}

// Sorting by the separate columns must give the same order as sorting by the joined, padded text.
// For clt_code+prj_code both give 5, 4, 2, 6, 3, 1: the NULL code first, then the three codes "A"
// by their second part, then "A B" before "AB" because a blank sorts below B.
TEST_F(ExprSql, CompositeKeyOrdersAsItsPaddedText) {
    // The rows from SetUp would mix with the ones below and reuse their ids, so they go first.
    exec(QStringLiteral("DELETE FROM t"));
    // Codes that are prefixes of others, inner blanks and empty parts.
    const QList<QVariantList> rows = {
        {1, "AB", "A", "E1", "", QDate(2026, 1, 5), 0.0, 100, false},
        {2, "A", "Z", "E1", "", QDate(), 0.0, 5, false},
        {3, "A B", "C", "E", "", QDate(2025, 12, 29), 0.0, 42, false},
        {4, "A", "", "E1", "", QDate(2026, 1, 4), 0.0, 7, false},
        {5, QVariant(), "B", "", "", QDate(2026, 1, 1), 0.0, 0, false},
        {6, "A", "ZZ", "E", "", QDate(), 0.0, 1000, false},
    };
    for (const QVariantList& r : rows) insert(r);
    const TableDef def = exprTable();
    for (const char* key : {"clt_code+prj_code", "emp_code+DTOS(tim_wedate)", "STR(bud_seq,10)",
                            "emp_code+clt_code+STR(bud_seq, 10)"}) {
        SCOPED_TRACE(key);
        const Expression e = Expression::parse(QString::fromLatin1(key), exprScope());
        QStringList quoted;
        for (const QString& f : e.keyFields()) quoted << quoteIdent(f);
        // The id settles equal keys; without it SQLite could return such rows in any order. The
        // pairs below settle them the same way, by their second member.
        QSqlQuery q = exec(QStringLiteral("SELECT * FROM t ORDER BY %1, id").arg(quoted.join(',')));
        QList<int> bySql;
        QList<QPair<QString, int>> byText;
        while (q.next()) {
            MapRow r;
            // fromStored turns the NULL code of row 5 into an empty value, which the key then pads
            // like any other.
            for (const FieldDef& f : def.fields) r.fields[f.name] = f.fromStored(q.value(f.name));
            bySql << q.value(QStringLiteral("id")).toInt();
            byText << qMakePair(e.evaluate(r).toString(), bySql.last());
        }
        std::sort(byText.begin(), byText.end());
        QList<int> expected;
        for (const auto& p : byText) expected << p.second;
        // Whole lists are compared, so rows missing from the result would not be noticed here,
        // only a different order.
        EXPECT_EQ(bySql, expected);
    }
}
