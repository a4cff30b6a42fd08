/*
 * Puts the report catalogue back from reports.bak in two ways. The plain restore swaps the rows in
 * one transaction and rebuilds the index; the repair first drops the table and creates it anew,
 * then goes through the same restore. Both probe the backup before they change anything and close
 * the reports alias before touching the table. Their callers' reindex comes after the rows are
 * back.
 */
#include "data/rebuildreports.h"

#include "data/dictionary.h"
#include "data/indexcatalog.h"
#include "data/probefile.h"
#include "data/reindex.h"
#include "platform/session.h"

#include <QDir>
#include <QFileInfo>

namespace qv {

namespace {

QString backupPath(const QString& programFolder) {
    return QDir(programFolder).filePath(QLatin1String(ReportsBackup));
}

// Attaches the backup under a schema of its own for the object's lifetime.
class AttachedBackup {
public:
    AttachedBackup(Database& db, const QString& path) : db_(db) {
        db_.exec(QStringLiteral("ATTACH DATABASE ? AS bak"), {path});
    }
    ~AttachedBackup() {
        // An exception leaving a destructor would terminate the program, so a failed detach is
        // dropped here.
        try {
            db_.exec(QStringLiteral("DETACH DATABASE bak"));
        } catch (const StoreError&) {
        }
    }
    AttachedBackup(const AttachedBackup&) = delete;
    AttachedBackup& operator=(const AttachedBackup&) = delete;

private:
    Database& db_;
};

// The catalogue's columns that the backup has too.
QStringList sharedColumns(Database& db) {
    QStringList backup;
    // Column 1 of table_info is the column's name. An unfinished read could keep the backup busy
    // when it is to be detached, hence the finish after the loop.
    QSqlQuery q = db.exec(QStringLiteral("PRAGMA bak.table_info(reports)"));
    while (q.next()) backup << q.value(1).toString().toLower();
    q.finish();
    QStringList shared;
    // A backup of another release may have other columns. With a, b, c in the catalogue and a, c,
    // d in the backup, the result is a, c: d is not copied, and b takes its default in the
    // restored rows.
    for (const FieldDef& f : db.tableDef(QStringLiteral("reports")).fields)
        if (backup.contains(f.name.toLower())) shared << quoteIdent(f.name.toLower());
    return shared;
}

} // namespace

bool reportsBackupReadable(const QString& programFolder) {
    const QString path = backupPath(programFolder);
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) return false;
    // COUNT(*) gives one row even for an empty table, so a row proves that the table exists and
    // can be read, not that it holds reports.
    return probeHasRow(path, QStringLiteral("SELECT COUNT(*) FROM reports"));
}

bool restoreReportsFromBackup(Session& s) {
    Database& db = s.db();
    if (!reportsBackupReadable(s.programFolder)) {
        s.ui().messageBox(QStringLiteral("The backup of the report file (REPORTS.BAK) cannot be read.\n"
                                         "The report file has been left as it was."),
                          Buttons::Ok, Icon::Stop, Button::Ok, QStringLiteral("Quorvella"));
        return false;
    }
    if (s.hasAlias(QStringLiteral("reports"))) s.closeAlias(QStringLiteral("reports"));
    const QString catalogue = Database::schema(Role::Program) + QStringLiteral(".reports");
    {
        // Declared before the transaction and so destroyed after it: the backup is detached only
        // when the transaction is over.
        AttachedBackup bak(db, backupPath(s.programFolder));
        const QString cols = sharedColumns(db).join(QStringLiteral(", "));
        WriteTransaction tx(db, Role::Program);
        db.exec(QStringLiteral("DELETE FROM %1").arg(catalogue));
        db.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM bak.reports ORDER BY rowid").arg(catalogue, cols));
        // The index catalogue must keep an entry for reports, because the pointer is followed
        // directly.
        db.buildIndex(Role::Program, catalogEntry(QStringLiteral("reports"))->index);
        tx.commit();
    }
    db.noteWrite();
    return true;
}

bool reportsCatalogueDamaged(Session& s) {
    Database& db = s.db();
    try {
        // The check answers with the single row "ok" for a sound table and with a description of
        // the problem otherwise.
        return db.scalar(QStringLiteral("PRAGMA main.integrity_check(reports)")).toString() != QLatin1String("ok");
    } catch (const StoreError& e) {
        // Only the corruption error counts as damage; a check that fails for another reason gives
        // false and so does not call for a repair.
        return e.number() == err::TableCorrupted;
    }
}

namespace {

// A table whose tree the engine cannot walk cannot be dropped the ordinary way: the
// schema forgets it, and the compaction leaves its pages behind.
void dropDamagedCatalogue(Database& db) {
    try {
        db.exec(QStringLiteral("DROP TABLE IF EXISTS main.reports"));
        return;
    } catch (const StoreError& e) {
        // A failure of another kind, such as a locked file, must not lead to the editing of the
        // schema below.
        if (e.number() != err::TableCorrupted) throw;
    }
    const int version = db.scalar(QStringLiteral("PRAGMA main.schema_version")).toInt();
    db.exec(QStringLiteral("PRAGMA writable_schema = ON"));
    try {
        // tbl_name matches the table's own row and those of its indexes, so no index is left
        // pointing at a forgotten table.
        db.exec(QStringLiteral("DELETE FROM main.sqlite_master WHERE tbl_name = 'reports' COLLATE NOCASE"));
        // A raised version, say from 41 to 42, makes connections read the schema again instead of
        // trusting the definition they have cached.
        db.exec(QStringLiteral("PRAGMA main.schema_version = %1").arg(version + 1));
    } catch (...) {
        // The setting belongs to the connection, so it is switched off on the failing path as
        // well.
        db.exec(QStringLiteral("PRAGMA writable_schema = OFF"));
        throw;
    }
    db.exec(QStringLiteral("PRAGMA writable_schema = OFF"));
    db.exec(QStringLiteral("VACUUM main"));
}

} // namespace

bool repairReportsCatalogue(Session& s) {
    if (!reportsBackupReadable(s.programFolder)) return restoreReportsFromBackup(s);   // its message; nothing changed
    const bool wasOpen = s.hasAlias(QStringLiteral("reports"));
    if (wasOpen) s.closeAlias(QStringLiteral("reports"));
    Database& db = s.db();
    dropDamagedCatalogue(db);
    // The definition comes from the dictionary, so nothing of the damaged table is needed to make
    // the new one.
    db.createTable(Role::Program, Dictionary::fromResource().tableDef(QStringLiteral("REPORTS")));
    if (!restoreReportsFromBackup(s)) return false;
    // As "Program" the reindex neither asks other users to leave nor shows its closing message. It
    // closes every alias, which is why reports is reopened only after it.
    reindex(s, QStringLiteral("Program"));
    // the reporting form that ran the report stands on the catalogue again
    if (wasOpen) s.openAlias(QStringLiteral("reports")).goTop();
    return true;
}

void rebuildReportFile(Session& s) {
    if (!restoreReportsFromBackup(s)) return;
    // an error in the reindex abandons the utility, and the closing message with it
    reindex(s);
    s.ui().messageBox(QStringLiteral("Rebuild Complete"), Buttons::Ok, Icon::Information, Button::Ok,
                      QStringLiteral("Quorvella Message"));
}

} // namespace qv
