#pragma once
// Table files and the store: the rows of a query written to a file, and a file's rows
// appended to a table.
#include "platform/convert/tablefile.h"
#include "platform/store/database.h"

namespace qv::convert {

struct WriteResult {
    qint64 rows = 0;
    int unmappable = 0;   // characters written as '?'
};

// Writes the rows of a query whose columns are, in order, the given fields (stored
// values, as the table holds them). The file appears whole under its name or not at all.
WriteResult writeQuery(Database& db, const QList<FieldDef>& fields, const QString& sql, const QVariantList& params,
                       Format format, const QString& path);
// Every row of a table in stored order, all its fields.
WriteResult writeTable(Database& db, const QString& table, Format format, const QString& path);

// Appends a file's rows to a table in one transaction (a TEMP table locks no shared
// file). A table file's fields are matched to the table's by name, case aside; text,
// workbooks and worksheets fill options.fields in order (the table's own fields when
// none are given), each value taken by the type rules. Returns the rows appended.
// A failure (StoreError 1 or 15 naming the file, row and field) leaves the table as it was.
qint64 appendFile(Database& db, const QString& table, Format format, const QString& path,
                  const ReadOptions& options = {});

} // namespace qv::convert
