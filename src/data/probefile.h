#pragma once
// A look into a database file through a read-only connection of its own, so that
// probing never joins, makes or changes the file.
#include <QString>
#include <QVariantList>

namespace qv {

// True when the file opens and the query (with bound parameters) gives a row.
bool probeHasRow(const QString& file, const QString& sql, const QVariantList& params = {});

} // namespace qv
