/*
 * Builds the format lists of the two wizards and turns a stored format text back into its entry or
 * its file extension. Both lists start with the same converter formats and then add the entries
 * handled outside the converter.
 */
#include "exchange/formats.h"

namespace qv::exchange {

namespace {
using convert::Format;

const QList<FormatEntry>& fileEntries() {
    static const QList<FormatEntry> e{
        {kDbfCurrent, FormatKind::File, Format::DbfCurrent},
        {kDbfOlder, FormatKind::File, Format::DbfOlder},
        {kExcel, FormatKind::File, Format::Excel},
        {kLotus, FormatKind::File, Format::Lotus},
        {kDelimited, FormatKind::File, Format::Delimited},
        {kFixed, FormatKind::File, Format::Fixed},
    };
    return e;
}
} // namespace

const QList<FormatEntry>& exportFormats() {
    static const QList<FormatEntry> e = [] {
        QList<FormatEntry> l = fileEntries();
        l << FormatEntry{kMpxExport, FormatKind::Mpx} << FormatEntry{kVandry, FormatKind::Vandry};
        return l;
    }();
    return e;
}

const QList<FormatEntry>& importFormats() {
    static const QList<FormatEntry> e = [] {
        QList<FormatEntry> l = fileEntries();
        l << FormatEntry{kMpxImport, FormatKind::Mpx};
        return l;
    }();
    return e;
}

QStringList texts(const QList<FormatEntry>& entries) {
    QStringList l;
    for (const FormatEntry& e : entries) l << e.text;
    return l;
}

// The export list is searched first, but the file entries are equal in both lists, so the order
// does not change the result. For example " lotus 1-2-3 " finds the Lotus entry, and an empty text
// ends at fixed length.
FormatEntry formatOf(const QString& text) {
    const QString t = text.trimmed();
    for (const auto* list : {&exportFormats(), &importFormats()})
        for (const FormatEntry& e : *list)
            if (e.text.compare(t, Qt::CaseInsensitive) == 0) return e;
    return {kFixed, FormatKind::File, Format::Fixed};
}

// Only the DBF, Excel and Lotus formats have an extension of their own; MPX, Vandry and both text
// formats give TXT.
QString fileExtension(const QString& text) {
    const FormatEntry e = formatOf(text);
    if (e.kind != FormatKind::File) return QStringLiteral("TXT");
    switch (e.file) {
    case Format::DbfCurrent:
    case Format::DbfOlder: return QStringLiteral("DBF");
    case Format::Excel: return QStringLiteral("XLS");
    case Format::Lotus: return QStringLiteral("WRK");
    default: return QStringLiteral("TXT");
    }
}

} // namespace qv::exchange
