/*
 * Takes the allocations in vdy_reso.dbf into actstaff. The file is found regardless of case, its
 * fields are matched by name to the table's, and its rows are converted in memory before the write
 * transaction opens. Inside the transaction a temporary key table drives the work: missing
 * clients, projects and activities are added, activities are numbered, old allocations of the same
 * keys are deleted and the file's rows inserted. The numbering has to come before the last update,
 * which copies activity references into the new allocations.
 */
#include "exchange/vdy_imp.h"

#include "data/actref.h"
#include "platform/convert/tablefile.h"
#include "platform/session.h"

#include <QDir>
#include <QSqlQuery>
#include <algorithm>

namespace qv {

QString fileNoCase(const QString& folder, const QString& name) {
    // An empty path would make QDir look in the current working directory, so it is answered
    // before the search.
    if (folder.isEmpty()) return {};
    const QDir dir(folder);
    // Directories are left out and hidden files included. If two names differ only in case, the
    // first one listed is returned.
    for (const QString& f : dir.entryList(QDir::Files | QDir::Hidden))
        if (f.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(f);
    return {};
}

bool vdy_imp(Session& s) {
    Database& db = s.db();
    const QString path = fileNoCase(db.dataFolder(), QStringLiteral("vdy_reso.dbf"));
    if (path.isEmpty()) return false;
    const QString shown = QDir::toNativeSeparators(path);

    // the fields shared with actstaff, by name; the rest ignored
    const std::unique_ptr<convert::TableReader> reader = convert::openReader(convert::Format::DbfCurrent, path);
    const TableDef alloc = db.tableDef(QStringLiteral("actstaff"));
    // These two lists run in parallel: from holds a column's position in the file, to the actstaff
    // field it fills. If the file has columns X, clt_code, prj_code and X is unknown to actstaff,
    // from is 1, 2 and to is clt_code, prj_code. A name that occurs twice in the file is taken
    // from its first column only.
    QList<int> from;
    QList<FieldDef> to;
    for (int i = 0; i < reader->fields().size(); ++i)
        if (const FieldDef* f = alloc.field(reader->fields().at(i).name);
            f && std::none_of(to.begin(), to.end(), [f](const FieldDef& t) {
                return t.name.compare(f->name, Qt::CaseInsensitive) == 0;
            })) {
            from << i;
            to << *f;
        }
    // Gives a position in to, not in the file; the converted rows have the same order, so clt, prj
    // and act index them directly.
    auto column = [&](const char* name) {
        for (int i = 0; i < to.size(); ++i)
            if (to.at(i).name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return i;
        throw StoreError(err::FieldNotFound, QStringLiteral("%1 has no field %2: its allocations were not taken over")
                                                 .arg(shown, QString::fromLatin1(name).toUpper()));
    };
    const int clt = column("clt_code"), prj = column("prj_code"), act = column("act_code");

    // every row read and checked before anything is written: a damaged file changes nothing
    QList<QVariantList> rows;
    convert::Row r;
    // Each converted row holds one value per entry of to, in that order, as the insert's column
    // list later expects.
    while (reader->next(r)) {
        QVariantList v;
        for (int i = 0; i < from.size(); ++i) {
            try {
                v << convert::storedValue(r.at(from.at(i)), to.at(i));
            } catch (const StoreError& e) {
                // The error number is kept and the text extended with file, row and field, so that
                // a bad value can be found in the file.
                throw StoreError(e.number(), QStringLiteral("%1, row %2, field %3: %4")
                                                 .arg(shown)
                                                 .arg(reader->position())
                                                 .arg(to.at(i).name.toUpper(), e.text()));
            }
        }
        rows << v;
    }

    // Names and placeholders are built from the matched fields only, so actstaff columns the file
    // lacks are not named in the insert.
    QStringList cols, marks;
    for (const FieldDef& f : to) {
        cols << quoteIdent(f.name.toLower());
        marks << QStringLiteral("?");
    }
    const QString clients = db.qualified(QStringLiteral("client"));
    const QString projects = db.qualified(QStringLiteral("project"));
    const QString activities = db.qualified(QStringLiteral("activity"));
    const QString allocations = db.qualified(QStringLiteral("actstaff"));
    WriteTransaction tx(db);
    // The key fields are copied from actstaff's own definitions, so the keys have the same types
    // and widths as the columns they are compared with.
    const TableDef keys{QStringLiteral("vdy_keys"),
                        {*alloc.field(QStringLiteral("clt_code")), *alloc.field(QStringLiteral("prj_code")),
                         *alloc.field(QStringLiteral("act_code"))}};
    db.createTable(Role::Temp, keys, true);
    const QString k = db.qualified(QStringLiteral("vdy_keys"));
    // One key row per file row, repeats included. The GROUP BY in the statements below reduces
    // repeats to one, and MIN(k._recno) places each group at its first appearance: keys B, A, B
    // add B and then A.
    for (const QVariantList& v : rows)
        db.exec(QStringLiteral("INSERT INTO %1 (clt_code, prj_code, act_code) VALUES (?, ?, ?)").arg(k),
                {v.at(clt), v.at(prj), v.at(act)});
    // the bare clients and projects the rows name, in the file's order
    db.exec(QStringLiteral("INSERT INTO %1 (clt_code) SELECT clt_code FROM %2 k WHERE NOT EXISTS (SELECT 1 FROM %1 c "
                           "WHERE c.clt_code = k.clt_code) GROUP BY clt_code ORDER BY MIN(k._recno)")
                .arg(clients, k));
    // Compared by client and project together, so the same project code under another client is
    // still added.
    db.exec(QStringLiteral("INSERT INTO %1 (clt_code, prj_code) SELECT clt_code, prj_code FROM %2 k WHERE NOT EXISTS "
                           "(SELECT 1 FROM %1 p WHERE p.clt_code = k.clt_code AND p.prj_code = k.prj_code) "
                           "GROUP BY clt_code, prj_code ORDER BY MIN(k._recno)")
                .arg(projects, k));
    // activities: a row without an activity code is an allocation to the whole project
    QSqlQuery missing = db.exec(QStringLiteral("SELECT clt_code, prj_code, act_code FROM %2 k WHERE act_code <> '' AND "
                                               "NOT EXISTS (SELECT 1 FROM %1 a WHERE a.clt_code = k.clt_code AND "
                                               "a.prj_code = k.prj_code AND a.act_code = k.act_code) "
                                               "GROUP BY clt_code, prj_code, act_code ORDER BY MIN(k._recno)")
                                    .arg(activities, k));
    // The result is collected and the query finished before the inserts, which change the same
    // table the query reads.
    QList<QVariantList> newActs;
    while (missing.next()) newActs << QVariantList{missing.value(0), missing.value(1), missing.value(2)};
    missing.finish();
    // nextActRef is called separately for each new activity, just before its insert.
    for (const QVariantList& a : newActs)
        db.exec(QStringLiteral("INSERT INTO %1 (clt_code, prj_code, act_code, act_ref) VALUES (?, ?, ?, ?)").arg(activities),
                a + QVariantList{nextActRef(s)});
    // Covers the whole activity table, not only the file's keys: an older activity with act_ref 0
    // gets its number here too. Record order decides who is numbered first.
    QSqlQuery unnumbered = db.exec(QStringLiteral("SELECT _recno FROM %1 WHERE act_ref = 0 ORDER BY _recno").arg(activities));
    QList<qint64> toNumber;
    while (unnumbered.next()) toNumber << unnumbered.value(0).toLongLong();
    unnumbered.finish();
    for (qint64 recno : toNumber)
        db.exec(QStringLiteral("UPDATE %1 SET act_ref = ? WHERE _recno = ?").arg(activities), {nextActRef(s), recno});

    // the triples' allocations replaced by the file's rows
    db.exec(QStringLiteral("DELETE FROM %1 WHERE EXISTS (SELECT 1 FROM %2 k WHERE k.clt_code = %1.clt_code AND "
                           "k.prj_code = %1.prj_code AND k.act_code = %1.act_code)")
                .arg(allocations, k));
    // Taken after the delete and before the inserts, this marks where the new rows begin. If the
    // highest record left is 120, the final update touches only rows above 120; with an empty
    // table COALESCE gives 0 and all rows qualify. The update leaves alone a reference the file
    // supplied and a row without an activity code, and writes 0 when no activity matches.
    const qint64 before = db.scalar(QStringLiteral("SELECT COALESCE(MAX(_recno), 0) FROM %1").arg(allocations)).toLongLong();
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(allocations, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    for (const QVariantList& v : rows) db.exec(insert, v);
    // an allocation without a reference takes its activity's
    db.exec(QStringLiteral("UPDATE %1 SET act_ref = COALESCE((SELECT a.act_ref FROM %2 a WHERE a.clt_code = "
                           "%1.clt_code AND a.prj_code = %1.prj_code AND a.act_code = %1.act_code ORDER BY a._recno "
                           "LIMIT 1), 0) WHERE _recno > ? AND act_ref = 0 AND act_code <> ''")
                .arg(allocations, activities),
            {before});
    // Dropped before the commit, so the key table does not outlast a successful run.
    db.dropTable(Role::Temp, QStringLiteral("vdy_keys"));
    tx.commit();
    return true;
}

} // namespace qv
