/*
 * Moves time sheets, expense sheets and invoices from the live tables to an archive database, and
 * copies sheets back. Every such run goes through maintenance(), which takes exclusive use,
 * attaches the archive, runs the given work and cleans up. For sheets, selectRows() leaves record
 * numbers in arc_sel1 and arc_sel2 and moveSheets() consumes them, so one pair must be finished
 * before the next is selected. archive() checks its conditions, and restore() the archive's
 * tables, before maintenance() closes anything.
 */
#include "data/archive.h"

#include "data/opendata.h"
#include "platform/expr/expression.h"
#include "platform/expr/sessionscope.h"
#include "platform/session.h"

#include <QSet>
#include <QSqlQuery>

namespace qv {

namespace {

const QString Module = QStringLiteral("archive");

// Ties a live table to its archive counterpart; the names are bare, and live() and arch() add the
// database they belong to.
struct Pair {
    QString live;
    QString arch;
    QString date;   // the period date that, with the employee, names a sheet
};

const Pair TimePri{QStringLiteral("time_pri"), QStringLiteral("arctpri"), QStringLiteral("tim_wedate")};
const Pair TimeSec{QStringLiteral("time_sec"), QStringLiteral("arctsec"), QStringLiteral("tim_wedate")};
const Pair ExpnPri{QStringLiteral("expn_pri"), QStringLiteral("arcexpri"), QStringLiteral("exp_medate")};
const Pair ExpnSec{QStringLiteral("expn_sec"), QStringLiteral("arcexsec"), QStringLiteral("exp_medate")};
// No date here: invoices are chosen by the state of their project, not by sheet.
const Pair InvPri{QStringLiteral("inv_pri"), QStringLiteral("arc_invp"), {}};
const Pair InvSec{QStringLiteral("inv_sec"), QStringLiteral("arc_invs"), {}};

QString live(const Pair& p) { return QStringLiteral("data.") + p.live; }
QString arch(const Pair& p) { return QStringLiteral("arch.") + p.arch; }

// The archive table in the live layout, without tags, made when absent; the columns
// it shares with the live table.
QString columns(Database& db, const Pair& p) {
    // The list is by name and in live order, and callers use it on both sides of the INSERT. If
    // live has a, b, c and an existing archive table only a and b, just a and b are copied and c
    // is left behind.
    TableDef def = db.tableDef(p.live);
    if (!db.tableExists(Role::Archive, p.arch)) {
        def.name = p.arch;
        db.createTable(Role::Archive, def);
    }
    QStringList cols;
    QSqlQuery q = db.exec(QStringLiteral("PRAGMA arch.table_info(%1)").arg(quoteIdent(p.arch)));
    QSet<QString> have;
    while (q.next()) have << q.value(1).toString().toLower();
    for (const FieldDef& f : def.fields)
        if (have.contains(f.name.toLower())) cols << quoteIdent(f.name.toLower());
    return cols.join(QLatin1Char(','));
}

// The rows of a live table a condition selects, as record numbers in a TEMP table:
// through its SQL form, or row by row when it has none.
void selectRows(Session& s, const Pair& p, const Expression& cond, const QString& into) {
    Database& db = s.db();
    // The same two names are used for time and then for expenses, so the earlier selection has to
    // go first.
    db.exec(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(into));
    db.exec(QStringLiteral("CREATE TEMP TABLE %1 (recno INTEGER PRIMARY KEY)").arg(into));
    MapRow ctx;
    ctx.names = sessionValues(s);
    ctx.exact = s.exactCompare;
    ctx.clock = s.now();
    ctx.dates = s.dates;
    if (cond.translatable()) {
        const Predicate where = cond.toSql(ctx);
        // The multi-argument arg() fills every place in one pass, so a percent sign inside the
        // condition's SQL is not taken for a placeholder.
        db.exec(QStringLiteral("INSERT INTO temp.%1 SELECT _recno FROM %2 WHERE %3").arg(into, live(p), where.sql),
                where.params);
        return;
    }
    const TableDef def = db.tableDef(p.live);
    QStringList cols;
    for (const FieldDef& f : def.fields) cols << quoteIdent(f.name.toLower());
    QSqlQuery q = db.exec(QStringLiteral("SELECT _recno, %1 FROM %2").arg(cols.join(QLatin1Char(',')), live(p)));
    QList<qint64> chosen;
    while (q.next()) {
        // Column 0 is _recno, so field i is read from column i + 1. Each row overwrites every
        // field, so nothing carries over from the row before.
        for (int i = 0; i < def.fields.size(); ++i)
            ctx.fields.insert(def.fields.at(i).name, def.fields.at(i).fromStored(q.value(i + 1)));
        if (cond.test(ctx)) chosen << q.value(0).toLongLong();
    }
    q.finish();
    for (qint64 r : chosen) db.exec(QStringLiteral("INSERT INTO temp.%1 VALUES (?)").arg(into), {r});
}

Expression parseFor(Session& s, const QString& text, const Pair& a, const Pair& b) {
    Scope scope(s.db().tableDef(a.live));
    scope.addNamed(sessionValues(s));
    Scope other(s.db().tableDef(b.live));
    other.addNamed(sessionValues(s));
    // This first parse is only a test: it throws ExprError if the text does not fit the other
    // table, and its result is dropped. A condition naming a column that only time_pri has is thus
    // refused for both.
    Expression::parse(text, other);
    return Expression::parse(text, scope);
}

// Runs the work with the data folder in exclusive use and the archive attached; after
// it, or after an error the handler in force gave up on, the data folder is
// compacted, the archive detached and the database reopened.
void maintenance(Session& s, const QString& archiveFolder, bool create, const std::function<void()>& work) {
    Database& db = s.db();
    s.closeAllAliases();
    // Set only after acquireExclusive() returns, because run() can also come back after a handled
    // error; the flag tells the two apart and tells finish whether there is anything to release.
    bool exclusive = false;
    auto finish = [&] {
        db.dropTable(Role::Temp, QStringLiteral("arc_sel1"));
        db.dropTable(Role::Temp, QStringLiteral("arc_sel2"));
        if (exclusive) db.releaseExclusive();
        if (db.hasArchive()) db.detachArchive();
        opendata(s, false);
    };
    try {
        s.errors().run(QStringLiteral("exclusive use"), [&] {
            db.acquireExclusive();
            exclusive = true;
        }, Module);
        if (!exclusive) throw AbandonOperation();
        s.errors().run(QStringLiteral("archive folder"), [&] { db.attachArchive(archiveFolder, create); }, Module);
        if (!db.hasArchive()) throw AbandonOperation();
        if (!s.errors().run(QStringLiteral("move rows"), work, Module)) throw AbandonOperation();
        // The rows are already committed here, so a handled failure to compact does not abandon
        // the operation.
        s.errors().run(QStringLiteral("compact"), [&] { db.compact(Role::Data); }, Module);
    } catch (...) {
        finish();
        throw;
    }
    // Outside the try block, so an error in the cleanup itself does not run the cleanup twice.
    finish();
}

// Moves the selected rows of a sheet table into its archive table, first removing
// the archived copies of every sheet that moves (its employee and period date among
// the selected rows of either table of the pair).
void moveSheets(Database& db, const Pair& head, const Pair& lines) {
    db.exec(QStringLiteral("DROP TABLE IF EXISTS temp.arc_keys"));
    // Built before the loop because it reads the live rows that the loop deletes. UNION keeps each
    // employee and date once, even when both tables hold rows of the sheet.
    db.exec(QStringLiteral("CREATE TEMP TABLE arc_keys AS "
                           "SELECT emp_code, %1 AS pdate FROM %2 WHERE _recno IN (SELECT recno FROM temp.arc_sel1) UNION "
                           "SELECT emp_code, %1 FROM %3 WHERE _recno IN (SELECT recno FROM temp.arc_sel2)")
                .arg(head.date, live(head), live(lines)));
    int n = 1;
    for (const Pair* p : {&head, &lines}) {
        // Has to come first, as it creates a missing archive table before the DELETE below touches
        // it.
        const QString cols = columns(db, *p);
        const QString sel = QStringLiteral("temp.arc_sel%1").arg(n++);
        db.exec(QStringLiteral("DELETE FROM %1 WHERE (emp_code, %2) IN (SELECT emp_code, pdate FROM temp.arc_keys)")
                    .arg(arch(*p), p->date));
        db.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 WHERE _recno IN (SELECT recno FROM %4) "
                               "ORDER BY _recno")
                    .arg(arch(*p), cols, live(*p), sel));
        db.exec(QStringLiteral("DELETE FROM %1 WHERE _recno IN (SELECT recno FROM %2)").arg(live(*p), sel));
    }
    db.exec(QStringLiteral("DROP TABLE temp.arc_keys"));
}

// Puts a pair of archive tables back: the live rows of the sheets put back go first.
// limit: only archived rows dated on or before it go back (empty: every row).
void putBack(Database& db, const Pair& head, const Pair& lines, const QString& last, bool limitRows) {
    // Holds its own place for the date column, filled for each table later. With the limit an
    // expense insert reads WHERE 1 AND exp_medate <= ?, without it just WHERE 1, so the unlimited
    // one takes no parameter.
    const QString within = limitRows ? QStringLiteral(" AND %1 <= ?") : QString();
    db.exec(QStringLiteral("DROP TABLE IF EXISTS temp.arc_keys"));
    db.exec(QStringLiteral("CREATE TEMP TABLE arc_keys AS SELECT emp_code, %1 AS pdate FROM %2 WHERE %1 <= ? UNION "
                           "SELECT emp_code, %1 FROM %3 WHERE %1 <= ?")
                .arg(head.date, arch(head), arch(lines)),
            {last, last});
    // The archived rows stay where they are; archiving the same sheet again replaces them through
    // moveSheets().
    for (const Pair* p : {&head, &lines}) {
        const QString cols = columns(db, *p);
        db.exec(QStringLiteral("DELETE FROM %1 WHERE (emp_code, %2) IN (SELECT emp_code, pdate FROM temp.arc_keys)")
                    .arg(live(*p), p->date));
        const QString insert = QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 WHERE 1%4 ORDER BY _recno")
                                   .arg(live(*p), cols, arch(*p), within.arg(p->date));
        if (limitRows) db.exec(insert, {last});
        else db.exec(insert);
    }
    db.exec(QStringLiteral("DROP TABLE temp.arc_keys"));
}

} // namespace

// Returns false when a condition is refused, before anything is closed or moved; later failures
// leave as exceptions.
bool archive(Session& s, const QString& archiveFolder, const QString& timeCondition, const QString& expenseCondition) {
    Expression timePri, timeSec, expnPri, expnSec;
    try {
        for (const QString* c : {&timeCondition, &expenseCondition})
            if (c->trimmed().isEmpty()) throw ExprError(ExprError::Syntax, QStringLiteral("no condition is given"));
        timePri = parseFor(s, timeCondition, TimePri, TimeSec);
        timeSec = parseFor(s, timeCondition, TimeSec, TimePri);
        expnPri = parseFor(s, expenseCondition, ExpnPri, ExpnSec);
        expnSec = parseFor(s, expenseCondition, ExpnSec, ExpnPri);
        for (const Expression* e : {&timePri, &expnPri})
            if (e->type() != ExprType::Logical) throw ExprError(ExprError::Type, QStringLiteral("the condition is not logical"));
    } catch (const ExprError& e) {
        s.ui().messageBox(QStringLiteral("The condition cannot select sheets of both tables:\n%1").arg(e.message()),
                          Buttons::Ok, Icon::Stop, Button::Ok, QStringLiteral("Quorvella Error Message"));
        return false;
    }
    Database& db = s.db();
    maintenance(s, archiveFolder, true, [&] {
        WriteTransaction tx(db);
        selectRows(s, TimePri, timePri, QStringLiteral("arc_sel1"));
        selectRows(s, TimeSec, timeSec, QStringLiteral("arc_sel2"));
        moveSheets(db, TimePri, TimeSec);
        selectRows(s, ExpnPri, expnPri, QStringLiteral("arc_sel1"));
        selectRows(s, ExpnSec, expnSec, QStringLiteral("arc_sel2"));
        moveSheets(db, ExpnPri, ExpnSec);
        tx.commit();
        db.noteWrite();
    });
    return true;
}

bool restore(Session& s) {
    Ui& ui = s.ui();
    Database& db = s.db();
    ui.waitWindow(QStringLiteral("Please wait - restoring from archive"));
    const QString folder =
        absoluteFolder(s, withSeparator(db.scalar(QStringLiteral("SELECT cfg_arch FROM main.config LIMIT 1")).toString().trimmed()));
    bool found = false;
    try {
        // A trial attachment, with create off, just to see that all four tables exist; it is
        // detached again because maintenance() attaches the archive itself.
        db.attachArchive(folder, false);
        found = true;
        for (const Pair* p : {&TimePri, &TimeSec, &ExpnPri, &ExpnSec})
            if (!db.tableExists(Role::Archive, p->arch)) found = false;
        db.detachArchive();
    } catch (const StoreError&) {
    }
    if (!found) {
        ui.clearWait();
        ui.messageBox(QStringLiteral("No archive files were found - please check\nyour data paths before reusing this utility"),
                      Buttons::Ok, Icon::Stop, Button::Ok, QStringLiteral("Quorvella Error Message"));
        return false;
    }
    try {
        maintenance(s, folder, false, [&] {
            WriteTransaction tx(db);
            // The newest archived time period bounds the expenses: with a newest period date of
            // the 12th, expense rows of the 15th stay archived, while all time rows go back.
            // COALESCE gives an empty text when arctpri has no rows.
            const QString last = db.scalar(QStringLiteral("SELECT COALESCE(MAX(tim_wedate), '') FROM arch.arctpri")).toString();
            putBack(db, TimePri, TimeSec, last, false);
            putBack(db, ExpnPri, ExpnSec, last, true);
            tx.commit();
            db.noteWrite();
        });
    } catch (...) {
        ui.clearWait();
        throw;
    }
    ui.clearWait();
    return true;
}

void Archive_Invoice(Session& s, const QString& archiveFolder) {
    Database& db = s.db();
    maintenance(s, archiveFolder, true, [&] {
        WriteTransaction tx(db);
        for (const Pair* p : {&InvPri, &InvSec}) {
            const QString cols = columns(db, *p);
            // the project found by client and project code; a project that is gone keeps its invoices live
            const QString inactive = QStringLiteral("(clt_code, prj_code) IN (SELECT clt_code, prj_code FROM data.project "
                                                    "WHERE prj_active = 'I')");
            // The project table is not touched here, so the INSERT and the DELETE use one
            // condition and select the same rows.
            db.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 WHERE %4 ORDER BY _recno")
                        .arg(arch(*p), cols, live(*p), inactive));
            db.exec(QStringLiteral("DELETE FROM %1 WHERE %2").arg(live(*p), inactive));
        }
        tx.commit();
        db.noteWrite();
    });
}

} // namespace qv
