#pragma once
// The format entries of the export and import wizards: their display texts, in list
// order, and the file each one reads or writes. The import definitions store the text.
#include "platform/convert/tablefile.h"

#include <QList>
#include <QString>
#include <optional>

namespace qv::exchange {

enum class FormatKind {
    File,     // one converter file per table
    Mpx,      // handed over to the MPX exchange
    Vandry,   // the hours table of the document-management system
};

struct FormatEntry {
    QString text;
    FormatKind kind = FormatKind::File;
    convert::Format file = convert::Format::Fixed;   // for FormatKind::File
};

inline const QString kDbfCurrent = QStringLiteral("DBF - Current Layout");
inline const QString kDbfOlder = QStringLiteral("DBF - Older Layout");
inline const QString kExcel = QStringLiteral("Microsoft Excel 5.0");
inline const QString kLotus = QStringLiteral("Lotus 1-2-3");
inline const QString kDelimited = QStringLiteral("Text - Comma Delimited");
inline const QString kFixed = QStringLiteral("Text - Fixed Length");
inline const QString kMpxExport = QStringLiteral("MS Project MPX Format");
inline const QString kMpxImport = QStringLiteral("MPX 4.0 Microsoft Project");
inline const QString kVandry = QStringLiteral("Vandry Document Management");

// The export wizard's eight entries (1 to 8).
const QList<FormatEntry>& exportFormats();
// The import wizard's seven entries (1 to 7).
const QList<FormatEntry>& importFormats();
QStringList texts(const QList<FormatEntry>& entries);

// The entry a stored or typed text names, trimmed and case aside; any other text
// reads or writes fixed-length text, as the "Text - Fixed Length" entry.
FormatEntry formatOf(const QString& text);

// The extension a file of this format is looked for by ("DBF", "XLS", "WRK", "TXT").
QString fileExtension(const QString& text);

} // namespace qv::exchange
