#pragma once
// The readers and writers of each format, made through openReader/createWriter.
#include "platform/convert/tablefile.h"

namespace qv::convert::detail {

std::unique_ptr<TableReader> openDbf(const QString& path);
std::unique_ptr<TableWriter> createDbf(const QString& path, const QList<FieldDef>& fields, bool current);
std::unique_ptr<TableReader> openText(const QString& path, const ReadOptions& o, bool delimited);
std::unique_ptr<TableWriter> createText(const QString& path, const QList<FieldDef>& fields, bool delimited);

std::unique_ptr<TableReader> openExcel(const QString& path, const ReadOptions& o);
std::unique_ptr<TableWriter> createExcel(const QString& path, const QList<FieldDef>& fields);
std::unique_ptr<TableReader> openLotus(const QString& path, const ReadOptions& o);
std::unique_ptr<TableWriter> createLotus(const QString& path, const QList<FieldDef>& fields);

// Fails with 1 when the file is not there.
void requireFile(const QString& path);

} // namespace qv::convert::detail
