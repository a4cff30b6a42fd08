#pragma once
// A complete empty database in a folder of the user's choice, made from the
// program folder's data dictionary.
#include <QString>
#include <QStringList>

namespace qv {

class Database;
class Dictionary;
class Session;

// Creates one table empty in the data folder from its dictionary rows, over any
// table of that name there. The folder is attached (and made) when it is not the
// attached one.
void Re_build(Database& db, const Dictionary& dict, const QString& folder, const QString& table);

// The tables of a new database: every table of the dictionary but CONFIG, by name.
QStringList newDatabaseTables(const Dictionary& dict);

// Builds the catalogue's tags of every table of the attached data folder. Throws
// StoreError 1 for a catalogue table that is missing (the optional ones aside).
void indexDataFolder(Database& db);

// Makes the database in cNewPath; with bUseAsDefault it becomes the configured
// one. True when it was created; false when it stopped before creating anything.
bool newdata(Session& s);

} // namespace qv
