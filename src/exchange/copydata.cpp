/*
 * Exports tables to files and, for the time and expense sheet tables, can delete the exported rows
 * from the live database afterwards. Each copydata call takes a temp snapshot, writes the file
 * from it and, when deletion is asked, reads the file back against the snapshot and queues the
 * selection. finish must come after the copydata calls and while the ExportRun still exists,
 * because removal works from the snapshots that its destructor drops. Removal leaves temp lists of
 * client and project pairs, which outlive the run: del_proj reads them to delete projects no
 * longer used, and closePairLists drops them.
 */
#include "exchange/copydata.h"

#include "data/opendata.h"
#include "data/password.h"
#include "platform/convert/storefile.h"
#include "platform/convert/values.h"
#include "platform/session.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSet>
#include <cmath>

namespace qv::exchange {

namespace {

const QString TClt = QStringLiteral("t_clt");
const QString EClt = QStringLiteral("e_clt");
const QString Module = QStringLiteral("copydata");

// Ties a sheet table to its header: a line row belongs to the header row with the same emp_code
// and the same dateField value. An empty pairList marks a header table, which leaves no list.
struct SheetInfo {
    QString dateField;
    QString header;         // the header table of a line table, or the table itself
    QString statusField;    // the header's status
    QString pairList;       // the list of removed pairs a line table leaves
};

// Matches whatever the case of the alias. An alias outside these four gives nullopt, which
// copydata takes as no date or status filter and no deletion.
std::optional<SheetInfo> sheetInfo(const QString& alias) {
    const QString a = alias.toLower();
    if (a == QLatin1String("time_pri")) return SheetInfo{"tim_wedate", "time_pri", "tim_complt", {}};
    if (a == QLatin1String("time_sec")) return SheetInfo{"tim_wedate", "time_pri", "tim_complt", TClt};
    if (a == QLatin1String("expn_pri")) return SheetInfo{"exp_medate", "expn_pri", "exp_complt", {}};
    if (a == QLatin1String("expn_sec")) return SheetInfo{"exp_medate", "expn_pri", "exp_complt", EClt};
    return std::nullopt;
}

// The table the data layer opens under an alias (department is departmt).
QString tableOf(Session& s, const QString& alias) {
    // An alias already open answers for itself; otherwise the opening order is searched, and an
    // alias found in neither stands as its own table name in lower case.
    if (s.hasAlias(alias)) return s.alias(alias).table();
    for (const OpenEntry& e : openingOrder())
        if (e.alias.compare(alias, Qt::CaseInsensitive) == 0) return e.file;
    return alias.toLower();
}

// Builds the list in field order, which INSERT and SELECT rely on to pair their columns. Fields A
// and B with prefix "l." give l.a,l.b, each name passed through quoteIdent.
QString columnList(const QList<FieldDef>& fields, const QString& prefix = {}) {
    QStringList cols;
    for (const FieldDef& f : fields) cols << prefix + quoteIdent(f.name.toLower());
    return cols.join(QLatin1Char(','));
}

void exec(Database& db, const QString& sql, const QVariantList& params = {}) { db.exec(sql, params); }

// A stored value as a file gives it back: NULL as the empty value of the type.
QVariant normalised(const QVariant& v, const FieldDef& f) { return convert::storedValue(f.fromStored(v), f); }

// Numbers match within half a unit of the last decimal, so with 2 decimals the limit is 0.005:
// 1.234 equals 1.23, but 1.24 does not.
bool sameValue(const QVariant& a, const QVariant& b, const FieldDef& f) {
    if (f.type == 'N') return std::abs(a.toDouble() - b.toDouble()) < std::pow(10.0, -f.decimals) / 2;
    if (f.type == 'L') return a.toBool() == b.toBool();
    if (f.type == 'G') return a.toByteArray() == b.toByteArray();
    return a.toString() == b.toString();
}

// The value a reader gave (typed by its field) against the stored one, without making
// values on the way: the common cases compared as they come, the rest by the type rules.
bool readAsStored(const QVariant& read, const QVariant& stored, const FieldDef& f, double half) {
    // A value whose type is not the usual one for its field leaves the switch by break and is
    // settled by the slower comparison at the end.
    const int t = read.typeId();
    switch (f.type) {
    case 'N':
        if (t == QMetaType::Double || t == QMetaType::LongLong || t == QMetaType::Int)
            return std::abs(read.toDouble() - (stored.isNull() ? 0.0 : stored.toDouble())) < half;
        break;
    case 'C':
    case 'M':
        if (t == QMetaType::QString) {
            const QString r = read.toString(), st = stored.isNull() ? QString() : stored.toString();
            return r == st || convert::detail::trimRight(r) == convert::detail::trimRight(st);
        }
        break;
    case 'D':
        if (t == QMetaType::QDate) {
            const QDate d = read.toDate();
            const QString st = stored.isNull() ? QString() : stored.toString();
            // Stored dates are compared as ISO text, and an invalid date from the file matches a
            // stored NULL or empty text.
            return d.isValid() ? st == d.toString(Qt::ISODate) : st.isEmpty();
        }
        break;
    case 'L':
        if (t == QMetaType::Bool) return read.toBool() == (!stored.isNull() && stored.toLongLong() != 0);
        break;
    default: break;
    }
    return sameValue(convert::storedValue(read, f), normalised(stored, f), f);
}

} // namespace

bool isSheetTable(const QString& alias) { return sheetInfo(alias).has_value(); }

// Depends on the alias alone, so Time_Pri gives _xp_time_pri and a repeated export of an alias
// comes back to the same temp table.
QString ExportRun::snapshotName(const QString& alias) { return QStringLiteral("_xp_") + alias.toLower(); }

ExportRun::ExportRun(Session& s) : s_(s) {}

// Each drop has its own try, so one failure neither escapes the destructor nor keeps the remaining
// snapshots from being dropped.
ExportRun::~ExportRun() {
    for (const QString& t : std::as_const(snapshots_)) {
        try {
            s_.db().dropTable(Role::Temp, t);
        } catch (...) {
        }
    }
}

// Exports one alias to folder/alias.extension. The work runs inside errors().run, and a failure is
// remembered in failed_, which makes finish refuse every deletion of this run. The result is
// listed either way, its written and verified flags showing how far the export came.
void ExportRun::copydata(const QString& folder, const QString& alias, convert::Format type, const CopyArgs& args) {
    Database& db = s_.db();
    Ui& ui = s_.ui();
    const std::optional<SheetInfo> sheet = sheetInfo(alias);
    CopyResult result;
    result.alias = alias.toLower();
    result.path = QDir(folder).filePath(result.alias + QLatin1Char('.') + convert::extension(type));
    // A deletion asked for a table that is not a sheet table is ignored; the export itself goes
    // on.
    result.deletion = sheet && args.deletion == 1;
    if (result.deletion) deletionAsked_ = true;

    ui.waitWindow(QStringLiteral("Exporting ") + alias.toUpper());
    const bool ok = s_.errors().run(
        QStringLiteral("Export %1").arg(alias.toUpper()),
        [&] {
            const QString table = tableOf(s_, alias);
            const TableDef def = db.tableDef(table);
            const QString live = db.qualified(table);

            QString where = QStringLiteral("1");
            QVariantList params;
            if (sheet) {
                QDate first = args.first.value_or(QDate());
                // The configured first date is fetched, and config opened if need be, just when
                // the caller gave none. A missing last date becomes the session's today.
                if (!args.first) {
                    if (!s_.hasAlias(QStringLiteral("config"))) s_.openAlias(QStringLiteral("config"));
                    first = s_.alias(QStringLiteral("config")).value(QStringLiteral("cfg_first")).toDate();
                }
                const QDate last = args.last.value_or(s_.today());
                where = QStringLiteral("l.%1 BETWEEN ? AND ?").arg(sheet->dateField);
                // ISO text sorts in date order, so BETWEEN works on the stored text; both end
                // dates belong to the range.
                params << first.toString(Qt::ISODate) << last.toString(Qt::ISODate);
                if (args.status == 2) {
                    if (sheet->header == table)
                        where += QStringLiteral(" AND l.%1 = 'C'").arg(sheet->statusField);
                    else   // a line goes with its sheet, whatever its own status says
                        where += QStringLiteral(" AND EXISTS (SELECT 1 FROM %1 h WHERE h.emp_code = l.emp_code AND "
                                                "h.%2 = l.%2 AND h.%3 = 'C')")
                                     .arg(db.qualified(sheet->header), sheet->dateField, sheet->statusField);
                }
            }

            // One query takes the rows into a snapshot; the file and the removal work from it.
            const QString snap = snapshotName(alias);
            // One clock runs through all three phases and each later figure subtracts the earlier
            // ones: readings of 5, 12 and 20 give 5 for the snapshot, 7 for writing and 8 for
            // reading back.
            QElapsedTimer clock;
            clock.start();
            {
                WriteTransaction tx(db, Role::Temp);
                db.createTable(Role::Temp, TableDef{snap, def.fields}, true);
                // The live _recno is carried into the snapshot. It fixes the order for writing and
                // reading back, and it is how removeAll finds the same rows in the live table.
                exec(db, QStringLiteral("INSERT INTO temp.%1 (_recno,%2) SELECT l._recno,%3 FROM %4 l WHERE %5")
                             .arg(snap, columnList(def.fields), columnList(def.fields, QStringLiteral("l.")), live, where),
                     params);
                if (def.field(QStringLiteral("password"))) {
                    // no password leaves in clear: an older release's clear text goes as its hash
                    QList<QPair<qint64, QString>> clear;
                    // The rows to change are gathered first and updated after the loop, so the
                    // table is not altered while the SELECT is still stepping through it.
                    Statement st(db, QStringLiteral("SELECT _recno, password FROM temp.%1").arg(snap));
                    while (st.next())
                        if (passwordNeedsHash(st.value(1).toString())) clear.push_back({st.int64(0), st.value(1).toString()});
                    for (const auto& c : clear)
                        exec(db, QStringLiteral("UPDATE temp.%1 SET password = ? WHERE _recno = ?").arg(snap),
                             {hashPassword(c.second), c.first});
                }
                tx.commit();
            }
            if (!snapshots_.contains(snap)) snapshots_ << snap;
            result.snapshotNs = clock.nsecsElapsed();

            // The same carried list drives both the writing and the reading back, so a field left
            // out of it is not compared with the file.
            const QList<FieldDef> carried = convert::carriedFields(type, def.fields);
            const convert::WriteResult w = convert::writeQuery(
                db, carried, QStringLiteral("SELECT %1 FROM temp.%2 ORDER BY _recno").arg(columnList(carried), snap), {},
                type, result.path);
            result.rows = w.rows;
            result.written = true;
            result.writeNs = clock.nsecsElapsed() - result.snapshotNs;
            if (result.deletion) {
                readBack(result, carried, type, snap);
                result.readBackNs = clock.nsecsElapsed() - result.snapshotNs - result.writeNs;
                result.verified = true;
                // Reached when readBack has thrown nothing, so a selection is queued for removal
                // after its file has matched. The condition and its parameters are kept because
                // removeAll runs them again.
                removals_.push_back({alias.toLower(), table, where, params, snap});
            }
        },
        Module);
    if (!ok) failed_ = true;
    results_ << result;
    ui.clearWait();
}

// Walks the file and the snapshot side by side and throws at the first difference: a missing row,
// another field count, an unequal value or a surplus row. Returning normally is the sign of a
// match.
void ExportRun::readBack(const CopyResult& r, const QList<FieldDef>& fields, convert::Format type,
                         const QString& snapshot) {
    Database& db = s_.db();
    convert::ReadOptions o;
    o.fields = fields;
    auto reader = convert::openReader(type, r.path, o);
    // The order must be the one the file was written in, since rows are paired by position. _recno
    // takes column 0, so field k is found in column k + 1.
    Statement st(db, QStringLiteral("SELECT _recno,%1 FROM temp.%2 ORDER BY _recno").arg(columnList(fields), snapshot));
    auto differs = [&](qint64 row, qint64 recno, const QString& why) {
        return StoreError(err::InvalidFile, QStringLiteral("%1 does not read back as it was written: row %2 (record %3 of "
                                                           "%4)%5; nothing was deleted")
                                                .arg(QDir::toNativeSeparators(r.path))
                                                .arg(row)
                                                .arg(recno)
                                                .arg(r.alias.toUpper(), why));
    };
    // Worked out once per field instead of once per value; a field with 2 decimals gets 0.005.
    // Entries exist for fields of other types too, keeping the index in step with fields.
    QList<double> halves;   // half a unit of each number's last decimal
    for (const FieldDef& f : fields) halves << std::pow(10.0, -f.decimals) / 2;
    convert::Row row;
    qint64 n = 0;
    while (st.next()) {
        ++n;
        const qint64 recno = st.int64(0);
        if (!reader->next(row)) throw differs(n, recno, QStringLiteral(" is missing"));
        if (row.size() != fields.size()) throw differs(n, recno, QStringLiteral(" has a different number of fields"));
        for (int k = 0; k < fields.size(); ++k) {
            const FieldDef& f = fields.at(k);
            bool same = false;
            try {
                same = readAsStored(row.at(k), st.value(k + 1), f, halves.at(k));
            } catch (const StoreError& e) {
                // An error raised while comparing is thrown again with the row, record and field
                // added, so the message tells where in the file it arose.
                throw differs(n, recno, QStringLiteral(", field %1: %2").arg(f.name.toUpper(), e.text()));
            }
            if (!same) throw differs(n, recno, QStringLiteral(", field %1").arg(f.name.toUpper()));
        }
    }
    // The snapshot has ended, so one more row in the file is a difference as well. It has no
    // record of its own and is reported as record 0.
    if (reader->next(row)) throw differs(n + 1, 0, QStringLiteral(" is more than was written"));
}

// Deletes nothing and returns false when no deletion was asked or when one export of the run
// failed, even if the other files matched. beforeRemoval, when set, runs first and is not counted
// in removalNs_.
bool ExportRun::finish() {
    if (!deletionAsked_ || failed_) return false;
    if (beforeRemoval) beforeRemoval();
    QElapsedTimer clock;
    clock.start();
    deleted_ = s_.errors().run(QStringLiteral("Delete exported rows"), [&] { removeAll(); }, Module);
    removalNs_ = clock.nsecsElapsed();
    return deleted_;
}

// Works in two passes inside one write transaction: the first checks every selection, the second
// deletes. A failed check throws before the first DELETE, so the exported tables go together or
// not at all.
void ExportRun::removeAll() {
    Database& db = s_.db();
    removed_.clear();
    WriteTransaction tx(db);

    // A sheet open on another session's screen keeps its header locked: none of it goes.
    QHash<QString, QSet<qint64>> locked;   // header table -> locked header rows
    {
        QList<QPair<QString, QString>> held;
        Statement st(db, QStringLiteral("SELECT resource, session FROM sys._locks WHERE session <> ? AND "
                                        "(resource LIKE 'time_pri:%' OR resource LIKE 'expn_pri:%')"),
                     {db.sessionId()});
        while (st.next()) held.push_back({st.value(0).toString(), st.value(1).toString()});
        for (const auto& h : held) {
            // A lock left behind by a session that is no longer live does not hold up the removal.
            if (!db.isLive(h.second)) continue;
            // The resource is the header table and its row number: "time_pri:57" locks row 57 of
            // time_pri.
            const qsizetype colon = h.first.indexOf(QLatin1Char(':'));
            locked[h.first.left(colon)].insert(h.first.mid(colon + 1).toLongLong());
        }
    }

    // These checks must all finish before any deletion. Those for line tables look up header rows,
    // both for locks and in the status condition, and would find nothing once the headers were
    // gone.
    for (const Selection& sel : std::as_const(removals_)) {
        const TableDef def = db.tableDef(sel.table);
        const QString live = db.qualified(sel.table);
        const SheetInfo info = *sheetInfo(sel.alias);
        // A locked header stops the removal if it is in the snapshot itself or, for a line table,
        // if a snapshot line shares its emp_code and date.
        for (qint64 h : locked.value(info.header)) {
            const QString hit =
                sel.table == info.header
                    ? QStringLiteral("SELECT 1 FROM temp.%1 WHERE _recno = ?").arg(sel.snapshot)
                    : QStringLiteral("SELECT 1 FROM temp.%1 s JOIN %2 h ON h.emp_code = s.emp_code AND h.%3 = s.%3 "
                                     "WHERE h._recno = ? LIMIT 1")
                          .arg(sel.snapshot, db.qualified(info.header), info.dateField);
            if (db.scalar(hit, {h}).isValid())
                throw StoreError(err::RecordInUse,
                                 QStringLiteral("A sheet of %1 is open in another session (header record %2); nothing "
                                                "was deleted from the live database")
                                     .arg(sel.alias.toUpper())
                                     .arg(h));
        }
        // IS counts two NULLs as equal and NULL against a value as different. With = a field
        // changed from NULL to 5 would compare as NULL, and the row would slip through the NOT
        // below.
        QStringList same;
        for (const FieldDef& f : def.fields)
            same << QStringLiteral("l.%1 IS s.%1").arg(quoteIdent(f.name.toLower()));
        // The LEFT JOIN keeps snapshot rows whose live row is gone; their l._recno is NULL, so
        // deleted records are caught along with changed ones.
        const QVariant changed =
            db.scalar(QStringLiteral("SELECT s._recno FROM temp.%1 s LEFT JOIN %2 l ON l._recno = s._recno WHERE "
                                     "l._recno IS NULL OR NOT (%3) LIMIT 1")
                          .arg(sel.snapshot, live, same.join(QStringLiteral(" AND "))));
        if (changed.isValid())
            throw StoreError(err::RecordInUse, QStringLiteral("Record %1 of %2 was changed or deleted by another session "
                                                              "after it was exported; nothing was deleted from the live "
                                                              "database")
                                                   .arg(changed.toLongLong())
                                                   .arg(sel.alias.toUpper()));
        // Runs the export's own condition again, which is why the live table must keep the name l
        // here. A row booked or moved into the date range since the snapshot shows up as one the
        // file does not hold.
        const QVariant added =
            db.scalar(QStringLiteral("SELECT l._recno FROM %1 l WHERE %2 AND l._recno NOT IN (SELECT _recno FROM temp.%3) "
                                     "LIMIT 1")
                          .arg(live, sel.where, sel.snapshot),
                      sel.params);
        if (added.isValid())
            throw StoreError(err::RecordInUse, QStringLiteral("Record %1 of %2 joined the exported range after it was "
                                                              "exported; nothing was deleted from the live database")
                                                   .arg(added.toLongLong())
                                                   .arg(sel.alias.toUpper()));
    }

    // Rows go by the _recno values of the snapshot, not by the condition, so a line is still found
    // after its header has been deleted in an earlier turn.
    for (const Selection& sel : std::as_const(removals_)) {
        {
            // ended before any table is made: making one drops the kept statements
            Statement del(db, QStringLiteral("DELETE FROM %1 WHERE _recno IN (SELECT _recno FROM temp.%2)")
                                  .arg(db.qualified(sel.table), sel.snapshot));
            del.next();
            removed_[sel.alias] += del.changes();
        }
        const SheetInfo info = *sheetInfo(sel.alias);
        if (info.pairList.isEmpty()) continue;
        const TableDef def = db.tableDef(sel.table);
        db.createTable(Role::Temp, TableDef{info.pairList, {*def.field(QStringLiteral("clt_code")),
                                                           *def.field(QStringLiteral("prj_code"))}},
                       true);
        // NULL codes become empty text before DISTINCT, so (NULL, P1) and (empty, P1) leave one
        // pair. Inserting in client and project order lets del_proj go through them in that order
        // by _recno.
        exec(db, QStringLiteral("INSERT INTO temp.%1 (clt_code, prj_code) SELECT DISTINCT COALESCE(clt_code,''), "
                                "COALESCE(prj_code,'') FROM temp.%2 ORDER BY 1, 2")
                     .arg(info.pairList, sel.snapshot));
    }
    tx.commit();
    db.noteWrite();
}

bool hasPairLists(Session& s) {
    return s.db().tableExists(Role::Temp, TClt) || s.db().tableExists(Role::Temp, EClt);
}

// del_proj leaves the lists in place, so they last until this is called or until a later removal
// makes them anew.
void closePairLists(Session& s) {
    for (const QString& t : {TClt, EClt})
        if (s.db().tableExists(Role::Temp, t)) s.db().dropTable(Role::Temp, t);
}

// Deletes the project and actstaff rows of each listed pair that no time or expense line uses any
// more. It has to follow the removal of the lines, since those still in the live tables count as
// use. With neither list present it returns without touching anything.
void del_proj(Session& s) {
    Database& db = s.db();
    Ui& ui = s.ui();
    ui.clearWait();
    const bool hasT = db.tableExists(Role::Temp, TClt), hasE = db.tableExists(Role::Temp, EClt);
    if (!hasT && !hasE) return;

    WriteTransaction tx(db);
    QList<QPair<QString, QString>> pairs;
    // With skipEmpty a pair is left out when either code is blank. The time list is read that way,
    // while the expense list hands over its blank codes too.
    auto take = [&](const QString& list, bool skipEmpty) {
        Statement st(db, QStringLiteral("SELECT clt_code, prj_code FROM temp.%1 %2 ORDER BY _recno")
                             .arg(list, skipEmpty ? QStringLiteral("WHERE clt_code <> '' AND prj_code <> ''") : QString()));
        while (st.next()) pairs.push_back({st.value(0).toString(), st.value(1).toString()});
    };
    if (hasT) take(TClt, true);
    if (hasE) take(EClt, false);

    // "Unused" is judged inside the transaction, so a line booked meanwhile keeps its project.
    QStringList lists;
    if (hasT) lists << QStringLiteral("SELECT clt_code, prj_code FROM temp.t_clt");
    if (hasE) lists << QStringLiteral("SELECT clt_code, prj_code FROM temp.e_clt");
    const QString candidates = lists.join(QStringLiteral(" UNION "));
    QSet<QPair<QString, QString>> used;
    // Collects the listed pairs that remaining lines still carry. If one line outside the exported
    // dates is booked on client A, project 01, that pair lands in used and its project stays. NULL
    // codes are read as empty here too, to match the lists.
    for (const QString& lines : {QStringLiteral("time_sec"), QStringLiteral("expn_sec")}) {
        Statement st(db, QStringLiteral("SELECT DISTINCT COALESCE(clt_code,''), COALESCE(prj_code,'') FROM %1 WHERE "
                                        "(COALESCE(clt_code,''), COALESCE(prj_code,'')) IN (%2)")
                             .arg(db.qualified(lines), candidates));
        while (st.next()) used.insert({st.value(0).toString(), st.value(1).toString()});
    }
    const QString project = db.qualified(QStringLiteral("project"));
    const QString actstaff = db.qualified(QStringLiteral("actstaff"));
    // A pair found in both lists comes up twice; the second round finds its rows already gone and
    // deletes nothing more.
    for (const auto& p : std::as_const(pairs)) {
        ui.waitWindow(QStringLiteral("Deleting details of Client: %1 Project: %2").arg(p.first.trimmed(), p.second.trimmed()));
        if (used.contains(p)) continue;
        exec(db, QStringLiteral("DELETE FROM %1 WHERE COALESCE(clt_code,'') = ? AND COALESCE(prj_code,'') = ?").arg(project),
             {p.first, p.second});
        exec(db, QStringLiteral("DELETE FROM %1 WHERE COALESCE(clt_code,'') = ? AND COALESCE(prj_code,'') = ?").arg(actstaff),
             {p.first, p.second});
    }
    tx.commit();
    db.noteWrite();
    ui.clearWait();
}

// Writes the time lines with hours to vdy_acts.dbf in the data folder and returns the number of
// rows written. Lines whose tim_tothrs is 0 or NULL are left out, as NULL <> 0 is not true in SQL.
qint64 writeVdyActs(Session& s) {
    Database& db = s.db();
    const TableDef def = db.tableDef(QStringLiteral("time_sec"));
    // This list gives both the columns of the file and those of the SELECT, so the two stay in
    // step. tim_wedate serves for sorting alone and is not written.
    QList<FieldDef> fields;
    for (const char* f : {"clt_code", "prj_code", "act_code", "emp_code", "tim_tothrs"})
        fields << *def.field(QLatin1String(f));
    const QString path = QDir(db.dataFolder()).filePath(QStringLiteral("vdy_acts.dbf"));
    return convert::writeQuery(db, fields,
                               QStringLiteral("SELECT %1 FROM %2 WHERE tim_tothrs <> 0 ORDER BY emp_code, tim_wedate, _recno")
                                   .arg(columnList(fields), db.qualified(QStringLiteral("time_sec"))),
                               {}, convert::Format::DbfOlder, path)
        .rows;
}

} // namespace qv::exchange
