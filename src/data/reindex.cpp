/*
 * Repairs and reindexes the catalogued tables under exclusive use of the database. reindex closes
 * every alias, checks the configuration and the dictionary, sends each catalogue entry through
 * processTable, compacts the data folder and opens the tables again. The steps run by name through
 * the session's error handling, where Reindex_Error chooses between repeating and abandoning. Each
 * table has its own transaction, so an abandoned run keeps those already committed. After success
 * and abandonment alike, exclusive use is released before opendata runs.
 */
#include "data/reindex.h"

#include "data/actref.h"
#include "data/indexcatalog.h"
#include "data/opendata.h"
#include "data/programend.h"
#include "data/syslock.h"
#include "platform/session.h"

namespace qv {

namespace {

const QString Module = QStringLiteral("reindex");
const QString Title = QStringLiteral("Quorvella");

bool step(Session& s, const QString& name, const std::function<void()>& fn) {
    return s.errors().run(name, fn, Module);
}

// Step 5: the configuration and the dictionary must be there and sound.
void checkProgramTable(Database& db, const QString& table) {
    // Tested first, so that a missing table is reported as a missing file and not as damage.
    if (!db.tableExists(Role::Program, table))
        throw StoreError(err::FileDoesNotExist, QStringLiteral("File \"%1\" does not exist").arg(table.toUpper()));
    const QString result =
        db.scalar(QStringLiteral("PRAGMA main.integrity_check(%1)").arg(quoteIdent(table))).toString();
    if (result != QLatin1String("ok"))
        throw StoreError(err::SqlError, QStringLiteral("%1 is damaged: %2").arg(table.toUpper(), result));
}

// The tags of a table are exactly the catalogue's: any other index on it goes.
void dropOtherIndexes(Database& db, Role r, const QString& table) {
    QStringList names;
    // Indexes that SQLite makes itself for UNIQUE or PRIMARY KEY have no sql text and cannot be
    // dropped, so they are left out. The names are collected and the query finished before the
    // first DROP, because SQLite refuses to drop an index while a read is still open.
    QSqlQuery q = db.exec(QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
                                         "AND tbl_name = ? COLLATE NOCASE")
                              .arg(Database::schema(r)),
                          {table});
    while (q.next()) names << q.value(0).toString();
    q.finish();
    for (const QString& name : names)
        if (validIdent(name))
            db.exec(QStringLiteral("DROP INDEX %1.%2").arg(Database::schema(r), quoteIdent(name)));
}

void processTable(Session& s, const CatalogEntry& e) {
    Database& db = s.db();
    const QString& table = e.index.table;
    if (!db.tableExists(e.role, table)) {
        // An optional table may be absent without a word; a required one raises an error, which
        // Reindex_Error reports before it abandons the run.
        if (e.optional) return;
        throw StoreError(err::FileDoesNotExist, QStringLiteral("File \"%1\" does not exist").arg(table.toUpper()));
    }
    const QString qname = Database::schema(e.role) + QLatin1Char('.') + quoteIdent(table);
    // Covers the deletion, the repairs and the index together. fillActRefs and repairTimeLines
    // open a WriteTransaction of their own inside this one, so that class has to go on supporting
    // nesting.
    WriteTransaction tx(db);
    // A key that is null, empty or made of spaces counts as blank, and its row is deleted.
    if (!e.blankKey.isEmpty())
        db.exec(QStringLiteral("DELETE FROM %1 WHERE TRIM(COALESCE(%2, '')) = ''").arg(qname, quoteIdent(e.blankKey)));
    // Time lines take their references from activity, so the catalogue has to list activity ahead
    // of time_sec; an activity still without a number could leave its lines at 0.
    if (table == QLatin1String("activity")) fillActRefs(s);
    if (table == QLatin1String("time_sec")) repairTimeLines(s);
    dropOtherIndexes(db, e.role, table);
    db.buildIndex(e.role, e.index);
    tx.commit();
    db.noteWrite();
}

// Shows the wait window for its lifetime.
class WaitWindow {
public:
    explicit WaitWindow(Ui& ui) : ui_(ui) {}
    ~WaitWindow() { clear(); }
    WaitWindow(const WaitWindow&) = delete;
    WaitWindow& operator=(const WaitWindow&) = delete;
    void show() {
        ui_.waitWindow(QStringLiteral("Reindexing data files ...."));
        shown_ = true;
    }
    void clear() {
        // The flag lets clear run twice, by hand and again from the destructor, and keeps a run
        // that never showed the window from clearing one.
        if (shown_) ui_.clearWait();
        shown_ = false;
    }

private:
    Ui& ui_;
    bool shown_ = false;
};

} // namespace

// The count includes the user's own login: 2 gives "There is 1 other user", 4 gives "There are 3
// other users".
QString otherUsersLine(int loggedOn) {
    const int others = loggedOn - 1;
    return QStringLiteral("There %1 %2 other %3 logged into the system at present")
        .arg(loggedOn == 2 ? QStringLiteral("is") : QStringLiteral("are"))
        .arg(others)
        .arg(loggedOn > 2 ? QStringLiteral("users") : QStringLiteral("user"));
}

ErrorHandler Reindex_Error(Session& s) {
    return [&s](const ErrorInfo& e) {
        if (e.number == err::FileInUse) {
            const Button b = s.ui().messageBox(QStringLiteral("There are still some users logged into the system."),
                                               Buttons::RetryCancel, Icon::Stop, Button::Cancel, Title);
            // Retry repeats only the step that failed, not the whole reindex.
            return b == Button::Retry ? Resolution::Repeat : Resolution::Abandon;
        }
        // A failure in the step "compact" is shown as "reindex (compact)"; without a step name the
        // module stands alone.
        reportUnexpectedError(s, e, e.step.isEmpty() ? e.module : QStringLiteral("%1 (%2)").arg(e.module, e.step));
        return Resolution::Abandon;
    };
}

void reportUnexpectedError(Session& s, const ErrorInfo& e, const QString& where) {
    // The last two texts go in with a single arg call, so a "%1" inside an error message is shown
    // as it is and not taken for a placeholder.
    s.ui().messageBox(QStringLiteral("An unexpected error has occurred in the application\n"
                                     "Error %1 in line %2 of module %3\n"
                                     "%4\n"
                                     "Please contact Quorvella Technical Support.\n"
                                     "Click on the <OK> button to continue working")
                          .arg(e.number)
                          .arg(e.line)
                          .arg(where, e.message),
                      Buttons::Ok, Icon::Stop, Button::Ok, QStringLiteral("Quorvella Error"));
}

void fillActRefs(Session& s) {
    Database& db = s.db();
    const QString table = db.qualified(QStringLiteral("activity"));
    const FieldDef* ref = db.tableDef(QStringLiteral("activity")).field(QStringLiteral("act_ref"));
    if (!ref) throw StoreError(err::FieldNotFound, QStringLiteral("Field \"ACT_REF\" is not found in ACTIVITY"));
    WriteTransaction tx(db);
    // The record numbers are gathered first, because the updates change the very column that the
    // query selects on. Numbers are handed out in record order.
    QList<qint64> rows;
    QSqlQuery q = db.exec(QStringLiteral("SELECT _recno FROM %1 WHERE COALESCE(act_ref, 0) = 0 ORDER BY _recno").arg(table));
    while (q.next()) rows << q.value(0).toLongLong();
    q.finish();
    for (qint64 recno : rows)
        db.exec(QStringLiteral("UPDATE %1 SET act_ref = ? WHERE _recno = ?").arg(table),
                {ref->toStored(nextActRef(s)), recno});
    tx.commit();
}

// Every total is worked out again from the seven days, but only lines whose reference is null or 0
// are matched with an activity. Where several activities fit, the lowest record number wins. A
// line that finds neither kind gets 0 and is therefore tried again at the next reindex.
void repairTimeLines(Session& s) {
    Database& db = s.db();
    const QString lines = db.qualified(QStringLiteral("time_sec"));
    const QString acts = db.qualified(QStringLiteral("activity"));
    const FieldDef* total = db.tableDef(QStringLiteral("time_sec")).field(QStringLiteral("tim_tothrs"));
    if (!total) throw StoreError(err::FieldNotFound, QStringLiteral("Field \"TIM_TOTHRS\" is not found in TIME_SEC"));
    WriteTransaction tx(db);
    // Rounding to the field's decimals removes binary remainders: with 2 decimals, three days of
    // 0.1 add up to 0.30000000000000004 and are stored as 0.3.
    db.exec(QStringLiteral("UPDATE %1 SET tim_tothrs = ROUND(tim_mon + tim_tue + tim_wed + tim_thu + tim_fri + "
                           "tim_sat + tim_sun, %2)")
                .arg(lines)
                .arg(total->decimals));
    // the project's own activity first, then the global activity of that code
    db.exec(QStringLiteral("UPDATE %1 AS l SET tim_actref = COALESCE("
                           "(SELECT a.act_ref FROM %2 AS a WHERE a.clt_code = l.clt_code AND a.prj_code = l.prj_code "
                           "AND a.act_code = l.act_code ORDER BY a._recno LIMIT 1), "
                           "(SELECT a.act_ref FROM %2 AS a WHERE a.act_global <> 0 AND a.act_code = l.act_code "
                           "ORDER BY a._recno LIMIT 1), 0) "
                           "WHERE COALESCE(l.tim_actref, 0) = 0")
                .arg(lines, acts));
    tx.commit();
}

void reindex(Session& s, const QString& caller) {
    // Anything but "Program", whatever its case and outer spaces, counts as the menu, an empty
    // caller included.
    const bool menu = caller.trimmed().compare(QLatin1String("Program"), Qt::CaseInsensitive) != 0;
    Database& db = s.db();

    // 1. The configured data folder, when none is open yet
    if (!db.hasData()) {
        s.progdir = withSeparator(db.scalar(QStringLiteral("SELECT cfg_data FROM main.config LIMIT 1")).toString());
        db.attachData(absoluteFolder(s, s.progdir));
    }
    // 2. Others logged on are asked to leave, and the system is locked meanwhile
    if (menu && !askOthersToLeave(s)) return;

    // 3-4
    s.closeAllAliases();
    // The guard and the wait window stand outside the try block, so both are still alive in its
    // catch blocks.
    HandlerGuard guard(s.errors(), Reindex_Error(s));
    WaitWindow wait(s.ui());
    try {
        step(s, QStringLiteral("exclusive use"), [&] { db.acquireExclusive(); });
        // 5
        for (const QString& t : {QStringLiteral("config"), QStringLiteral("hw6_dict")})
            step(s, t, [&] { checkProgramTable(db, t); });
        // 6
        if (menu) wait.show();
        // 7-9
        for (const CatalogEntry& e : indexCatalog()) step(s, e.index.table, [&] { processTable(s, e); });
        // rows deleted above are gone already; this gives their space back (the program
        // folder's database is shared with sessions of other data folders and is left alone)
        step(s, QStringLiteral("compact"), [&] { db.compact(Role::Data); });
        // 10
        step(s, QLatin1String(SysLockMarker), [&] {
            // Looked for first, since a run from a program has skipped askOthersToLeave and may
            // find no marker.
            if (db.markerExists(QLatin1String(SysLockMarker))) db.dropMarker(QLatin1String(SysLockMarker));
        });
        // 11-12
        db.releaseExclusive();
        // With false the opening cannot start another reindex, which would lead back here.
        opendata(s, false);
    } catch (const ProgramEnded&) {
        // Caught ahead of its base class AbandonOperation, so that a program that is ending does
        // not open its tables again.
        throw;
    } catch (const AbandonOperation&) {
        // tables processed so far stay done; a marker made above stays in place
        wait.clear();
        db.releaseExclusive();
        opendata(s, false);
        // Passed on so that the caller stops too: rebuildReportFile then never reaches "Rebuild
        // Complete".
        throw;
    }
    wait.clear();
    // 13
    if (menu)
        s.ui().messageBox(QStringLiteral("The reindexing procedure is now complete"), Buttons::Ok, Icon::Information,
                          Button::Ok, QStringLiteral("Quorvella Message"));
}

} // namespace qv
