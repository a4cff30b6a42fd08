#pragma once
// The index catalogue: every indexed table with its tags in their fixed order, in the
// order the reindex processes them. The one place index tags are defined.
#include "platform/store/database.h"
#include "platform/store/indexdef.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace qv {

struct CatalogEntry {
    TableIndex index;          // index.table is the table's file name (departmt, not department)
    QString blankKey;          // rows whose field is blank are dropped before compaction; empty = none
    bool compacted = true;     // false: indexed only
    bool optional = false;     // indexed only when the table exists
    Role role = Role::Data;    // the folder whose database holds the table
};

// The catalogue, in processing order.
const QList<CatalogEntry>& indexCatalog();
// The entry of a table (file name, case-insensitive); null when the table is not indexed.
const CatalogEntry* catalogEntry(const QString& table);
// Tables that are never indexed nor compacted.
QStringList neverIndexedTables();
// Registers every catalogue index with the store, so aliases resolve orders by tag.
// A table kept in the program folder is always found there (the data folder may hold
// an unused table of the same name).
inline void registerIndexCatalog(Database& db) {
    for (const CatalogEntry& e : indexCatalog()) {
        db.registerIndex(e.index);
        if (e.role == Role::Program) db.setHome(e.index.table, Role::Program);
    }
}

} // namespace qv
