#pragma once
// Copying tables of the live database to export files, with the removal of the copied
// sheets, and the purge of the projects that no sheet line uses any more.
#include "platform/convert/tablefile.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace qv {
class Session;
}

namespace qv::exchange {

// The four sheet tables, copied by date range and status and removable after export.
bool isSheetTable(const QString& alias);

struct CopyArgs {
    std::optional<QDate> first;   // config.cfg_first when not given
    std::optional<QDate> last;    // today when not given
    int deletion = 0;             // 1: remove the copied sheet rows once the run's files are safe
    int status = 1;               // 2: authorised sheets only
};

// What one copy did, for the wizard and the tests.
struct CopyResult {
    QString alias;
    QString path;
    qint64 rows = 0;
    bool written = false;       // the file is whole under its name
    bool verified = false;      // and it reads back equal to the rows copied
    bool deletion = false;      // its rows are to leave the live table
    // Time taken (ns) by the snapshot, the file and its reading back.
    qint64 snapshotNs = 0, writeNs = 0, readBackNs = 0;
};

// One export run: each copydata writes a file at once from a snapshot of the rows it
// takes; the rows to remove leave the live tables only in finish(), in one
// transaction, after every file of the run has been written and read back equal.
class ExportRun {
public:
    explicit ExportRun(Session& s);
    ~ExportRun();
    ExportRun(const ExportRun&) = delete;
    ExportRun& operator=(const ExportRun&) = delete;

    // Copies one table (the alias the data layer opens it under, which names the file)
    // to folder/<alias>.<ext>. A failure goes to the handler in force; the copy then
    // counts as failed and the run deletes nothing.
    void copydata(const QString& folder, const QString& alias, convert::Format type, const CopyArgs& args = {});

    bool deletionAsked() const { return deletionAsked_; }
    // Removes every row the run copied with deletion and fills t_clt/e_clt from them.
    // Refused (through the handler in force), and nothing removed, when a copy failed,
    // a copied row changed or left since it was read, a row of the selection appeared,
    // or another session holds a copied sheet's header. True when the rows left.
    bool finish();
    bool deleted() const { return deleted_; }

    const QList<CopyResult>& results() const { return results_; }
    // Rows removed per table by finish().
    const QHash<QString, qint64>& removed() const { return removed_; }
    qint64 removalNs() const { return removalNs_; }

    // Called between the files and the removal (tests stop the process there).
    std::function<void()> beforeRemoval;

    // The snapshot of the rows copied of a table: a TEMP table with _recno.
    static QString snapshotName(const QString& alias);

private:
    struct Selection {
        QString alias, table;
        QString where;            // over the live table as l
        QVariantList params;
        QString snapshot;
    };
    void readBack(const CopyResult& r, const QList<FieldDef>& fields, convert::Format type, const QString& snapshot);
    void removeAll();

    Session& s_;
    QList<CopyResult> results_;
    QList<Selection> removals_;
    QHash<QString, qint64> removed_;
    QStringList snapshots_;
    bool deletionAsked_ = false;
    bool failed_ = false;
    bool deleted_ = false;
    qint64 removalNs_ = 0;
};

// Deletes the project rows, and their staff allocations, of every pair of t_clt (pairs
// with an empty code skipped) and e_clt that no time or expense line uses, judged and
// deleted in one transaction. Activities, budget months and clients stay.
void del_proj(Session& s);

// Closes the lists of removed pairs.
void closePairLists(Session& s);
bool hasPairLists(Session& s);

// Writes vdy_acts.dbf into the data folder in the older table layout: one row per
// time line with hours, of every period and status. Returns the rows written.
qint64 writeVdyActs(Session& s);

} // namespace qv::exchange
