// The format entries shared by the export and import wizards.
#include "exchange/formats.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {
using namespace qv::exchange;
using convert::Format;

TEST(ExchangeFormats, ListsInWizardOrder) {
    // The two lists share their first six entries and differ at the end: Vandry is offered for
    // export only, and the MPX entry has another text on each side.
    EXPECT_EQ(texts(exportFormats()),
              (QStringList{"DBF - Current Layout", "DBF - Older Layout", "Microsoft Excel 5.0", "Lotus 1-2-3",
                           "Text - Comma Delimited", "Text - Fixed Length", "MS Project MPX Format",
                           "Vandry Document Management"}));
    EXPECT_EQ(texts(importFormats()),
              (QStringList{"DBF - Current Layout", "DBF - Older Layout", "Microsoft Excel 5.0", "Lotus 1-2-3",
                           "Text - Comma Delimited", "Text - Fixed Length", "MPX 4.0 Microsoft Project"}));
    // Every import text fits the import definition's format field.
    for (const FormatEntry& e : importFormats()) EXPECT_LE(e.text.size(), 25) << e.text.toStdString();
}

// The lookup ignores case and surrounding blanks, and both MPX texts lead to the same kind. A text
// that matches no entry, the empty one included, does not fail: it gives fixed-length text with
// the extension TXT.
TEST(ExchangeFormats, TextNamesItsEntryAndAnyOtherIsFixedLength) {
    struct Case {
        const char* text;
        FormatKind kind;
        Format file;
        const char* ext;
    } cases[] = {
        {"DBF - Current Layout", FormatKind::File, Format::DbfCurrent, "DBF"},
        {"  dbf - older layout ", FormatKind::File, Format::DbfOlder, "DBF"},
        {"Microsoft Excel 5.0", FormatKind::File, Format::Excel, "XLS"},
        {"Lotus 1-2-3", FormatKind::File, Format::Lotus, "WRK"},
        {"Text - Comma Delimited", FormatKind::File, Format::Delimited, "TXT"},
        {"Text - Fixed Length", FormatKind::File, Format::Fixed, "TXT"},
        {"MS Project MPX Format", FormatKind::Mpx, Format::Fixed, "TXT"},
        {"MPX 4.0 Microsoft Project", FormatKind::Mpx, Format::Fixed, "TXT"},
        {"Vandry Document Management", FormatKind::Vandry, Format::Fixed, "TXT"},
        {"Quattro Pro", FormatKind::File, Format::Fixed, "TXT"},
        {"", FormatKind::File, Format::Fixed, "TXT"},
    };
    for (const Case& c : cases) {
        const FormatEntry e = formatOf(c.text);
        EXPECT_EQ(e.kind, c.kind) << c.text;
        // The file format is compared for File entries only; in the Mpx and Vandry rows, Fixed
        // just fills the column. The extension is checked in every row.
        if (e.kind == FormatKind::File) {
            EXPECT_EQ(e.file, c.file) << c.text;
        }
        EXPECT_EQ(fileExtension(c.text), c.ext) << c.text;
    }
}

} // namespace
} // namespace qv::test
