/*
 * Runs one import definition: it reads the definition, loads each source file into the temp table
 * t_imprt and moves the rows from there into the target table. Failures are thrown and caught per
 * step by step(), which logs them through fail() and lets the run go on. The definition's title,
 * rule and format are cached first, then the target list is built; importFile() calls readSource()
 * and store() in that order for each target and may append further targets. After the last target
 * come the reference check, the rebuild and the reopening of the definition tables, all reported
 * in one log file.
 */
#include "exchange/importer.h"

#include "data/loggedon.h"
#include "data/programend.h"
#include "data/reindex.h"
#include "exchange/formats.h"
#include "exchange/import_rules.h"
#include "exchange/ref_check.h"
#include "platform/convert/tablefile.h"
#include "platform/convert/storefile.h"
#include "platform/session.h"
#include "platform/ui/textwindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace qv {

namespace {

const QString Title = QString::fromLatin1(ImportRoutineTitle);

// A failure the log names with its own code and message.
struct LoggedFailure {
    // The number and text that fail() puts into one log line: code 9000 becomes "Error 9000 :
    // Import Definition ... - No tables were selected".
    int code;
    QString message;
};

// The SQL literal that counts as empty for a field type: 0 for numbers and logicals, NULL for
// pictures, an empty string for the rest, dates and long text included. It serves both to test for
// empty rows and to blank columns, so the two agree.
QString emptyValueSql(const FieldDef& f) {
    switch (f.type) {
    case 'N':
    case 'L': return QStringLiteral("0");
    case 'G': return QStringLiteral("NULL");
    default: return QStringLiteral("''");
    }
}

// True on a row whose every field is empty (blank text, zero, empty date, false).
QString allEmptySql(const TableDef& def) {
    QStringList parts;
    // A picture needs IS NULL because an equality test with NULL is never true in SQL. For the
    // other types coalesce lets NULL count as empty too: a text column c gives coalesce(c, '') =
    // ''.
    for (const FieldDef& f : def.fields) {
        const QString c = quoteIdent(f.name.toLower());
        if (f.type == 'G') parts << c + QStringLiteral(" IS NULL");
        else parts << QStringLiteral("coalesce(%1, %2) = %2").arg(c, emptyValueSql(f));
    }
    // Without fields the condition is the constant 1, so it stays valid SQL inside WHERE and NOT.
    return parts.isEmpty() ? QStringLiteral("1") : parts.join(QStringLiteral(" AND "));
}

// The target's columns as stored: every field, or every field but long text and pictures.
QStringList columnsOf(const TableDef& def, bool withMemos) {
    // Names keep the order of the table definition. INSERT and SELECT are given the same list, so
    // source and target columns pair up whatever their physical order.
    QStringList cols;
    for (const FieldDef& f : def.fields)
        if (withMemos || (f.type != 'M' && f.type != 'G')) cols << quoteIdent(f.name.toLower());
    return cols;
}

// The pattern for reading dates in source files follows the session's own date settings: American
// with century gives MM/dd/yyyy, Japanese without it yy/MM/dd, and other settings fall to day
// first.
QString dateFormatOf(const DateSettings& d) {
    const QString y = d.century ? QStringLiteral("yyyy") : QStringLiteral("yy");
    switch (d.format) {
    case DateFormat::American: return QStringLiteral("MM/dd/") + y;
    case DateFormat::Japanese: return y + QStringLiteral("/MM/dd");
    default: return QStringLiteral("dd/MM/") + y;
    }
}

} // namespace

Importer::Importer(Session& s, ImportDefinitions& defs) : s_(s), defs_(defs) {}

// The fields that identify a row of a table, or an empty list for a table without a key. The order
// matters: store() fetches key values in this order and keyText() pairs them with the names by
// index. An entry added here also makes its table importable and sends it through the keyed path
// of store().
QStringList Importer::keyFields(const QString& table) {
    static const QHash<QString, QStringList> keys = {
        {QStringLiteral("time_pri"), {QStringLiteral("emp_code"), QStringLiteral("tim_wedate")}},
        {QStringLiteral("expn_pri"), {QStringLiteral("emp_code"), QStringLiteral("exp_medate")}},
        {QStringLiteral("client"), {QStringLiteral("clt_code")}},
        {QStringLiteral("project"), {QStringLiteral("clt_code"), QStringLiteral("prj_code")}},
        {QStringLiteral("proj_sec"),
         {QStringLiteral("clt_code"), QStringLiteral("prj_code"), QStringLiteral("bud_year"), QStringLiteral("bud_month")}},
        {QStringLiteral("activity"), {QStringLiteral("clt_code"), QStringLiteral("prj_code"), QStringLiteral("act_code")}},
        {QStringLiteral("employee"), {QStringLiteral("emp_code")}},
        {QStringLiteral("departmt"), {QStringLiteral("dep_code")}},
        {QStringLiteral("job"), {QStringLiteral("job_code")}},
        {QStringLiteral("months"), {QStringLiteral("m_end")}},
        {QStringLiteral("uplifts"), {QStringLiteral("up_rate")}},
        {QStringLiteral("vat_rate"), {QStringLiteral("vat_rate")}},
        {QStringLiteral("charge"), {QStringLiteral("code")}},
        {QStringLiteral("quals"), {QStringLiteral("qual_type")}},
        {QStringLiteral("stages"), {QStringLiteral("act_code")}},
    };
    return keys.value(table.trimmed().toLower());
}

// A table is accepted when it has a key or stands in the short list of tables that are only
// appended to. Names are compared trimmed and in lower case.
bool Importer::importable(const QString& table) {
    static const QStringList unkeyed = {QStringLiteral("time_sec"), QStringLiteral("expn_sec"),
                                        QStringLiteral("actstaff"), QStringLiteral("emp_rate"),
                                        QStringLiteral("self_add"), QStringLiteral("skills")};
    const QString t = table.trimmed().toLower();
    return unkeyed.contains(t) || !keyFields(t).isEmpty();
}

// The line break goes before the text, so an empty line writes just a break and the last line has
// none after it. The file is opened and closed on each call; when it cannot be opened the line is
// dropped silently and the import continues.
void Importer::log(const QString& line) {
    QFile f(logPath_);
    if (!f.open(QIODevice::Append)) return;
    f.write("\r\n");
    f.write(line.toUtf8());
}

// Records a failure without throwing, so the caller carries on with the next row or step. One call
// is enough to make the whole run end as unsuccessful.
void Importer::fail(int code, const QString& message) {
    successful_ = false;
    const QString line = QStringLiteral("Error %1 : %2").arg(code).arg(message);
    errors_ << line;
    log(line);
}

void Importer::step(int n, const std::function<void()>& fn) {
    try {
        fn();
    } catch (const LoggedFailure& f) {
        fail(f.code, f.message);
    } catch (const ProgramEnded&) {
        // The end of the program must pass through; the catch-all below would otherwise log it as
        // an import error and continue.
        throw;
    } catch (...) {
        const ErrorInfo e = ErrorHandlers::describe(std::current_exception(), {}, QStringLiteral("import"));
        fail(e.number, QStringLiteral("Unrecognised error in IMPORT at line %1 : please contact Quorvella Support").arg(n));
    }
}

// Relative paths are resolved against the program folder. An empty path is returned as it is,
// since resolving it would yield the folder itself; readSource() then reports it as a file not
// found.
QString Importer::sourcePath(const QString& stored) const {
    const QString p = stored.trimmed();
    if (p.isEmpty() || QFileInfo(p).isAbsolute()) return p;
    return QDir(s_.programFolder).absoluteFilePath(p);
}

// Builds the key shown in the overwrite question, its parts joined by slashes. The key must hold
// its values in keyFields() order, and the table name must be in lower case for the charge test to
// match.
QString Importer::keyText(const QString& table, const QVariantList& key) const {
    const QStringList fields = keyFields(table);
    const TableDef def = s_.db().tableDef(table);
    QStringList parts;
    for (int i = 0; i < fields.size(); ++i) {
        const FieldDef* f = def.field(fields.at(i));
        const QVariant v = f ? f->fromStored(key.value(i)) : key.value(i);
        // The order of these tests matters: bud_month is caught before the general number case so
        // that it is padded to two places, month 3 showing as " 3". Other numbers are rounded to
        // whole ones, 17.5 showing as 18. Codes of the charge table are shown exactly as stored,
        // while other text is trimmed and put in upper case.
        if (!f) parts << v.toString();
        else if (f->type == 'D') parts << formatDate(v.toDate(), s_.dates);
        else if (fields.at(i) == QLatin1String("bud_month")) parts << QStringLiteral("%1").arg(v.toInt(), 2);
        else if (f->type == 'N') parts << QString::number(qint64(std::llround(v.toDouble())));
        else if (table == QLatin1String("charge")) parts << v.toString();
        else parts << v.toString().trimmed().toUpper();
    }
    return parts.join(QLatin1Char('/'));
}

// Copies what the run needs from the current definition. It has to come before listTargets(),
// which searches by the title, and before the reading and storing, which depend on format and
// rule.
void Importer::readDefinition() {
    Alias& h = defs_.hdr();
    title_ = defs_.currentTitle();
    rule_ = h.value(QStringLiteral("overwrite")).toInt();
    format_ = h.text(QStringLiteral("format")).trimmed();
}

// DISTINCT folds the definition's detail rows into one target per pair of table and path; a table
// with two different paths gives two targets. An empty result leaves by exception, so a normal
// return means there is at least one.
bool Importer::listTargets() {
    targets_.clear();
    QSqlQuery q = s_.db().exec(QStringLiteral("SELECT DISTINCT lower(trim(table_name)), trim(datapath) FROM "
                                              "data.imp_det WHERE trim(desc) = ? ORDER BY 1, 2"),
                               {title_});
    while (q.next()) targets_.append({q.value(0).toString(), q.value(1).toString(), {}});
    if (targets_.isEmpty())
        throw LoggedFailure{9000, QStringLiteral("Import Definition %1 - No tables were selected").arg(title_)};
    return true;
}

// Does the file imports alone, without the logon check, the exclusive use, the log heading, the
// reference check or the rebuild. A definition without tables leaves here as an exception, because
// listTargets() is not wrapped in step().
void Importer::importTargets() {
    successful_ = true;
    errors_.clear();
    readDefinition();
    if (!listTargets()) return;
    for (int i = 0; i < targets_.size(); ++i) {
        // Taken as a copy, because importFile() may append to targets_ and a reference into the
        // list could then dangle. The size is read again on each pass, so an appended target is
        // imported as well.
        const Target t = targets_.at(i);
        step(7, [&] { importFile(t); });
    }
}

ImportResult Importer::run() {
    ImportResult result;
    Database& db = s_.db();
    // 1. Nobody else may be logged on
    const int users = loggedOnUsers(s_);
    // The count includes this session, so 1 means nobody else: with 3 logged on the message speaks
    // of 2 other users. Returning here leaves the result's ran flag unset.
    if (users > 1) {
        s_.ui().messageBox(QStringLiteral("%1 other users are logged onto the system at present.\n"
                                          "Please ask them to close Quorvella before continuing with this procedure.")
                               .arg(users - 1),
                           Buttons::Ok, Icon::Stop, Button::Ok, QStringLiteral("Quorvella Import Warning"));
        return result;
    }
    // every target is this session's alone until the rebuild; a session attached
    // without being logged on refuses it here, before the log is touched
    try {
        db.acquireExclusive();
    } catch (...) {
        const ErrorInfo e = ErrorHandlers::describe(std::current_exception(), QStringLiteral("exclusive use"),
                                                    QStringLiteral("import"));
        if (ErrorHandler h = s_.errors().current()) h(e);
        return result;
    }
    result.ran = true;
    // 2-3. The log's heading
    successful_ = true;
    errors_.clear();
    targets_.clear();
    logPath_ = QDir(s_.programFolder).filePath(QLatin1String(ImportLogFile));
    title_ = defs_.currentTitle();
    {
        // Empties the log of an earlier run, as log() itself only appends.
        QFile f(logPath_);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.close();
    }
    log({});
    log(QStringLiteral("Quorvella Import Log - Import Definition ") + title_);
    log({});
    log(QStringLiteral("Date : ") + formatDate(s_.today(), s_.dates));
    log(QStringLiteral("Time : ") + s_.now().time().toString(QStringLiteral("HH:mm:ss")));
    log({});
    log({});
    // 4
    step(4, [&] { readDefinition(); });
    // 5. An MPX definition goes to the MPX import
    if (exchange::formatOf(format_).kind == exchange::FormatKind::Mpx) {
        // Exclusive use is given back before the MPX import starts. This branch ends the run: no
        // target loop, rebuild or closing message follows, and the result carries whatever has
        // been logged up to here.
        db.releaseExclusive();
        if (runMpx) runMpx();
        else
            s_.ui().messageBox(QStringLiteral("The MPX import is not yet available"), Buttons::Ok, Icon::Information,
                               Button::Ok, Title);
        result.successful = successful_;
        result.errors = errors_;
        return result;
    }
    // 6. The targets, in the order of their names
    bool any = false;
    // When listTargets() throws, step() logs it and the flag stays false, so the run skips the
    // check and the rebuild and goes straight to the closing message.
    step(6, [&] { any = listTargets(); });
    if (any) {
        // 7. Each target; derived header tables are appended as they are made
        for (int i = 0; i < targets_.size(); ++i) {
            // A copy for the same reason as in importTargets(). A definition holding only time_sec
            // starts with one target and ends with two, time_pri having been added during the
            // first pass.
            const Target t = targets_.at(i);
            // Each target has its own step, so a missing source file costs that target only and
            // the next one is still imported.
            step(7, [&] { importFile(t); });
        }
        s_.ui().clearWait();
        // 8
        s_.ui().waitWindow(QStringLiteral("Checking internal consistency of files ...."));
        // The work handed to the callback runs inside step 8, so an exception from it is logged
        // and does not leave the run.
        ref_check(s_, [&](const QString&, const std::function<void()>& fn) { step(8, fn); });
        // 9. The rebuild reopens the database; the window's own tables follow
        s_.ui().waitWindow(QStringLiteral("Rebuilding table indices ... ."));
        step(9, [&] { reindex(s_, QStringLiteral("Program")); });
        s_.ui().clearWait();
        // Kept apart from the rebuild's step so that the definition tables are opened again even
        // when the rebuild failed.
        step(9, [&] { defs_.reopen(); });
    }
    // 10
    if (db.isExclusive()) db.releaseExclusive();
    // 11
    if (successful_) {
        s_.ui().messageBox(QStringLiteral("The import routine was completed without errors"), Buttons::Ok,
                           Icon::Information, Button::Ok, Title);
    } else if (s_.ui().messageBox(QStringLiteral("The import routine was not successful\n"
                                                 "Would you like to view the error log?"),
                                  Buttons::YesNo, Icon::Stop, Button::Yes, Title) == Button::Yes) {
        if (viewLog) viewLog(logPath_);
        else view_log(s_);
    }
    result.successful = successful_;
    result.errors = errors_;
    return result;
}

// Brings one target from its source into the live table. The caller must pass a target that does
// not live in targets_, since the list can grow before this returns.
void Importer::importFile(const Target& t) {
    Database& db = s_.db();
    const QString name = t.table.toUpper();
    const QString shownSource = t.source.toUpper();
    s_.ui().waitWindow(QStringLiteral("Importing data to %1 from %2").arg(name, shownSource));
    if (!importable(t.table)) {
        throw LoggedFailure{9010, QStringLiteral("Target : %1 : this table cannot be imported").arg(name)};
    }
    // 2. The definition's fields, in its order
    QStringList fields;
    // A derived header has no rows in the definition. Its field list stays empty, which
    // readSource() accepts because it takes the derived branch before checking for fields.
    if (t.derivedFrom.isEmpty()) {
        QSqlQuery q = db.exec(QStringLiteral("SELECT lower(trim(field_name)) FROM data.imp_det WHERE trim(desc) = ? "
                                             "AND lower(trim(table_name)) = ? ORDER BY sequence, _recno"),
                              {title_, t.table});
        while (q.next()) fields << q.value(0).toString();
    }
    // 4-5. The source read whole before anything is stored
    readSource(t, fields);
    // 6
    store(t, fields);
    // 7. Derived headers of imported lines, when the definition brings none
    const bool time = t.table == QLatin1String("time_sec");
    // Imported time or expense lines need header rows. Unless a target for the header table is
    // already listed, the headers are gathered from the lines just read.
    if (time || t.table == QLatin1String("expn_sec")) {
        const QString header = time ? QStringLiteral("time_pri") : QStringLiteral("expn_pri");
        for (const Target& other : targets_)
            if (other.table == header) return;
        const QString work = time ? QStringLiteral("ttim_pri") : QStringLiteral("texp_pri");
        const QString date = time ? QStringLiteral("tim_wedate") : QStringLiteral("exp_medate");
        const QString status = time ? QStringLiteral("tim_complt") : QStringLiteral("exp_complt");
        const TableDef lines = db.tableDef(t.table);
        TableDef def;
        def.name = work;
        // The work table takes its three field definitions from the lines table, so the values are
        // copied without conversion.
        for (const QString& f : {QStringLiteral("emp_code"), date, status})
            if (const FieldDef* fd = lines.field(f)) def.fields << *fd;
        db.createTable(Role::Temp, def, true);
        // DISTINCT covers the status as well as the key, so one employee and date with two
        // statuses give two header rows. The keyed store then meets the second row on the key of
        // the first and applies the overwrite rule to it.
        const QStringList cols = columnsOf(def, true);
        // t_imprt still holds this target's lines here; the next readSource() call makes it anew,
        // so the headers have to be taken now.
        WriteTransaction tx(db, Role::Temp);
        // a line without an employee code makes no header: the rebuild drops such lines
        db.exec(QStringLiteral("INSERT INTO temp.%1 (%2) SELECT DISTINCT %2 FROM temp.t_imprt WHERE emp_code <> '' "
                               "ORDER BY %2")
                    .arg(work, cols.join(QLatin1Char(','))));
        tx.commit();
        // The running loop reaches this entry later and imports it like any other target. The work
        // table's name serves as source for the messages and as the table to read from.
        targets_.append({header, work, work});
    }
}

// Leaves the rows to be stored in temp.t_imprt, which has the target's structure. The live table
// is not touched, so a bad source file fails before anything in it changes.
void Importer::readSource(const Target& t, const QStringList& fields) {
    Database& db = s_.db();
    const QString name = t.table.toUpper();
    const QString shownSource = t.source.toUpper();
    TableDef def = db.tableDef(t.table);
    def.name = QStringLiteral("t_imprt");
    db.createTable(Role::Temp, def, true);
    // Only the work table's columns are filled; the other columns of t_imprt keep their defaults.
    if (!t.derivedFrom.isEmpty()) {
        const QStringList cols = columnsOf(db.tableDef(t.derivedFrom), true);
        WriteTransaction tx(db, Role::Temp);
        db.exec(QStringLiteral("INSERT INTO temp.t_imprt (%2) SELECT %2 FROM temp.%1 ORDER BY _recno")
                    .arg(t.derivedFrom, cols.join(QLatin1Char(','))));
        tx.commit();
        return;
    }
    const QString path = sourcePath(t.source);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        throw LoggedFailure{1, QStringLiteral("Target file : %1 Source file : %2 : File not found").arg(name, shownSource)};
    if (fields.isEmpty())
        throw LoggedFailure{10, QStringLiteral("Target file : %1 Source file : %2 : No fields defined").arg(name, shownSource)};
    const exchange::FormatEntry entry = exchange::formatOf(format_);
    convert::ReadOptions o;
    // Names the target table does not have are passed over. The rest keep the definition's
    // sequence, which is the order handed to the file reader.
    for (const QString& f : fields)
        if (const FieldDef* fd = def.field(f)) o.fields << *fd;
    o.dateFormat = dateFormatOf(s_.dates);
    try {
        convert::appendFile(db, QStringLiteral("t_imprt"), entry.file, path, o);
    } catch (const StoreError& e) {
        // A file can vanish between the check above and the reading, so this case gets the same
        // message; any other store error is reported as a file that does not fit the format.
        if (e.number() == err::FileDoesNotExist)
            throw LoggedFailure{1, QStringLiteral("Target file : %1 Source file : %2 : File not found").arg(name, shownSource)};
        throw LoggedFailure{err::InvalidFile, QStringLiteral("Source File %1 is not a valid file for import format %2")
                                                  .arg(shownSource, format_)};
    }
    // a table file fills its fields by name: only the definition's are kept
    const bool tableFile = entry.file == convert::Format::DbfCurrent || entry.file == convert::Format::DbfOlder;
    if (tableFile) {
        QStringList blank;
        for (const FieldDef& f : def.fields)
            if (!fields.contains(f.name.toLower()))
                blank << QStringLiteral("%1 = %2").arg(quoteIdent(f.name.toLower()), emptyValueSql(f));
        // When the definition names every field there is nothing to blank, and an UPDATE with an
        // empty SET list would not be valid SQL.
        if (!blank.isEmpty()) {
            WriteTransaction tx(db, Role::Temp);
            db.exec(QStringLiteral("UPDATE temp.t_imprt SET ") + blank.join(QLatin1Char(',')));
            tx.commit();
        }
    }
}

// Moves t_imprt into the live table in one of three ways: lines are appended whole, unkeyed tables
// are appended without their empty rows, and keyed tables are merged row by row under the
// overwrite rule. Each way commits once at its end.
void Importer::store(const Target& t, const QStringList&) {
    Database& db = s_.db();
    const QString name = t.table.toUpper();
    const QString target = db.qualified(t.table);
    const TableDef def = db.tableDef(t.table);
    const QString empty = allEmptySql(def);
    const QStringList keys = keyFields(t.table);
    const bool lines = t.table == QLatin1String("time_sec") || t.table == QLatin1String("expn_sec");
    const QString allCols = columnsOf(def, true).join(QLatin1Char(','));
    // a failure part way leaves the target as it was
    WriteTransaction tx(db);
    // Lines are neither tested for emptiness nor matched against existing rows, so importing the
    // same file twice adds them twice.
    if (lines) {
        db.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM temp.t_imprt ORDER BY _recno").arg(target, allCols));
        tx.commit();
        return;
    }
    auto logEmpty = [&](qint64 position) {
        fail(9001, QStringLiteral("Target : %1 Source : %2 : Line %3 : No valid fields were located")
                       .arg(name, t.source.toUpper())
                       .arg(position));
    };
    if (keys.isEmpty()) {
        // Empty rows are reported by their record number in t_imprt. They make the run
        // unsuccessful, yet the filled rows are still stored and committed.
        QSqlQuery q = db.exec(QStringLiteral("SELECT _recno FROM temp.t_imprt WHERE %1 ORDER BY _recno").arg(empty));
        while (q.next()) logEmpty(q.value(0).toLongLong());
        q.finish();
        db.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM temp.t_imprt WHERE NOT (%3) ORDER BY _recno")
                    .arg(target, allCols, empty));
        tx.commit();
        return;
    }
    // keyed: each row meets the live rows (and those added earlier in the run) on its key
    const QString plainCols = columnsOf(def, false).join(QLatin1Char(','));
    // Builds the search condition from the key: for project it asks for clt_code and prj_code
    // together. If several live rows share a key, the one with the lowest _recno is found and only
    // that one is replaced.
    QStringList keyCols, match;
    for (const QString& k : keys) {
        keyCols << quoteIdent(k);
        match << quoteIdent(k) + QStringLiteral(" = ?");
    }
    const QString findSql = QStringLiteral("SELECT _recno FROM %1 WHERE %2 ORDER BY _recno LIMIT 1")
                                .arg(target, match.join(QStringLiteral(" AND ")));
    const QString deleteSql = QStringLiteral("DELETE FROM %1 WHERE _recno = ?").arg(target);
    const QString insertSql =
        QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM temp.t_imprt WHERE _recno = ?").arg(target, plainCols);
    QList<std::pair<qint64, QVariantList>> rows;
    {
        QSqlQuery q = db.exec(QStringLiteral("SELECT _recno, (%1), %2 FROM temp.t_imprt ORDER BY _recno")
                                  .arg(empty, keyCols.join(QLatin1Char(','))));
        while (q.next()) {
            const qint64 rec = q.value(0).toLongLong();
            if (q.value(1).toBool()) {
                rows.append(std::make_pair(-rec, QVariantList()));
                continue;
            }
            QVariantList key;
            for (int i = 0; i < keys.size(); ++i) key << q.value(2 + i);
            rows.append(std::make_pair(rec, key));
        }
    }
    for (const auto& [rec, key] : rows) {
        if (rec < 0) {
            logEmpty(-rec);
            continue;
        }
        qint64 live = 0;
        {
            Statement find(db, findSql, key);
            if (find.next()) live = find.int64(0);
        }
        // Rule 3 keeps the existing row, rule 2 asks, and any other value replaces without asking.
        // Rows added earlier in this run count as existing, so of two source rows with the same
        // key rule 3 keeps the first and rule 1 the last.
        if (live) {
            if (rule_ == 3) continue;
            if (rule_ == 2 &&
                s_.ui().messageBox(QStringLiteral("Table : %1\n\nA record for %2 already exists.\n\nDo you wish to "
                                                  "overwrite it?")
                                       .arg(name, keyText(t.table, key)),
                                   Buttons::YesNo, Icon::Question, Button::Yes, Title) != Button::Yes)
                continue;
            // Replacing means deleting and inserting, not updating. The insert leaves out long
            // text and picture columns, so the new row has the table's defaults there.
            Statement del(db, deleteSql, {live});
            del.next();
        }
        Statement ins(db, insertSql, {rec});
        ins.next();
    }
    tx.commit();
}

// Needs no Importer, because it finds the log by the same folder and name that run() uses. A log
// that cannot be opened shows as an empty window.
void view_log(Session& s) {
    QFile f(QDir(s.programFolder).filePath(QLatin1String(ImportLogFile)));
    QString text;
    if (f.open(QIODevice::ReadOnly)) text = QString::fromUtf8(f.readAll());
    showTextWindow(s.ui(), QString::fromLatin1(ImportLogFile), text);
}

} // namespace qv
