/*
 * Builds a complete program folder in one pass. A single Dictionary object drives the work: its
 * rows are stored in program.db, and it gives the shape of the configuration, the report catalogue
 * and the data tables. The program tables come first, then the backup of that database, the
 * delivered files and the data folder, which is indexed once its tables have been made. A step
 * that throws stops the ones after it.
 */
#include "data/programfolder.h"

#include "data/dictionary.h"
#include "data/indexcatalog.h"
#include "data/newdata.h"
#include "data/stdreports.h"
#include "platform/store/database.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerProgramResource() { Q_INIT_RESOURCE(program); }

namespace qv {

namespace {

const QString Delivered = QStringLiteral(":/program");

void writeDictionary(Database& db, const Dictionary& dict) {
    db.createTable(Role::Program, Dictionary::dictTableDef(), true);
    WriteTransaction tx(db, Role::Program);
    // The type is a single character, wrapped in a QString so that it is bound as text and not as
    // a number.
    for (const DictRow& r : dict.rows())
        db.exec(QStringLiteral("INSERT INTO main.hw6_dict (table_name, field_name, field_type, field_len, field_dec, "
                               "field_desc, sequence) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                {r.table_name, r.field_name, QString(QChar::fromLatin1(r.field_type)), r.field_len, r.field_dec,
                 r.field_desc, r.sequence});
    tx.commit();
}

// The configuration as delivered: data folder DATA, weeks ending on Fridays.
void writeConfig(Database& db, const Dictionary& dict) {
    const TableDef def = dict.tableDef(QStringLiteral("CONFIG"));
    db.createTable(Role::Program, def, true);
    const QVariantMap values = {
        {QStringLiteral("cfg_code"), QStringLiteral("DEMO")},
        {QStringLiteral("cfg_name"), QStringLiteral("Demonstration Database")},
        {QStringLiteral("cfg_datt"), QStringLiteral("B")},
        {QStringLiteral("cfg_cent"), true},
        {QStringLiteral("cfg_normal"), 40.0},
        {QStringLiteral("cfg_max"), 60.0},
        {QStringLiteral("cfg_style"), QStringLiteral("Week Ending")},
        {QStringLiteral("cfg_start"), QStringLiteral("Friday")},
        {QStringLiteral("cfg_first"), QDate(2026, 1, 2)},
        {QStringLiteral("look_ahead"), 4},
        {QStringLiteral("cfg_mon"), true},
        {QStringLiteral("cfg_tue"), true},
        {QStringLiteral("cfg_wed"), true},
        {QStringLiteral("cfg_thu"), true},
        {QStringLiteral("cfg_fri"), true},
        {QStringLiteral("cfg_data"), QStringLiteral("DATA")},
        {QStringLiteral("cfg_arch"), QStringLiteral("ARCHIVE")},
        {QStringLiteral("cfg_vandry"), QDir::tempPath()},
        {QStringLiteral("cfg_invs"), 1},
        {QStringLiteral("show_clt"), true},
        {QStringLiteral("show_act"), true},
        {QStringLiteral("show_sub"), true},
    };
    // Names, marks and values grow together in one loop, so the n-th value belongs to the n-th
    // column. The map hands them over in key order, which need not be the table's order because
    // the INSERT names its columns.
    QStringList cols, marks;
    QVariantList params;
    for (auto it = values.begin(); it != values.end(); ++it) {
        // A key that the dictionary does not know stops the work here with the field's name,
        // before a row is written. A field renamed in the dictionary has to be renamed in the list
        // above too.
        const FieldDef* f = def.field(it.key());
        if (!f)
            throw StoreError(err::FieldNotFound,
                             QStringLiteral("The dictionary's CONFIG has no field %1").arg(it.key().toUpper()));
        cols << quoteIdent(f->name.toLower());
        marks << QStringLiteral("?");
        params << f->toStored(it.value());
    }
    WriteTransaction tx(db, Role::Program);
    db.exec(QStringLiteral("INSERT INTO main.config (%1) VALUES (%2)")
                .arg(cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
            params);
    tx.commit();
}

void copyDelivered(const QString& dir) {
    for (const QString& rel : deliveredFiles()) {
        const QString target = QDir(dir).filePath(rel);
        QDir().mkpath(QFileInfo(target).absolutePath());
        // QFile::copy refuses to overwrite, so an older copy has to go first.
        QFile::remove(target);
        if (!QFile::copy(Delivered + QLatin1Char('/') + rel, target))
            throw StoreError(err::FileInUse, QStringLiteral("Cannot write \"%1\"").arg(target));
        // Files copied out of Qt resources arrive read-only. Owner write access is restored so
        // that they can be replaced or edited later.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
}

} // namespace

QStringList deliveredFiles() {
    // Resources linked in from a static library are not registered by themselves; without this
    // call the iterator could find nothing.
    registerProgramResource();
    QStringList files;
    // The prefix ":/program" has 9 characters and the slash after it makes 10, so
    // ":/program/help/a.html" becomes "help/a.html".
    QDirIterator it(Delivered, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next().mid(Delivered.size() + 1);
    // Sorting makes the result independent of the order in which the iterator walks the folders.
    files.sort();
    return files;
}

void makeProgramFolder(const QString& dir) {
    const QString folder = QDir(dir).absolutePath();
    // Tested before anything is written, so an existing program folder is left untouched.
    if (QFileInfo::exists(QDir(folder).filePath(QLatin1String(Database::ProgramFile))))
        throw StoreError(err::FileExists, QStringLiteral("\"%1\" already holds a program folder").arg(folder));
    const Dictionary dict = Dictionary::fromResource();
    Database db;
    db.openProgram(folder, true);
    registerIndexCatalog(db);
    writeDictionary(db, dict);
    writeConfig(db, dict);
    db.createTable(Role::Program, dict.tableDef(QStringLiteral("REPORTS")), true);
    // The standard reports have to be in before the next statement, since VACUUM INTO copies the
    // database as it is at that moment. The copy holds the whole program database, not the
    // catalogue alone, and the statement fails when a reports.bak with content already exists.
    writeStandardReports(db);
    // the catalogue's backup, from which "Rebuild Report File" restores it
    db.exec(QStringLiteral("VACUUM main INTO ?"), {QDir(folder).filePath(QStringLiteral("reports.bak"))});
    copyDelivered(folder);

    const QString data = QDir(folder).filePath(QStringLiteral("DATA"));
    for (const QString& table : newDatabaseTables(dict)) Re_build(db, dict, data, table);
    indexDataFolder(db);
    db.close();
}

} // namespace qv
