/*
 * Records which session uses which table as rows of data._tableuse, and decides from the other
 * sessions' rows whether a use is allowed. The constructor looks for conflicts and writes its row
 * in one write transaction, so that no other session's claim comes between the two. check()
 * repeats the test later, and release() or the destructor removes the row.
 */
#include "platform/store/tableuse.h"

#include <QStringList>

namespace qv {

namespace {

void ensureUseTable(Database& db) {
    // The key allows one row for a table and session, which INSERT OR REPLACE below relies on.
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS data._tableuse (tbl TEXT NOT NULL, session TEXT NOT NULL, "
                           "exclusive INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (tbl, session))"));
}

StoreError refused(const QString& table) {
    return StoreError(err::FileInUse, QStringLiteral("File access is denied: %1 is in use by another session")
                                          .arg(table.toUpper()));
}

// Rows of other sessions on the table, the gone ones removed on the way.
QList<bool> othersOn(Database& db, const QString& table) {
    QList<QPair<QString, bool>> rows;
    QSqlQuery q = db.exec(QStringLiteral("SELECT session, exclusive FROM data._tableuse WHERE tbl=? AND session<>?"),
                          {table, db.sessionId()});
    while (q.next()) rows.push_back({q.value(0).toString(), q.value(1).toBool()});
    // The rows are copied and the query closed before the loop deletes from the same table.
    q.finish();
    QList<bool> live;
    for (const auto& [session, exclusive] : rows) {
        if (db.isLive(session)) live << exclusive;
        else
            db.exec(QStringLiteral("DELETE FROM data._tableuse WHERE tbl=? AND session=?"), {table, session});
    }
    return live;
}

bool conflicts(const QList<bool>& others, UseMode mode) {
    if (mode == UseMode::Exclusive) return !others.isEmpty();
    // With two shared users present, a further shared use passes and an exclusive one is refused.
    return others.contains(true);
}

} // namespace

TableUse::TableUse(Database& db, const QString& table, UseMode mode)
    : db_(db), table_(table.toLower()), mode_(mode) {
    if (!db_.hasData()) throw StoreError(err::FileDoesNotExist, QStringLiteral("No data folder is open"));
    WriteTransaction tx(db_);
    ensureUseTable(db_);
    if (conflicts(othersOn(db_, table_), mode_)) throw refused(table_);
    db_.exec(QStringLiteral("INSERT OR REPLACE INTO data._tableuse (tbl, session, exclusive) VALUES (?,?,?)"),
             {table_, db_.sessionId(), mode_ == UseMode::Exclusive ? 1 : 0});
    tx.commit();
    held_ = true;
}

TableUse::~TableUse() {
    try {
        release();
    } catch (const StoreError&) {
        // the row counts for nothing once this session is gone
    }
}

void TableUse::release() {
    if (!held_) return;
    // Cleared before the delete, so the destructor does not try again after a failure.
    held_ = false;
    if (!db_.hasData()) return;
    WriteTransaction tx(db_);
    db_.exec(QStringLiteral("DELETE FROM data._tableuse WHERE tbl=? AND session=?"), {table_, db_.sessionId()});
    tx.commit();
}

void TableUse::check() {
    if (!held_ || !db_.hasData()) throw refused(table_);
    const QVariant mine =
        db_.scalar(QStringLiteral("SELECT exclusive FROM data._tableuse WHERE tbl=? AND session=?"),
                   {table_, db_.sessionId()});
    // No row means the use was lost; an exclusive use also needs its row to be exclusive still.
    if (!mine.isValid() || (mode_ == UseMode::Exclusive && !mine.toBool())) throw refused(table_);
    if (conflicts(othersOn(db_, table_), mode_)) throw refused(table_);
}

int TableUse::otherHolders(Database& db, const QString& table, bool exclusiveOnly) {
    if (!db.hasData() || !db.tableExists(Role::Data, QStringLiteral("_tableuse"))) return 0;
    int n = 0;
    // Counting needs a write transaction because othersOn() may delete rows of sessions that are
    // gone.
    WriteTransaction tx(db);
    for (bool exclusive : othersOn(db, table.toLower()))
        if (exclusive || !exclusiveOnly) ++n;
    tx.commit();
    return n;
}

} // namespace qv
