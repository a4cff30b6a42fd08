/*
 * Keeps the import definitions and the rules for editing them, without any widgets. A definition
 * is one imp_hdr row plus imp_det rows, one per field, tied to it by the trimmed title.
 * ImportDefinitions takes the lock, swaps the session's tables for these and swaps them back on
 * close. ImportWizard edits the current definition stage by stage through the temporary list
 * imp_list, and FieldChooser moves one table's fields between two temporary lists before rewriting
 * its imp_det rows. SQL changes go past the open aliases, so an alias is refreshed after them.
 */
#include "exchange/import_rules.h"

#include "data/dictionary.h"
#include "data/opendata.h"
#include "exchange/formats.h"
#include "platform/session.h"

#include <QDir>
#include <QFileInfo>

namespace qv {

namespace {

const QString Lock = QString::fromLatin1(ImportLock);
const QString DefTitle = QString::fromLatin1(ImportDefTitle);

// The program table hw6_dict wins over the built-in dictionary when it exists. The dictionary is
// read anew on each call, so callers keep their copy while they loop.
Dictionary dictionary(Session& s) {
    Database& db = s.db();
    if (db.tableExists(Role::Program, QStringLiteral("hw6_dict"))) return Dictionary::fromTable(db);
    return Dictionary::fromResource();
}

void message(Session& s, const QString& text) {
    s.ui().messageBox(text, Buttons::Ok, Icon::None, Button::Ok, DefTitle);
}

// Alias names of the definitions window's tables.
const QString Hdr = QStringLiteral("imp_hdr");
const QString Det = QStringLiteral("imp_det");
const QString List = QStringLiteral("imp_list");

} // namespace

QStringList importFormatTexts() { return exchange::texts(exchange::importFormats()); }

// Gives the extension in both cases, for file systems that tell them apart: "Lotus 1-2-3" becomes
// "WRK (*.wrk *.WRK)".
QString importFileFilter(const QString& format) {
    const QString ext = exchange::fileExtension(format);
    return QStringLiteral("%1 (*.%2 *.%1)").arg(ext, ext.toLower());
}

// ---- the definitions window ------------------------------------------------------

ImportDefinitions::ImportDefinitions(Session& s) : s_(s) {}

// Creates only what is missing; tables already there keep their rows and their layout.
void ImportDefinitions::makeTables() {
    Database& db = s_.db();
    const Dictionary dict = dictionary(s_);
    for (const QString& t : {Hdr, Det})
        if (!db.tableExists(Role::Data, t)) db.createTable(Role::Data, dict.tableDef(t));
}

// Swaps the session over to the definition tables and returns true only when the lock is held and
// both tables and the list are open. On failure the lock is given back if it was taken, and
// opendata runs only if the aliases had been closed, which is what the flag closed records.
// AbandonOperation ends the attempt without a report; other errors go to the current handler.
bool ImportDefinitions::open() {
    Database& db = s_.db();
    bool closed = false;
    try {
        // the lock first: a refused session keeps its tables
        if (!db.hasData() || !db.tryLock(Lock, s_.lockRetryMs))
            throw StoreError(err::FileInUse, QStringLiteral("File access is denied"));
        s_.closeAllAliases();
        closed = true;
        // Forty blanks stand for no definition; trimmed, they give an empty title. The length
        // matches the 40 characters setTitle allows.
        s_.cImpDesc = QString(40, QLatin1Char(' '));
        makeTables();
        for (const QString& t : {Hdr, Det}) s_.openAlias(t).setWriteLock(Lock);
        hdr().goTop();
        if (!hdr().eof()) s_.cImpDesc = hdr().text(QStringLiteral("desc"));
        buildList();
        open_ = true;
        return true;
    } catch (const AbandonOperation&) {
    } catch (...) {
        const ErrorInfo info =
            ErrorHandlers::describe(std::current_exception(), QStringLiteral("open import definitions"),
                                    QStringLiteral("import"));
        if (ErrorHandler h = s_.errors().current()) h(info);
    }
    // whatever was answered, the window does not open without its lock and tables
    if (db.hasData() && db.holdsLock(Lock)) db.unlock(Lock);
    if (closed) opendata(s_);
    return false;
}

// Takes the lock again if it is no longer held, and opens the definition tables and the list
// afresh. The title is noted from the session first, because the record position is lost with the
// closed aliases; if no definition has that title any more, the first one becomes current.
void ImportDefinitions::reopen() {
    Database& db = s_.db();
    if (!db.holdsLock(Lock) && !db.tryLock(Lock, s_.lockRetryMs))
        throw StoreError(err::FileInUse, QStringLiteral("File access is denied"));
    const QString title = s_.cImpDesc.trimmed();
    s_.closeAllAliases();
    makeTables();
    for (const QString& t : {Hdr, Det}) s_.openAlias(t).setWriteLock(Lock);
    buildList();
    if (!select(title)) hdr().goTop();
}

// Does nothing unless open succeeded, so it may be called twice. The aliases that write under the
// lock are closed before it is released, and the session's own tables come back last.
void ImportDefinitions::close() {
    if (!open_) return;
    open_ = false;
    s_.cImpDesc.clear();
    Database& db = s_.db();
    s_.closeAllAliases();
    if (db.hasData() && db.holdsLock(Lock)) db.unlock(Lock);
    opendata(s_);
}

Alias& ImportDefinitions::hdr() { return s_.alias(Hdr); }

QStringList ImportDefinitions::titles() {
    QStringList out;
    QSqlQuery q = s_.db().exec(QStringLiteral("SELECT desc FROM data.imp_hdr ORDER BY _recno"));
    while (q.next()) out << q.value(0).toString().trimmed();
    return out;
}

bool ImportDefinitions::hasDefinitions() {
    return s_.db().scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM data.imp_hdr)")).toBool();
}

// Compares trimmed titles and takes the lowest record number if several match. A filter on imp_hdr
// is cleared first, since it could hide the wanted record. When nothing matches, position, filter
// and cImpDesc stay as they were.
bool ImportDefinitions::select(const QString& title) {
    const QVariant r = s_.db().scalar(
        QStringLiteral("SELECT _recno FROM data.imp_hdr WHERE trim(desc) = ? ORDER BY _recno LIMIT 1"),
        {title.trimmed()});
    if (!r.isValid() || r.isNull()) return false;
    Alias& h = hdr();
    h.clearFilter();
    h.go(r.toLongLong());
    s_.cImpDesc = h.text(QStringLiteral("desc"));
    return true;
}

QString ImportDefinitions::currentTitle() {
    Alias& h = hdr();
    return h.eof() ? QString() : h.text(QStringLiteral("desc")).trimmed();
}

qint64 ImportDefinitions::current() { return hdr().recno(); }

// The new row starts with a blank title, overwrite rule 1 and the first import format. The
// returned record number is what endNew goes back to if the new definition is dropped.
qint64 ImportDefinitions::beginNew() {
    Alias& h = hdr();
    const qint64 noted = h.recno();
    h.append({{QStringLiteral("desc"), QString()},
              {QStringLiteral("overwrite"), 1},
              {QStringLiteral("format"), importFormatTexts().constFirst()}});
    return noted;
}

// The record number is read before the delete, which removes every header with a blank title and
// so may remove the new one. Then three positions are tried in turn: the new definition, the one
// current before New, and the first in the table. If none is left, cImpDesc gets its 40 blanks.
void ImportDefinitions::endNew(qint64 noted) {
    Alias& h = hdr();
    const qint64 made = h.recno();
    {
        WriteTransaction tx(s_.db(), Role::Data, Lock);
        s_.db().exec(QStringLiteral("DELETE FROM data.imp_hdr WHERE trim(desc) = ''"));
        tx.commit();
    }
    h.refresh();
    // a new definition that kept its title stays current; otherwise the one before New
    if (made > 0 && h.go(made) && !h.eof()) {
        s_.cImpDesc = h.text(QStringLiteral("desc"));
        return;
    }
    if (noted > 0 && h.go(noted) && !h.eof()) s_.cImpDesc = h.text(QStringLiteral("desc"));
    else {
        h.goTop();
        s_.cImpDesc = h.eof() ? QString(40, QLatin1Char(' ')) : h.text(QStringLiteral("desc"));
    }
}

// The field rows are found by title and the header by record number. Both go in one transaction,
// so a failure cannot leave field rows without their header.
void ImportDefinitions::removeCurrent() {
    Alias& h = hdr();
    if (h.eof()) return;
    const qint64 rec = h.recno();
    const QString title = h.text(QStringLiteral("desc")).trimmed();
    {
        WriteTransaction tx(s_.db(), Role::Data, Lock);
        s_.db().exec(QStringLiteral("DELETE FROM data.imp_det WHERE trim(desc) = ?"), {title});
        s_.db().exec(QStringLiteral("DELETE FROM data.imp_hdr WHERE _recno = ?"), {rec});
        tx.commit();
    }
    h.refresh();
    h.goTop();
    s_.cImpDesc = h.eof() ? QString(40, QLatin1Char(' ')) : h.text(QStringLiteral("desc"));
}

// Fills imp_list with one unticked row per dictionary table, leaving out config, vocab and
// logfile. Names are stored trimmed and in lower case, which the later comparisons with file_name
// rely on. They are sorted before the insert, so reading by _recno gives alphabetical order.
void ImportDefinitions::buildList() {
    Database& db = s_.db();
    const Dictionary dict = dictionary(s_);
    // The name column is as wide as the dictionary's own table_name field, or 8 if that field is
    // not defined.
    const FieldDef* nameType = Dictionary::dictTableDef().field(QStringLiteral("table_name"));
    TableDef def;
    def.name = List;
    def.fields = {{QStringLiteral("use"), 'L', 1, 0},
                  {QStringLiteral("file_name"), 'C', nameType ? nameType->width : 8, 0},
                  {QStringLiteral("datapath"), 'C', DatapathWidth, 0}};
    db.createTable(Role::Temp, def, true);
    QStringList names;
    for (const QString& t : dict.tables()) {
        const QString n = t.trimmed().toLower();
        if (n == QLatin1String("config") || n == QLatin1String("vocab") || n == QLatin1String("logfile")) continue;
        if (!names.contains(n)) names << n;
    }
    names.sort();
    WriteTransaction tx(db, Role::Temp);
    for (const QString& n : names)
        db.exec(QStringLiteral("INSERT INTO temp.imp_list (use, file_name, datapath) VALUES (0, ?, '')"), {n});
    tx.commit();
    s_.openAlias(List).goTop();
}

// ---- the fields dialog ---------------------------------------------------------------

FieldChooser::FieldChooser(Session& s, const QString& title, const QString& table, const QString& datapath)
    : s_(s), title_(title.trimmed()), table_(table.trimmed().toLower()), datapath_(datapath) {}

QString FieldChooser::caption() const { return QStringLiteral("Select fields for table ") + table_; }

// Splits the table's fields into the definition's selection, in its saved order, and the rest in
// dictionary order. With dictionary fields a, b, c and a saved selection c, a, fields_wanted gets
// c as 1 and a as 2, and fields_avl gets b with sequence 2. Selected rows start ticked and
// available rows unticked, so releasing without changing a tick empties the whole selection.
void FieldChooser::build() {
    Database& db = s_.db();
    for (const QString& name : {QStringLiteral("fields_wanted"), QStringLiteral("fields_avl")}) {
        TableDef def;
        def.name = name;
        def.fields = {{QStringLiteral("sequence"), 'N', 3, 0},
                      {QStringLiteral("use"), 'L', 1, 0},
                      {QStringLiteral("field_name"), 'C', 10, 0},
                      {QStringLiteral("field_desc"), 'C', 50, 0}};
        db.createTable(Role::Temp, def, true);
    }
    const Dictionary dict = dictionary(s_);
    WriteTransaction tx(db, Role::Temp);
    QStringList chosen;
    int seq = 0;
    QSqlQuery q = db.exec(QStringLiteral("SELECT field_name, field_desc FROM data.imp_det WHERE trim(desc) = ? AND "
                                         "lower(trim(table_name)) = ? ORDER BY sequence, _recno"),
                          {title_, table_});
    while (q.next()) {
        const QString f = q.value(0).toString().trimmed().toLower();
        chosen << f;
        db.exec(QStringLiteral("INSERT INTO temp.fields_wanted (sequence, use, field_name, field_desc) VALUES (?, 1, ?, ?)"),
                {++seq, f, q.value(1).toString()});
    }
    q.finish();
    seq = 0;
    for (const DictRow& r : dict.rows(table_.toUpper())) {
        const QString f = r.field_name.trimmed().toLower();
        // Counted before the skip, so an available field carries its position in the dictionary
        // and not among the remaining fields.
        ++seq;
        if (chosen.contains(f)) continue;
        db.exec(QStringLiteral("INSERT INTO temp.fields_avl (sequence, use, field_name, field_desc) VALUES (?, 0, ?, ?)"),
                {seq, f, r.field_desc.left(50)});
    }
    tx.commit();
    s_.openAlias(QStringLiteral("fields_avl")).goTop();
    s_.openAlias(QStringLiteral("fields_wanted")).goTop();
}

Alias& FieldChooser::available() { return s_.alias(QStringLiteral("fields_avl")); }
Alias& FieldChooser::allocated() { return s_.alias(QStringLiteral("fields_wanted")); }

// The update goes past the alias, so it is refreshed and then put back on the record it stood on.
void FieldChooser::tagAll(Alias& list, bool on) {
    const qint64 at = list.recno();
    WriteTransaction tx(s_.db(), Role::Temp);
    s_.db().exec(QStringLiteral("UPDATE temp.%1 SET use = ?").arg(list.table()), {on ? 1 : 0});
    tx.commit();
    list.refresh();
    if (at > 0) list.go(at);
}

// Copies the ticked rows to the end of the other list and deletes them from the first, in one
// transaction, so no field is lost or doubled if a step fails. The copies get a fresh tick state:
// assigned fields arrive ticked, released ones unticked, so a released field is not taken back by
// the next assign.
void FieldChooser::moveTagged(const QString& from, const QString& to, bool ticked) {
    Database& db = s_.db();
    WriteTransaction tx(db, Role::Temp);
    // the rows keep their list order (stored order is the list's order)
    db.exec(QStringLiteral("INSERT INTO temp.%2 (sequence, use, field_name, field_desc) "
                           "SELECT sequence, ?, field_name, field_desc FROM temp.%1 WHERE use = 1 ORDER BY _recno")
                .arg(from, to),
            {ticked ? 1 : 0});
    db.exec(QStringLiteral("DELETE FROM temp.%1 WHERE use = 1").arg(from));
    // Renumbers the selection from 1 by counting the rows up to each record. If records 1, 2 and 3
    // lose the second, record 3 counts two rows and becomes sequence 2.
    db.exec(QStringLiteral("UPDATE temp.fields_wanted SET sequence = "
                           "(SELECT COUNT(*) FROM temp.fields_wanted w WHERE w._recno <= fields_wanted._recno)"));
    tx.commit();
    available().refresh();
    allocated().refresh();
    // The record a list stood on may have moved away; a list left at its end goes back to the top.
    if (available().eof()) available().goTop();
    if (allocated().eof()) allocated().goTop();
}

void FieldChooser::assignTagged() { moveTagged(QStringLiteral("fields_avl"), QStringLiteral("fields_wanted"), true); }

void FieldChooser::releaseTagged() {
    moveTagged(QStringLiteral("fields_wanted"), QStringLiteral("fields_avl"), false);
}

// Replaces the definition's rows for this table as a whole, in one transaction, so the old
// selection survives a failure. The datapath is repeated on each row and the sequence is counted
// again from 1. An empty selection leaves no rows, and leaveGrid then asks for fields again if the
// table is still ticked.
void FieldChooser::rewrite() {
    Database& db = s_.db();
    WriteTransaction tx(db, Role::Data, Lock);
    db.exec(QStringLiteral("DELETE FROM data.imp_det WHERE trim(desc) = ? AND lower(trim(table_name)) = ?"),
            {title_, table_});
    db.exec(QStringLiteral("INSERT INTO data.imp_det (desc, table_name, field_name, field_desc, datapath, sequence, "
                           "use_me, dateform, date_type, clt_code, prj_code, act_field, milestone, act_split) "
                           "SELECT ?, ?, field_name, field_desc, ?, "
                           "(SELECT COUNT(*) FROM temp.fields_wanted w WHERE w._recno <= f._recno), "
                           "0, '', '', '', '', '', '', 0 FROM temp.fields_wanted f ORDER BY _recno"),
            {title_, table_, datapath_});
    tx.commit();
    if (s_.hasAlias(Det)) s_.alias(Det).refresh();
}

// ---- the wizard ------------------------------------------------------------------------

ImportWizard::ImportWizard(Session& s, ImportDefinitions& defs, const QString& action) : s_(s), defs_(defs) {
    // Action and stage live in the session and not in this object, so both are set here before
    // use. If imp_hdr stands at its end, the definition last noted in cImpDesc is looked up first.
    // New begins at the title; Edit begins at the format.
    s_.cAction = action;
    Alias& h = defs_.hdr();
    if (h.eof()) defs_.select(s_.cImpDesc);
    fillList();
    setStage(isNew() ? 1 : 2);
}

bool ImportWizard::isNew() const { return s_.cAction == QLatin1String("New"); }

int ImportWizard::stage() const { return s_.nStage; }

void ImportWizard::setStage(int n) { s_.nStage = n; }

// Unticks the whole list, then ticks the tables that have imp_det rows under the current title and
// takes the path from the row with the lowest sequence. An untitled definition matches nothing and
// keeps a cleared list.
void ImportWizard::fillList() {
    const QString t = title();
    Database& db = s_.db();
    WriteTransaction tx(db, Role::Temp);
    db.exec(QStringLiteral("UPDATE temp.imp_list SET use = 0, datapath = ''"));
    if (!t.isEmpty())
        db.exec(QStringLiteral("UPDATE temp.imp_list SET use = 1, datapath = coalesce((SELECT d.datapath FROM "
                               "data.imp_det d WHERE trim(d.desc) = ? AND lower(trim(d.table_name)) = "
                               "imp_list.file_name ORDER BY d.sequence, d._recno LIMIT 1), '') "
                               "WHERE file_name IN (SELECT lower(trim(table_name)) FROM data.imp_det "
                               "WHERE trim(desc) = ?)"),
                {t, t});
    tx.commit();
    s_.alias(List).refresh();
}

QString ImportWizard::caption() {
    QString t = title();
    if (t.isEmpty() && stage() == 1) t = QStringLiteral("Untitled");
    return QStringLiteral("Import Definition - [") + t + QLatin1Char(']');
}

QString ImportWizard::heading(int stage) {
    switch (stage) {
    case 1: return QStringLiteral("Stage 1 - Give the wizard a title");
    case 2: return QStringLiteral("Stage 2 - Define the format of the imported data");
    case 3: return QStringLiteral("Stage 3 - Define the overwrite options");
    case 4: return QStringLiteral("Stage 4 - Define the tables and field structure");
    default: return QStringLiteral("Stage 5 - Complete the import definition");
    }
}

QString ImportWizard::description(int stage) {
    switch (stage) {
    case 1:
        return QStringLiteral(
            "Give the new import specification a title.  The title may be up to 40 characters long");
    case 2: return QStringLiteral("Tell Quorvella what format the data will take");
    case 3:
        return QStringLiteral(
            "This screen allows you to decide how the imported data will overwrite the data in the live database.  "
            "You may overwrite the existing data without a prompt, ask to be prompted before allowing an overwrite "
            "or ignore data from the imported set when it conflicts with data in the live database");
    case 4:
        return QStringLiteral(
            "This stage requires you to decide which tables and fields should be imported into Quorvella.  The "
            "columns show each of the tables which make up the Quorvella database.  Place a check mark in each "
            "table that you wish to import, specify the source file for the import and then click on the FIELD "
            "button to select the order and names of the fields that you wish to import");
    default:
        return QStringLiteral(
            "Congratulations!\n\nYou have completed the import definition.  To use the definition, return to the "
            "Import screen by clicking on \"Finish\", highlight the definition that you wish to use and click on "
            "the \"Import\" button.");
    }
}

QString ImportWizard::nextCaption(int stage) { return stage == 5 ? QStringLiteral("Finish") : QStringLiteral("Next"); }

// True means the wizard is finished, which happens at stage 5 only. False covers both a step
// forward and a refusal, so the caller has to read stage() to see where it stands.
bool ImportWizard::next() {
    switch (stage()) {
    case 5: return true;
    case 1: {
        const QString t = title();
        if (t.isEmpty()) {
            message(s_, QStringLiteral("Please complete a description"));
            if (focusTitle) focusTitle();
            return false;
        }
        // The definition's own record is left out of the search, otherwise its title would clash
        // with itself. Case is ignored, so "Clients" and "clients" count as the same title.
        const qint64 rec = defs_.current();
        const bool taken = s_.db()
                               .scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM data.imp_hdr WHERE _recno <> ? "
                                                      "AND lower(trim(desc)) = lower(?))"),
                                       {rec, t})
                               .toBool();
        if (taken) {
            message(s_, QStringLiteral("An import definition with this title already exists"));
            if (focusTitle) focusTitle();
            return false;
        }
        s_.cImpDesc = defs_.hdr().text(QStringLiteral("desc"));
        setStage(2);
        return false;
    }
    case 2:
        // An MPX definition has its own screen and skips the overwrite and table stages, going
        // from 2 straight to 5.
        if (isMpx()) {
            if (showMpx) showMpx();
            setStage(5);
            return false;
        }
        setStage(3);
        return false;
    case 4:
        if (!leaveGrid()) return false;
        setStage(5);
        return false;
    // Reached from stage 3, where the overwrite rule was stored when it was clicked and nothing is
    // left to check.
    default:
        setStage(stage() + 1);
        return false;
    }
}

// Stage 2 leads back to the title only for a new definition. Leaving the table grid backwards
// passes the same checks as leaving it forwards.
void ImportWizard::back() {
    const int n = stage();
    if (n == 1) return;
    if (n == 2) {
        if (isNew()) setStage(1);
        return;
    }
    if (n == 4 && !leaveGrid()) return;
    setStage(n - 1);
}

QString ImportWizard::title() { return defs_.currentTitle(); }

void ImportWizard::setTitle(const QString& t) {
    if (stage() != 1) return;   // the title is the key of the definition's rows
    defs_.hdr().replace(QStringLiteral("desc"), t.trimmed().left(40));
}

QString ImportWizard::format() { return defs_.hdr().text(QStringLiteral("format")).trimmed(); }

void ImportWizard::setFormat(const QString& f) { defs_.hdr().replace(QStringLiteral("format"), f); }

// formatOf searches the export list too, so either of the two MPX texts counts.
bool ImportWizard::isMpx() { return exchange::formatOf(format()).kind == exchange::FormatKind::Mpx; }

int ImportWizard::overwrite() { return defs_.hdr().value(QStringLiteral("overwrite")).toInt(); }

void ImportWizard::setOverwrite(int rule) { defs_.hdr().replace(QStringLiteral("overwrite"), rule); }

// Reads in record order, which callers may match with the rows of the grid.
QList<ImportListRow> ImportWizard::tables() {
    QList<ImportListRow> out;
    QSqlQuery q = s_.db().exec(QStringLiteral("SELECT use, file_name, datapath FROM temp.imp_list ORDER BY _recno"));
    while (q.next()) out.append({q.value(0).toBool(), q.value(1).toString(), q.value(2).toString()});
    return out;
}

// Unticking deletes the table's field rows from the definition at once, so ticking it again means
// choosing the fields anew. Ticking changes only imp_list; the field rows come from the chooser.
// The path in imp_list is kept either way.
void ImportWizard::setUse(const QString& table, bool use) {
    Database& db = s_.db();
    const QString t = table.trimmed().toLower();
    if (!use) {
        WriteTransaction tx(db, Role::Data, Lock);
        db.exec(QStringLiteral("DELETE FROM data.imp_det WHERE trim(desc) = ? AND lower(trim(table_name)) = ?"),
                {title(), t});
        tx.commit();
        if (s_.hasAlias(Det)) s_.alias(Det).refresh();
    }
    WriteTransaction tx(db, Role::Temp);
    db.exec(QStringLiteral("UPDATE temp.imp_list SET use = ? WHERE file_name = ?"), {use ? 1 : 0, t});
    tx.commit();
    s_.alias(List).refresh();
}

// Stores a file under the program folder relative to it and leaves other paths as they are. With
// the folder /opt/app, /opt/app/data/x.dbf becomes data/x.dbf, while /srv/x.dbf would become
// ../../srv/x.dbf and so stays absolute. The second test covers a file on another Windows drive,
// for which Qt returns the absolute path. The result is cut to the column width.
QString ImportWizard::storedPath(const QString& path) const {
    QString p = path.trimmed();
    if (p.isEmpty()) return p;
    const QString base = s_.programFolder.isEmpty() ? s_.db().programFolder() : s_.programFolder;
    if (!base.isEmpty() && QFileInfo(p).isAbsolute()) {
        const QString rel = QDir(base).relativeFilePath(p);
        if (!rel.startsWith(QLatin1String("..")) && !QFileInfo(rel).isAbsolute()) p = rel;
    }
    return p.left(DatapathWidth);
}

// Writes to imp_list only; leaveGrid carries the path over to imp_det. coalesce turns a null
// string, which binds as NULL, into an empty path.
void ImportWizard::setSourcePath(const QString& table, const QString& path) {
    Database& db = s_.db();
    WriteTransaction tx(db, Role::Temp);
    db.exec(QStringLiteral("UPDATE temp.imp_list SET datapath = coalesce(?, '') WHERE file_name = ?"),
            {storedPath(path), table.trimmed().toLower()});
    tx.commit();
    s_.alias(List).refresh();
}

// The answer is stored whatever it is, so an empty one clears the path and leaveGrid will ask for
// it again.
void ImportWizard::chooseFile(const QString& table) {
    const QString chosen = s_.ui().getFile(importFileFilter(format()), QStringLiteral("Source Table for Import"),
                                           QStringLiteral("Select"));
    setSourcePath(table, chosen);
}

QString ImportWizard::datapathOf(const QString& table) {
    return s_.db()
        .scalar(QStringLiteral("SELECT datapath FROM temp.imp_list WHERE file_name = ?"), {table.trimmed().toLower()})
        .toString();
}

// With the hook set, the dialog shows the lists and rewrites the rows when it ends. Without it,
// the lists are written back as built, which keeps a saved selection and gives it the path now in
// imp_list. The two aliases may be closed only after that, since the dialog's grids use them.
void ImportWizard::chooseFields(const QString& table) {
    FieldChooser chooser(s_, title(), table, datapathOf(table));
    chooser.build();
    if (showFields) showFields(chooser);
    else chooser.rewrite();
    // the work tables are closed once the dialog is gone
    s_.closeAlias(QStringLiteral("fields_avl"));
    s_.closeAlias(QStringLiteral("fields_wanted"));
}

// Checks each ticked table for a path first and for fields second, and copies its path to its
// imp_det rows when both are there. The first gap gets a message and its chooser, then false, even
// if the user has just filled it, so the step must be tried again. Tables checked before the gap
// have had their paths written already. With no table ticked there is nothing to check and the
// result is true.
bool ImportWizard::leaveGrid() {
    Database& db = s_.db();
    const QString t = title();
    for (const ImportListRow& r : tables()) {
        if (!r.use) continue;
        if (r.datapath.trimmed().isEmpty()) {
            message(s_, QStringLiteral("Please complete a datapath for table ") + r.table.trimmed().toUpper());
            chooseFile(r.table);
            return false;
        }
        const bool hasRows =
            db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM data.imp_det WHERE trim(desc) = ? AND "
                                     "lower(trim(table_name)) = ?)"),
                      {t, r.table})
                .toBool();
        if (!hasRows) {
            message(s_, QStringLiteral("Please select one or more fields for the import"));
            chooseFields(r.table);
            return false;
        }
        WriteTransaction tx(db, Role::Data, Lock);
        db.exec(QStringLiteral("UPDATE data.imp_det SET datapath = ? WHERE trim(desc) = ? AND "
                               "lower(trim(table_name)) = ?"),
                {r.datapath, t, r.table});
        tx.commit();
    }
    if (s_.hasAlias(Det)) s_.alias(Det).refresh();
    return true;
}

} // namespace qv
