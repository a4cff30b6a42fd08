/*
 * Gives a test a session on its own program folder, with a scripted UI for messages and a clock
 * fixed by the today member. The builders write rows straight into the session's database, so data
 * can be shaped without going through the program's forms. SetUp opens the data before the
 * builders are used, and TearDown runs the UI's verify; a derived fixture that overrides either
 * has to call the base version.
 */
#pragma once
// A program folder with its data opened and small builders of staff, codes and
// time lines, for the report engine's tests.
#include "data/opendata.h"
#include "data/programfolderfixture.h"
#include "platform/session.h"
#include "support/scriptedui.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

#include <ostream>

// Readable QString values in gtest's messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace qv::test {

struct ReportFixture : ::testing::Test {
    ScriptedUi ui;
    ProgramFolderFixture folder;
    // Declared after ui and folder because its initialiser uses both. Members are destroyed in
    // reverse order, so the session goes before them.
    std::unique_ptr<Session> s = folder.session(ui);
    QDate today{2026, 3, 20};   // a Friday

    void SetUp() override {
        opendata(*s);
        // The clock reads today at each call, so a test can change the date after SetUp.
        s->setClock([this] { return QDateTime(today, QTime(12, 0)); });
    }
    void TearDown() override { ui.verify(); }

    void sql(const QString& q, const QVariantList& params = {}) { s->db().exec(q, params); }
    QVariant scalar(const QString& q, const QVariantList& params = {}) { return s->db().scalar(q, params); }
    void config(const QString& assignments, const QVariantList& params = {}) {
        sql(QStringLiteral("UPDATE main.config SET ") + assignments, params);
    }
    void staff(const QString& code, const QString& inits, const QString& surname, const QString& more = {}) {
        sql(QStringLiteral("INSERT INTO data.employee (emp_code, emp_inits, emp_lname) VALUES (?, ?, ?)"),
            {code, inits, surname});
        if (!more.isEmpty())
            sql(QStringLiteral("UPDATE data.employee SET %1 WHERE emp_code = ?").arg(more), {code});
    }
    // A time line with hours on days 1 to 7.
    void line(const QString& emp, const QDate& per, const QList<double>& days, const QString& more = {}) {
        QVariantList p{emp, per.toString(Qt::ISODate)};
        // Short lists are filled with zeros: {8, 8} gives 8 hours on Monday and Tuesday and 0 on
        // the other five days.
        for (int i = 0; i < 7; ++i) p << (i < days.size() ? days[i] : 0.0);
        sql(QStringLiteral("INSERT INTO data.time_sec (emp_code, tim_wedate, clt_code, prj_code, act_code, tim_ccode, "
                           "tim_mon, tim_tue, tim_wed, tim_thu, tim_fri, tim_sat, tim_sun) "
                           "VALUES (?, ?, 'ACME', 'P1', 'DES', 'C', ?, ?, ?, ?, ?, ?, ?)"),
            p);
        // The highest _recno is the row just inserted, so the extra assignments can overwrite its
        // defaults, such as clt_code.
        if (!more.isEmpty())
            sql(QStringLiteral("UPDATE data.time_sec SET %1 WHERE _recno = (SELECT MAX(_recno) FROM data.time_sec)").arg(more));
    }
    void header(const QString& emp, const QDate& per, double hours) {
        sql(QStringLiteral("INSERT INTO data.time_pri (emp_code, tim_wedate, tim_hrs) VALUES (?, ?, ?)"),
            {emp, per.toString(Qt::ISODate), hours});
    }
    // The rows of a TEMP table, the named columns joined by '|'.
    QStringList rows(const QString& table, const QString& columns, const QString& where = QStringLiteral("1")) {
        QStringList out;
        QSqlQuery q = s->db().exec(
            QStringLiteral("SELECT %1 FROM temp.%2 WHERE %3 ORDER BY _recno").arg(columns, table, where));
        // Columns are counted by their commas, so an expression in the list must not contain one.
        const int n = columns.count(QLatin1Char(',')) + 1;
        while (q.next()) {
            QStringList r;
            for (int i = 0; i < n; ++i) r << q.value(i).toString();
            out << r.join(QLatin1Char('|'));
        }
        return out;
    }
};

} // namespace qv::test
