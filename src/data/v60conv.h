#pragma once
// Conversion of an older database: every table rebuilt in the dictionary's layout with
// its old rows carried over, then the values the older release did not keep filled in.
#include <QString>
#include <functional>

namespace qv {

class Database;
class Dictionary;
class Session;
enum class Role;

// The table's DBF file in a folder, found whatever the case of its name; empty when none.
QString findTableFile(const QString& folder, const QString& table);

// Rebuilds one table of a folder's database from its dictionary rows in one
// transaction: the rows of its source (the table's DBF file in sourceFolder, else the
// TEMP table sourceTemp when given, else the store's own table) carried over by field
// name in stored order, deleted rows left out, new fields empty; its tags built with
// it. A value that does not fit its new field fails the table, which stays as it was.
// A DBF source, once carried, moves with its memo and index files into "converted".
void rebuildTable(Database& db, const Dictionary& dict, Role role, const QString& sourceFolder,
                  const QString& table, const QString& sourceTemp = {});

// The run of Utilities > Convert Database. configure opens the configuration form at
// its second page and returns when it closes. The run always ends the session.
[[noreturn]] void v60conv(Session& s, const std::function<void()>& configure);

} // namespace qv
