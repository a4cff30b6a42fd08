/*
 * Opens a session's whole working set: configuration, data folder, tables with their orders,
 * relations and the rows that must exist. Each stage runs as a step under one error handler, which
 * can ask for a folder and have the step repeated. The folder travels through progdir: the
 * configuration or the user sets it, and attachDataFolder brings the attached database into line.
 * Missing indexes are gathered during the opening and lead to a single reindex at its end, which
 * does its own opening.
 */
#include "data/opendata.h"

#include "data/crea_voc.h"
#include "data/dictionary.h"
#include "data/indexcatalog.h"
#include "data/password.h"
#include "data/programend.h"
#include "data/reindex.h"
#include "platform/session.h"

#include <QDir>
#include <QFileInfo>

namespace qv {

namespace {

const QString Module = QStringLiteral("opendata");

bool step(Session& s, const QString& name, const std::function<void()>& fn) {
    return s.errors().run(name, fn, Module);
}

bool samePath(const QString& a, const QString& b) { return QDir::cleanPath(a) == QDir::cleanPath(b); }

// Every alias, cursor and record lock of the session goes.
void closeEverything(Session& s) {
    s.closeAllAliases();
    Database& db = s.db();
    if (!db.isOpen()) return;
    // The names are collected and the query finished before any drop, because SQLite refuses to
    // drop a table while a SELECT is still running on the connection. Tables beginning with
    // sqlite_ are SQLite's own and cannot be dropped.
    QStringList cursors;
    QSqlQuery q = db.exec(QStringLiteral("SELECT name FROM temp.sqlite_master WHERE type = 'table'"));
    while (q.next()) cursors << q.value(0).toString();
    q.finish();
    for (const QString& c : cursors)
        if (!c.startsWith(QLatin1String("sqlite_"))) db.dropTable(Role::Temp, c);
    if (db.hasData()) db.unlockAll();
}

bool openConfig(Session& s) {
    Database& db = s.db();
    if (!db.isOpen()) {
        try {
            db.openProgram(s.programFolder);
        } catch (const StoreError& e) {
            // A missing program database is an expected answer and gives false, as a missing
            // config table does. Any other store error goes on to the step's handler.
            if (e.number() == err::FileDoesNotExist) return false;
            throw;
        }
    }
    if (!db.tableExists(Role::Program, QStringLiteral("config"))) return false;
    s.openAlias(QStringLiteral("config")).goTop();
    return true;
}

void readConfig(Session& s) {
    Alias& cfg = s.alias(QStringLiteral("config"));
    s.progdir = withSeparator(cfg.text(QStringLiteral("cfg_data")));
    // A table without this field leaves tempdir at the value that opendata took from the
    // environment.
    if (cfg.def().field(QStringLiteral("cfg_vandry")))
        s.tempdir = withSeparator(cfg.text(QStringLiteral("cfg_vandry")));
    s.dates.century = cfg.value(QStringLiteral("cfg_cent")).toBool();
    s.caption = QStringLiteral("%1 : Database %2 - %3")
                    .arg(QString::fromLatin1(ProductCaption), cfg.text(QStringLiteral("cfg_code")).trimmed(),
                         cfg.text(QStringLiteral("cfg_name")));
    if (s.showCaption) s.showCaption(s.caption);
}

// The chosen folder becomes progdir and the configured data folder.
void useDataFolder(Session& s, const QString& folder) {
    // The session's folder changes even when config is not open or has no row; then only the
    // stored copy is skipped. The separator need not be stored, because readConfig adds it again.
    s.progdir = withSeparator(folder);
    if (!s.hasAlias(QStringLiteral("config"))) return;
    Alias& cfg = s.alias(QStringLiteral("config"));
    if (cfg.eof()) return;
    cfg.replace(QStringLiteral("cfg_data"), folder.trimmed());
}

// Attaches the data folder named by progdir, when it is not the one attached. A data
// file that fails its check is named with the reason and never opened; the user
// chooses another folder (an empty choice ends the session).
void attachDataFolder(Session& s) {
    Database& db = s.db();
    // Ends when the wanted folder is already attached, has no data file, or attaches. Each pass
    // works progdir out again, since a bad file makes the user choose another folder.
    for (;;) {
        const QString want = absoluteFolder(s, s.progdir);
        if (db.hasData() && samePath(db.dataFolder(), want)) return;
        if (!Database::dataFileExists(want)) {
            // With nothing attached, hasData() is false, and OpenFile goes on to ask for the
            // folder.
            db.detachData();
            return;
        }
        const QString problem = Database::dataFileProblem(want);
        if (problem.isEmpty()) {
            db.attachData(want);
            return;
        }
        db.detachData();
        s.ui().messageBox(QStringLiteral("The data file %1 %2")
                              .arg(QDir::toNativeSeparators(QDir(want).filePath(QLatin1String(Database::DataFile))),
                                   problem),
                          Buttons::Ok, Icon::Stop, Button::Ok, QStringLiteral("Quorvella Error"));
        const QString dir = s.ui().getDir(s.programFolder, QStringLiteral("Path to Quorvella data"));
        // This relies on stopProgram not returning; otherwise the next line would store an empty
        // folder.
        if (dir.trimmed().isEmpty()) stopProgram(s);
        useDataFolder(s, dir);
    }
}

// "was not found": OK chooses the data folder (a cancelled choice asks again),
// Cancel ends the program.
void askForDataFolder(Session& s, const QString& file) {
    Ui& ui = s.ui();
    const QString text = QStringLiteral("The table \"%1\" was not found\nPlease set the data path...(default is DATA)")
                             .arg(file.trimmed().toUpper());
    if (ui.messageBox(text, Buttons::OkCancel, Icon::Stop, Button::Ok, QStringLiteral("Quorvella")) == Button::Ok) {
        const QString dir = ui.getDir(s.programFolder, QStringLiteral("Path to Quorvella data"));
        if (!dir.trimmed().isEmpty()) useDataFolder(s, dir);
        return;
    }
    ui.messageBox(QStringLiteral("Please make all tables available before accessing Quorvella again"), Buttons::Ok,
                  Icon::Information, Button::Ok, QStringLiteral("Quorvella"));
    endProgram(s);
}

// The table lives in SQLite's temporary database, so each connection has its own. closeEverything
// drops it, and the next opening makes it again with one row of zeros.
void makeTotalsCursor(Session& s) {
    Database& db = s.db();
    TableDef def;
    def.name = QStringLiteral("t_vals");
    def.fields = {{QStringLiteral("net"), 'N', 9, 2}, {QStringLiteral("vat"), 'N', 8, 2},
                  {QStringLiteral("gross"), 'N', 9, 2}};
    db.createTable(Role::Temp, def, true);
    WriteTransaction tx(db);
    db.exec(QStringLiteral("INSERT INTO temp.t_vals (net, vat, gross) VALUES (0, 0, 0)"));
    tx.commit();
    s.openAlias(def.name);
}

void relate(Session& s, const QString& parent, const QString& lines, const QStringList& key,
            const QString& staff) {
    // An alias can be absent because its opening step failed. Each relation is made only when both
    // its ends are open, so one missing table does not cost the other relation.
    if (!s.hasAlias(parent)) return;
    Alias& p = s.alias(parent);
    if (s.hasAlias(lines)) p.setRelation(s.alias(lines), key, true);
    if (s.hasAlias(staff)) p.setRelation(s.alias(staff), {QStringLiteral("emp_code")});
}

void loadVocabulary(Session& s) {
    Database& db = s.db();
    const QString name = QStringLiteral("vocab");
    // a table with another number of rows than the defaults is made afresh
    if (!db.hasData() || !db.tableExists(Role::Data, name) || s.openAlias(name).count() != vocabDefaults().size()) {
        // The count test may have left the old table open, and its alias must be closed before
        // Crea_Voc makes the table afresh.
        if (s.hasAlias(name)) s.closeAlias(name);
        Crea_Voc(s);
        s.openAlias(name);
    }
    Alias& v = s.alias(name);
    s.vocab.clear();
    // The words are found later by their place in this list, so rows are taken in the alias's
    // order and kept at the field's full width.
    for (v.goTop(); !v.eof(); v.skip()) s.vocab << v.padded(QStringLiteral("voc_curr"));
    v.goTop();
}

void reindexFailed(Session& s) {
    s.ui().messageBox(QStringLiteral("An error has occurred during the reindexing procedure\n"
                                     "Please ensure all users are logged out of Quorvella\n"
                                     "and then try again.  If the problem persists, please\n"
                                     "contact Quorvella technical support."),
                      Buttons::Ok, Icon::Stop, Button::Ok, QStringLiteral("Quorvella"));
    endProgram(s);
}

} // namespace

// "data" and "data/" both give "data/". A blank name gives "/", so a caller for whom blank means
// no choice must test before calling.
QString withSeparator(const QString& folder) {
    QString f = folder.trimmed();
    if (!f.endsWith(QLatin1Char('/'))) f += QLatin1Char('/');
    return f;
}

// The first non-blank of temp, TMPDIR and Qt's own temporary path is taken. readConfig may replace
// it later.
QString initialTempdir() {
    QString t = qEnvironmentVariable("temp").trimmed();
    if (t.isEmpty()) t = qEnvironmentVariable("TMPDIR").trimmed();
    if (t.isEmpty()) t = QDir::tempPath();
    return withSeparator(t);
}

// With the program folder /srv/qv, "data/" becomes /srv/qv/data, while a name that is already
// absolute keeps its own root. The result has no trailing separator.
QString absoluteFolder(const Session& s, const QString& folder) {
    const QDir base(s.programFolder.isEmpty() ? QDir::currentPath() : s.programFolder);
    return QDir::cleanPath(base.absoluteFilePath(folder.trimmed()));
}

const QList<OpenEntry>& openingOrder() {
    // The sequence matters. opendata handles the first two entries itself, and expn_sec, time_sec
    // and both employee aliases must come before expn_pri and time_pri, whose relations use them.
    // employee is opened under two aliases so that the expense and timesheet relations each have
    // their own position in it.
    static const QList<OpenEntry> order = [] {
        QList<OpenEntry> o;
        const char* files[][2] = {
            {"logfile", "logfile"},   {"vocab", "vocab"},       {"uplifts", "uplifts"},
            {"vat_rate", "vat_rate"}, {"charge", "charge"},     {"months", "months"},
            {"client", "client"},     {"project", "project"},   {"proj_sec", "proj_sec"},
            {"activity", "activity"}, {"job", "job"},           {"employee", "employee1"},
            {"employee", "employee"}, {"departmt", "department"}, {"time_sec", "time_sec"},
            {"expn_sec", "expn_sec"}, {"actstaff", "actstaff"}, {"skills", "skills"},
            {"emp_rate", "emp_rate"}, {"quals", "quals"},       {"expn_pri", "expn_pri"},
            {"time_pri", "time_pri"}, {"self_add", "self_add"}, {"stages", "stages"},
        };
        for (const auto& f : files) o.push_back({QString::fromLatin1(f[0]), QString::fromLatin1(f[1])});
        return o;
    }();
    return order;
}

// The result is not success: true means the table's index is missing and was required. The loop
// does not end until the table is found, or until the user gives up and the program ends. When the
// index is missing the alias stays open without an order, and a table outside the catalogue, such
// as logfile, returns false at once.
bool OpenFile(Session& s, const QString& file, const QString& alias, bool indexRequired) {
    Database& db = s.db();
    const QString name = alias.trimmed().isEmpty() ? file.trimmed() : alias.trimmed();
    for (;;) {
        attachDataFolder(s);
        if (db.hasData() && db.tableExists(Role::Data, file.trimmed())) break;
        askForDataFolder(s, file);
    }
    Alias& a = s.openAlias(name, file.trimmed());
    const CatalogEntry* e = catalogEntry(file.trimmed());
    if (!e) return false;
    if (db.indexMissing(Role::Data, e->index)) return indexRequired;
    a.setOrder(1);
    a.goTop();
    return false;
}

ErrorHandler Open_Error(Session& s) {
    // A missing file asks for another folder and repeats the step; other errors skip to the next
    // step. The handler holds the session by reference, so it must not outlive it.
    return [&s](const ErrorInfo& e) {
        if (e.number != err::FileDoesNotExist) return Resolution::Next;
        const QString dir = s.ui().getDir(s.programFolder, QStringLiteral("Path to Quorvella data"));
        if (dir.trimmed().isEmpty()) stopProgram(s);
        // The failing step may be the opening of config itself, and useDataFolder can store the
        // folder only when that alias is open.
        if (!s.hasAlias(QStringLiteral("config"))) openConfig(s);
        useDataFolder(s, dir);
        return Resolution::Repeat;
    };
}

// Makes the first two rows, by code, the classes C and N, and leaves further rows alone. An empty
// table gets both appended; a table with one row has it turned into C and gets N appended.
void rewriteCharges(Session& s) {
    Database& db = s.db();
    Alias& charge = s.alias(QStringLiteral("charge"));
    const QVariantMap classes[2] = {
        {{QStringLiteral("code"), QStringLiteral("C")}, {QStringLiteral("desc"), QStringLiteral("Chargeable")}},
        {{QStringLiteral("code"), QStringLiteral("N")}, {QStringLiteral("desc"), QStringLiteral("Non-chargeable")}},
    };
    // read inside the write: two sessions opening an empty table add the rows once
    WriteTransaction tx(db);
    // Both record numbers are read before anything is written, because replace changes code, the
    // very field they are sorted by.
    QList<qint64> first;
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT _recno FROM %1 ORDER BY code, _recno LIMIT 2").arg(db.qualified(charge.table())));
    while (q.next()) first << q.value(0).toLongLong();
    q.finish();
    for (int i = 0; i < 2; ++i) {
        if (i < first.size() && charge.go(first.at(i)))
            charge.replace(classes[i]);
        else
            charge.append(classes[i]);
    }
    tx.commit();
    charge.goTop();
}

// Looks for ADMIN whatever its case or surrounding blanks, and adds it only if a second look
// inside the transaction still finds none. It ends with the employee alias on that row.
void ensureAdmin(Session& s) {
    Database& db = s.db();
    Alias& employee = s.alias(QStringLiteral("employee"));
    const QString table = db.qualified(employee.table());
    auto findAdmin = [&] {
        return db.scalar(QStringLiteral("SELECT _recno FROM %1 WHERE UPPER(TRIM(emp_code)) = ? "
                                        "ORDER BY emp_code, _recno LIMIT 1")
                             .arg(table),
                         {QStringLiteral("ADMIN")});
    };
    QVariant recno = findAdmin();
    if (!recno.isValid()) {
        // hashed before the transaction: the hash is slow on purpose
        const QString password = initialAdminPassword(s.programFolder);
        WriteTransaction tx(db);
        recno = findAdmin();   // another session may have added it meanwhile
        if (!recno.isValid())
            recno = employee.append({{QStringLiteral("emp_code"), QStringLiteral("ADMIN")},
                                     {QStringLiteral("view_all"), true},
                                     {QStringLiteral("post_them"), true},
                                     {QStringLiteral("emp_admin"), true},
                                     {QStringLiteral("password"), password}});
        tx.commit();
    }
    employee.go(recno.toLongLong());
}

// Closes what is open, then opens config, logfile, vocab and the other tables in openingOrder.
// mayReindex is the brake on recursion: the opening inside a reindex passes false, so an index
// still missing then ends the program instead of starting another reindex.
void opendata(Session& s, bool mayReindex) {
    // 1. Open_Error is in force for the whole opening; the guard restores the handler before.
    s.filesopen = true;
    // Set before the settings are read, since a configured folder must win over the environment's.
    s.tempdir = initialTempdir();
    HandlerGuard guard(s.errors(), Open_Error(s));
    Database& db = s.db();

    closeEverything(s);

    // 4. The configuration
    bool haveConfig = false;
    // The flag is set inside the step, so a step that fails leaves it false and counts as no
    // configuration.
    step(s, QStringLiteral("config"), [&] { haveConfig = openConfig(s); });
    if (!haveConfig) {
        s.filesopen = false;
        s.ui().messageBox(QStringLiteral("The file CONFIG.DBF was not located\nPlease make this file available"),
                          Buttons::Ok, Icon::Stop, Button::Ok, QStringLiteral("Quorvella Error"));
        endProgram(s);
    }
    step(s, QStringLiteral("settings"), [&] { readConfig(s); });
    registerIndexCatalog(db);

    bool indexMissing = false;
    auto open = [&](const OpenEntry& e, bool required) {
        step(s, QStringLiteral("OpenFile ") + e.alias,
             [&] { indexMissing = OpenFile(s, e.file, e.alias, required) || indexMissing; });
    };
    const QList<OpenEntry>& order = openingOrder();
    open(order.at(0), false);   // 5. logfile: its index is not required
    step(s, QStringLiteral("vocab"), [&] { loadVocabulary(s); });
    // Starts at 2 because logfile and vocab, entries 0 and 1, were dealt with above.
    for (int i = 2; i < order.size(); ++i) {
        const OpenEntry& e = order.at(i);
        open(e, true);
        if (e.alias == QLatin1String("charge") && s.hasAlias(e.alias))
            step(s, QStringLiteral("charge rows"), [&] { rewriteCharges(s); });
        if (e.alias == QLatin1String("expn_pri"))
            step(s, QStringLiteral("expense relations"), [&] {
                relate(s, e.alias, QStringLiteral("expn_sec"),
                       {QStringLiteral("emp_code"), QStringLiteral("exp_medate")}, QStringLiteral("employee1"));
            });
        if (e.alias == QLatin1String("time_pri")) {
            step(s, QStringLiteral("timesheet relations"), [&] {
                relate(s, e.alias, QStringLiteral("time_sec"),
                       {QStringLiteral("emp_code"), QStringLiteral("tim_wedate")}, QStringLiteral("employee"));
            });
            step(s, QStringLiteral("t_vals"), [&] { makeTotalsCursor(s); });
        }
    }

    // 10. A missing index: the silent reindex, whose own opening (which does not
    // reindex again) completes this one; after a failed reindex that opening is
    // done too, and the error has been reported.
    if (indexMissing) {
        if (!mayReindex) reindexFailed(s);
        try {
            reindex(s, QStringLiteral("Program"));
        } catch (const ProgramEnded&) {
            // The end of the program must pass on to the callers, whereas an abandoned reindex
            // stops here and the session carries on.
            throw;
        } catch (const AbandonOperation&) {
        }
        return;
    }

    // Reached only when no required index was missing. The alias is tested because a failed step
    // may have left employee closed.
    if (s.hasAlias(QStringLiteral("employee"))) step(s, QStringLiteral("ADMIN"), [&] { ensureAdmin(s); });
    for (const QString& optional : {QStringLiteral("risks"), QStringLiteral("overseas")})
        step(s, optional, [&] {
            // These tables may be absent, so they are tested directly and not sent through
            // OpenFile, which would ask the user for a folder.
            if (db.hasData() && db.tableExists(Role::Data, optional)) s.openAlias(optional);
        });
    // open screens put their own rows back before anything can be typed
    s.notifyReopened();
}

} // namespace qv
