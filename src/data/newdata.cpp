/*
 * Makes an empty database: checks the folder and the users, creates each dictionary table, builds
 * the indexes and reopens the configured data. Nothing is closed or written until the checks have
 * passed. From then on the session's aliases are closed, so each later way out goes through
 * opendata first. The new folder is attached by the first table's creation, and the indexing works
 * on that attachment.
 */
#include "data/newdata.h"

#include "data/dictionary.h"
#include "data/indexcatalog.h"
#include "data/loggedon.h"
#include "data/opendata.h"
#include "data/probefile.h"
#include "data/reindex.h"
#include "platform/session.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace qv {

namespace {

const QString Module = QStringLiteral("newdata");

// Whether a folder's database holds a table, read without joining that folder.
bool folderHoldsTable(const QString& folder, const QString& table) {
    // The file test comes first, so the probe runs only on a data file that exists.
    return Database::dataFileExists(folder) &&
           probeHasRow(QDir(folder).filePath(QLatin1String(Database::DataFile)),
                       QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"),
                       {table});
}

} // namespace

void Re_build(Database& db, const Dictionary& dict, const QString& folder, const QString& table) {
    // Cleaned paths make "data/" and "data" the same folder. The first table attaches it, and
    // later tables find it attached and skip this.
    if (!db.hasData() || QDir::cleanPath(db.dataFolder()) != QDir::cleanPath(folder)) db.attachData(folder, true);
    db.createTable(Role::Data, dict.tableDef(table.trimmed().toUpper()), true);
}

QStringList newDatabaseTables(const Dictionary& dict) {
    QStringList tables;
    // CONFIG is left out because the opening reads it from the program folder. Names are put in
    // upper case before the sort, so their case in the dictionary does not affect the order.
    for (const QString& t : dict.tables())
        if (t.compare(QLatin1String("CONFIG"), Qt::CaseInsensitive) != 0) tables << t.toUpper();
    std::sort(tables.begin(), tables.end());
    return tables;
}

void indexDataFolder(Database& db) {
    for (const CatalogEntry& e : indexCatalog()) {
        if (e.role != Role::Data) continue;
        if (!db.tableExists(Role::Data, e.index.table)) {
            if (e.optional) continue;
            throw StoreError(err::FileDoesNotExist,
                             QStringLiteral("File \"%1\" does not exist").arg(e.index.table.toUpper()));
        }
        db.buildIndex(Role::Data, e.index);
    }
}

bool newdata(Session& s) {
    Ui& ui = s.ui();
    Database& db = s.db();

    // 1-2. The folder
    const QString folder = withSeparator(s.cNewPath);
    const QString path = absoluteFolder(s, folder);
    // The raw field is tested for blanks, not the folder made from it: withSeparator turns blanks
    // into "/", which is an existing directory.
    if (s.cNewPath.trimmed().isEmpty() || !QFileInfo(path).isDir()) {
        ui.messageBox(QStringLiteral("Your chosen path is invalid.  Please re-enter"), Buttons::Ok, Icon::Stop,
                      Button::Ok, QStringLiteral("Quorvella Error"));
        return false;
    }
    // 3. An earlier database there
    if (folderHoldsTable(path, QStringLiteral("time_pri")) &&
        ui.messageBox(QStringLiteral("This path already contains Quorvella data\n"
                                     "Do you want to overwrite existing files?"),
                      Buttons::YesNo, Icon::Question, Button::No, QStringLiteral("Quorvella")) != Button::Yes)
        return false;
    // 4. Nobody else may be logged on
    const int users = loggedOnUsers(s);
    // The count includes this session, so 1 means nobody else; a count of 3 is reported as 2 other
    // users.
    if (users > 1) {
        ui.messageBox(QStringLiteral("%1 other users are logged onto the system at present.\n"
                                     "Please ask them to close Quorvella before continuing with this procedure.")
                          .arg(users - 1),
                      Buttons::Ok, Icon::Stop, Button::Ok, QStringLiteral("Quorvella Import Warning"));
        return false;
    }

    // Failures are noted and the run goes on; a missing table surfaces at the indexing.
    QStringList failed;
    HandlerGuard guard(s.errors(), [&failed](const ErrorInfo& e) {
        failed << e.step;
        return Resolution::Next;
    });
    // 5-6. The dictionary
    s.closeAllAliases();
    if (!db.tableExists(Role::Program, QStringLiteral("hw6_dict"))) {
        ui.messageBox(QStringLiteral("The data dictionary could not be located"), Buttons::Ok, Icon::Stop, Button::Ok,
                      QStringLiteral("Quorvella Error"));
        // The aliases were closed just above, so the normal data must be opened again before
        // returning.
        opendata(s);
        return false;
    }
    const Dictionary dict = Dictionary::fromTable(db);
    registerIndexCatalog(db);

    // 8. The tables
    for (const QString& table : newDatabaseTables(dict)) {
        ui.waitWindow(QStringLiteral("Creating ") + table);
        // Each table runs as its own step, so one failure is noted under the table's name and the
        // loop goes on.
        s.errors().run(table, [&] { Re_build(db, dict, path, table); }, Module);
    }
    // 9. Their tags
    bool indexed = false;
    ErrorInfo indexError;
    {
        // While this inner guard lives it takes the errors instead of the outer one, keeping the
        // whole ErrorInfo for the report and not just the step name.
        HandlerGuard own(s.errors(), [&indexError](const ErrorInfo& e) {
            indexError = e;
            return Resolution::Next;
        });
        indexed = s.errors().run(QStringLiteral("reindex"), [&] { indexDataFolder(db); }, Module);
    }
    if (!indexed) {
        indexError.line = 9;
        ui.clearWait();
        reportUnexpectedError(s, indexError, indexError.module.toUpper());
        // progdir and the configuration are still unchanged here, so this reopens the earlier data
        // before the operation is abandoned.
        opendata(s);
        throw AbandonOperation();
    }
    // 7. Only a complete database becomes the configured one.
    if (s.bUseAsDefault && failed.isEmpty()) {
        Alias& cfg = s.openAlias(QStringLiteral("config"));
        cfg.goTop();
        // The folder is stored as entered, not as the absolute path, so a relative one stays
        // relative to the program folder.
        if (!cfg.eof()) cfg.replace(QStringLiteral("cfg_data"), folder);
        s.progdir = folder;
    }
    // 10-11
    ui.clearWait();
    // opendata takes its folder from the configuration: the new one if it was just stored,
    // otherwise the one in use before.
    opendata(s);
    ui.messageBox(QStringLiteral("The database creation is complete"), Buttons::Ok, Icon::Information, Button::Ok,
                  QStringLiteral("Quorvella"));
    return true;
}

} // namespace qv
