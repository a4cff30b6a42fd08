#pragma once
// A read-only TEMP table of the session whose rows are held in memory by the program
// and read through SQL like any other table (an SQLite virtual table): a result too
// big to be worth writing row by row is served straight from the structure that
// computed it. The table answers PRAGMA table_info, aliases, filters, counts, sorts
// and record numbers; every write to it fails.
#include "platform/store/tabledef.h"

#include <QByteArrayView>
#include <QStringList>
#include <memory>

namespace qv {

class Database;

// Where a row's value goes: exactly one call per cell.
class CellSink {
public:
    virtual ~CellSink() = default;
    virtual void text(QByteArrayView utf8) = 0;   // C, D, T and M fields
    virtual void integer(qint64 v) = 0;           // N fields without decimals, L fields
    virtual void real(double v) = 0;              // N fields with decimals
};

class MemoryTable {
public:
    virtual ~MemoryTable() = default;
    virtual qint64 rowCount() const = 0;
    // The value of field (its place in the definition) of row (from 0, in stored order).
    virtual void cell(qint64 row, int field, CellSink& out) const = 0;
};

// Makes TEMP table def.name (dropping one of that name first) over rows. _recno is the
// row's place in stored order, from 1. The rows must be stored in the ascending order
// of orderFields (text fields, compared byte by byte), which the table then uses to
// answer ORDER BY and to start a scan at a key without reading the rows before it.
// The rows are freed when the table is dropped or replaced, or the connection closes.
void createMemoryTable(Database& db, const TableDef& def, const QStringList& orderFields,
                       std::shared_ptr<const MemoryTable> rows);

} // namespace qv
