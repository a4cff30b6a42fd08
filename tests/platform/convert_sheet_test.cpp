// Workbooks and worksheets: round trips, the header row, limits, files of other
// programs, and damaged files.
#include "platform/convert/tablefile.h"
#include "convert_fixture.h"
#include "support/tempfolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTimeZone>
#include <cstring>
#include <gtest/gtest.h>

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

using namespace qv;
using namespace qv::convert;
using namespace qv::test;

namespace {

// Other code relies on these positions: sheetRows gives its values in this order, and
// RoundTripEveryType clears index 7, the 'G' field. A field added or moved here has to be followed
// in both places.
QList<FieldDef> sheetFields() {
    return {{"name", 'C', 255, 0}, {"amt", 'N', 9, 2}, {"qty", 'N', 6, 0}, {"when", 'D', 8, 0},
            {"ok", 'L', 1, 0},     {"stamp", 'T', 19, 0}, {"notes", 'M', 0, 0}, {"pic", 'G', 0, 0}};
}

// The prefix "£ é " is four characters, so the first name comes out labelLength long: 255 gives
// 251 x's, 240 gives 236. A length below 4 would leave the bare prefix. The value -40000 fills the
// six places of qty and lies below the range of a signed 16-bit integer, so a two-byte integer
// cell cannot hold it. The third row has empty values apart from its memo.
QList<Row> sheetRows(int labelLength) {
    return {
        {QString("£ é ") + QString(labelLength - 4, 'x'), -1234.56, qint64(-40000), QDate(1900, 3, 1), true,
         QDateTime(QDate(2026, 3, 6), QTime(10, 30, 5), QTimeZone::utc()), QString("memo £"), QByteArray("p")},
        {QString("Zoë"), 0.01, qint64(7), QDate(2099, 12, 31), false, QDateTime(), QString(), QByteArray()},
        {QString(), 0.0, qint64(0), QDate(), false, QDateTime(), QString("x"), QByteArray()},
    };
}

} // namespace

// Each format gets the longest label it can hold, 255 characters in a workbook and 240 in a
// worksheet. LimitsAreRefusedNeverCut tests one character more. The rows are read back into the
// same field list and compared value by value, so a change of type shows as well as a change of
// content.
TEST(Sheets, RoundTripEveryType) {
    test::TempFolder dir;
    for (auto [f, longest] : {std::pair{Format::Excel, 255}, std::pair{Format::Lotus, 240}}) {
        SCOPED_TRACE(int(f));
        const QString p = dir.file("t." + extension(f));
        writeAll(f, p, sheetFields(), sheetRows(longest));
        const QList<Row> back = readAll(f, p, sheetFields());
        // An assertion, since the loop below reads rows 0 to 2 by index.
        ASSERT_EQ(back.size(), 3);
        for (int i = 0; i < 3; ++i) {
            Row want = sheetRows(longest).at(i);
            // Neither format carries pictures: the 'G' field comes back empty, so the "p" of the
            // first row must go from the expected values too.
            want[7] = QByteArray();
            for (int k = 0; k < want.size(); ++k) EXPECT_EQ(back.at(i).at(k), want.at(k)) << i << " " << k;
        }
    }
}

// One file is read with three field lists. Whether its first row counts as a header is decided by
// comparing that row with the names the caller asks for, so the same bytes give one row or two.
TEST(Sheets, HeaderRowIsSkippedOnlyWhenItNamesTheFields) {
    test::TempFolder dir;
    const QList<FieldDef> fields{{"code", 'C', 10, 0}, {"qty", 'N', 4, 0}};
    for (Format f : {Format::Excel, Format::Lotus}) {
        SCOPED_TRACE(int(f));
        const QString p = dir.file("h." + extension(f));
        writeAll(f, p, fields, {{QString("A"), qint64(1)}});
        EXPECT_EQ(readAll(f, p, fields), QList<Row>({{QString("A"), qint64(1)}}));
        // the same file read into fields of other names: the first row is data
        const QList<FieldDef> other{{"label", 'C', 10, 0}, {"n", 'C', 4, 0}};
        // The names were written in upper case, hence CODE and QTY. Both fields here are text, so
        // the header row can pass as data without a conversion error, and the number 1 is read as
        // "1".
        EXPECT_EQ(readAll(f, p, other), QList<Row>({{QString("CODE"), QString("QTY")}, {QString("A"), QString("1")}}));
        // and "Q T Y" in other case still names qty
        const QList<FieldDef> spaced{{"Code", 'C', 10, 0}, {"q ty", 'N', 4, 0}};
        // Had the header been kept, the text QTY would have had to go into a numeric field. A
        // count of 1 shows that the row was dropped and the data row was kept.
        EXPECT_EQ(readAll(f, p, spaced).size(), 1);
    }
}

// Every case first writes a good file and then tries to replace it. A write within the limit must
// read back in full; one beyond it must raise 1411, name the file and leave the earlier bytes as
// they were.
TEST(Sheets, LimitsAreRefusedNeverCut) {
    test::TempFolder dir;
    const QList<FieldDef> fields{{"code", 'C', 250, 0}};
    // The header takes one row of the limit: 16383 data rows make 16384 in a workbook and pass,
    // while one more is refused. A worksheet does the same at 8191 and 8192. The text in says is a
    // fragment of the expected message and stays empty where the write succeeds.
    struct Case {
        Format f;
        int rows;
        int label;
        bool ok;
        const char* says;
    } cases[] = {
        {Format::Excel, 16383, 1, true, ""},
        {Format::Excel, 16384, 1, false, "holds 16384 rows with the field names; row 16384"},
        {Format::Lotus, 8191, 1, true, ""},
        {Format::Lotus, 8192, 1, false, "holds 8192 rows with the field names; row 8192"},
        {Format::Excel, 1, 256, false, "label holds 255 characters"},
        {Format::Lotus, 1, 241, false, "label holds 240 characters"},
    };
    // Used for the 256-character label only. The 241-character one goes into the field of width
    // 250, where it fits, so the worksheet's limit of 240 is the only thing that can refuse it.
    QList<FieldDef> wide{{"code", 'C', 254, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.says) + " " + std::to_string(c.rows));
        const QString p = dir.file("limit." + extension(c.f));
        writeAll(c.f, p, fields, {{QString("earlier")}});
        // Taken after the good write and before the attempt, so that a refused write can be shown
        // to have changed nothing.
        const QByteArray before = readFile(p);
        QList<Row> rows;
        for (int i = 0; i < c.rows; ++i) rows << Row{QString(c.label, 'y')};
        QString text;
        // errorOf gives 0 when the call raises no error, which is what the branch for accepted
        // cases checks.
        const int n = errorOf([&] { writeAll(c.f, p, c.label > 250 ? wide : fields, rows); }, &text);
        if (c.ok) {
            EXPECT_EQ(n, 0) << text.toStdString();
            EXPECT_EQ(readAll(c.f, p, fields).size(), c.rows);
        } else {
            EXPECT_EQ(n, 1411);
            EXPECT_TRUE(text.contains(c.says) && text.contains("limit.")) << text.toStdString();
            EXPECT_EQ(readFile(p), before);
        }
    }
    QList<FieldDef> many;
    // Numbering starts at 0, so the 257th field is f256. The message names it in upper case as the
    // first one beyond the 256 columns of a sheet.
    for (int i = 0; i < 257; ++i) many << FieldDef{QString("f%1").arg(i), 'N', 3, 0};
    QString text;
    // The refusal comes from createWriter itself, before a row has been handed over.
    EXPECT_EQ(errorOf([&] { createWriter(Format::Excel, dir.file("cols.xls"), many); }, &text), 1411);
    EXPECT_TRUE(text.contains("F256")) << text.toStdString();
    EXPECT_EQ(errorOf([&] { createWriter(Format::Lotus, dir.file("cols.wrk"), many); }), 1411);
}

// A worksheet is a run of records, each with a 16-bit type, a 16-bit length and its data, low byte
// first. Cells give the column before the row: the label N has column 1, row 0. A one-letter label
// is 8 bytes long: format byte, two 16-bit positions, the alignment mark ', the letter and a
// closing zero.
TEST(Sheets, WorksheetRecords) {
    test::TempFolder dir;
    const QString p = dir.file("w.wrk");
    writeAll(Format::Lotus, p, {{"c", 'C', 3, 0}, {"n", 'N', 4, 0}}, {{QString("é"), qint64(5)}});
    const QByteArray want = QByteArray::fromHex(
        "00000200" "0504"                               // BOF 0x0405
        "06000800" "0000" "0000" "0100" "0100"          // RANGE A1..B2
        "0f000800" "71" "0000" "0000" "2743" "00"       // LABEL 'C
        "0f000800" "71" "0100" "0000" "274e" "00"       // LABEL 'N
        "0f000800" "71" "0000" "0100" "27e9" "00"       // LABEL 'é
        "0d000700" "71" "0100" "0100" "0500"            // INTEGER 5
        "01000000");                                    // EOF
    // Compared as hex text so that a failure prints both files in readable form.
    EXPECT_EQ(readFile(p).toHex().toStdString(), want.toHex().toStdString());
}

// The cases are put together from four good records, so each file is wrong in one place and the
// message can be tied to it. The accepted variants after the loop use the same records and show
// that the pieces themselves are readable.
TEST(Sheets, DamagedWorksheetsAreRefused) {
    test::TempFolder dir;
    const QList<FieldDef> fields{{"c", 'C', 3, 0}};
    // This range covers the single cell A1. That is why the label in column 1 of the third case
    // falls outside it.
    const QByteArray bof = QByteArray::fromHex("000002000504"), range = QByteArray::fromHex("060008000000000000000000");
    const QByteArray label = QByteArray::fromHex("0f0008007100000000274100"), eof = QByteArray::fromHex("01000000");
    // In the second case label.left(8) keeps the record header, which promises 8 bytes, but only 4
    // of them follow. In the last one the first two letters stand where the type of the opening
    // record is expected.
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* says;
    } cases[] = {
        {"no EOF", bof + range + label, "last record is missing"},
        {"record past the end", bof + range + label.left(8), "runs past the end"},
        {"cell outside RANGE", bof + range + QByteArray::fromHex("0f0008007101000000274100") + eof, "outside the worksheet's range"},
        {"version 0x0407", QByteArray::fromHex("000002000704") + range + eof, "version 0x0407"},
        {"not a worksheet", QByteArray("hello world"), "first record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(dir.file("bad.wrk"), c.bytes);
        QString text;
        EXPECT_EQ(errorOf([&] { readAll(Format::Lotus, dir.file("bad.wrk"), fields); }, &text), 15);
        EXPECT_TRUE(text.contains(c.says)) << text.toStdString();
    }
    // versions 0x0404 and 0x0406 share the records; an unknown record is skipped by its length
    for (const char* v : {"0404", "0604"}) {   // 0x0404 and 0x0406, little-endian
        // The extra record has type 0x0099 and a length of 3, so the reader must step over exactly
        // aabbcc to find the label behind it.
        writeFile(dir.file("ok.wrk"), QByteArray::fromHex(QByteArray("00000200") + v) + range +
                                          QByteArray::fromHex("99000300aabbcc") + label + eof);
        // The label A does not name the field c, so the first row is taken as data and not dropped
        // as a header.
        EXPECT_EQ(readAll(Format::Lotus, dir.file("ok.wrk"), fields), QList<Row>({{QString("A")}}));
    }
    writeFile(dir.file("x.xls"), "not a workbook at all, not at all, not at all");
    QString text;
    EXPECT_EQ(errorOf([&] { readAll(Format::Excel, dir.file("x.xls"), fields); }, &text), 15);
    // A file that does not exist gives 1, while one that exists but cannot be understood gives 15.
    EXPECT_EQ(errorOf([&] { readAll(Format::Excel, dir.file("none.xls"), fields); }), 1);
}

// The file is written with b as text and read with b as a number. The "1" in the first data row
// converts, but "zz" does not. Rows are counted as a spreadsheet shows them: the header is row 1,
// so the second data row is row 3.
TEST(Sheets, ACellThatDoesNotFitNamesRowAndColumn) {
    test::TempFolder dir;
    for (Format f : {Format::Excel, Format::Lotus}) {
        const QString p = dir.file("fit." + extension(f));
        writeAll(f, p, {{"a", 'C', 10, 0}, {"b", 'C', 10, 0}}, {{QString("x"), QString("1")}, {QString("y"), QString("zz")}});
        QString text;
        EXPECT_EQ(errorOf([&] { readAll(f, p, {{"a", 'C', 10, 0}, {"b", 'N', 3, 0}}); }, &text), 15);
        EXPECT_TRUE(text.contains("row 3, column 2 (B)")) << text.toStdString();
        EXPECT_TRUE(text.contains("fit.")) << text.toStdString();
    }
}

namespace {

// Workbooks as other programs write them, built record by record: BIFF8 (or BIFF5) globals,
// one worksheet, in an OLE2 container.
QByteArray u16(quint16 v) { return QByteArray(1, char(v & 0xFF)) + char(v >> 8); }
// Puts the low half first, which together with u16 gives the little-endian order of the file.
QByteArray u32(quint32 v) { return u16(quint16(v & 0xFFFF)) + u16(quint16(v >> 16)); }
// Copies the bytes of the double as they lie in memory, so the result has the file's order on a
// little-endian host.
QByteArray f64(double x) {
    QByteArray b(8, '\0');
    std::memcpy(b.data(), &x, 8);
    return b;
}
// The length field has 16 bits, so data must stay below 65536 bytes. Longer content has to be
// split over a CONTINUE record, as sharedStrings does.
QByteArray rec(quint16 op, const QByteArray& data) { return u16(op) + u16(quint16(data.size())) + data; }
// A BIFF8 string: 16-bit length, flags, 8-bit characters.
QByteArray str8(const QByteArray& latin1) { return u16(quint16(latin1.size())) + '\0' + latin1; }
// The six bytes that open a cell record: row and column, both counted from 0, and the index of the
// cell's style. That index follows the order in which the XF records were written.
QByteArray cell(quint16 row, quint16 col, quint16 xf) { return u16(row) + u16(col) + u16(xf); }
QByteArray number(quint16 row, quint16 col, quint16 xf, double x) { return rec(0x0203, cell(row, col, xf) + f64(x)); }
// The cell holds only an index into the shared string table, counted from 0, so the table in the
// globals has to have more than i strings.
QByteArray labelSst(quint16 row, quint16 col, quint32 i) { return rec(0x00FD, cell(row, col, 0) + u32(i)); }
QByteArray rk(quint32 v) { return u32(v); }
// The expression is left empty with a length of 0, so a reader has only the stored result to go
// by. The result must be 8 bytes long: a double from f64 or the form that special builds.
QByteArray formula(quint16 row, quint16 col, const QByteArray& result) {
    return rec(0x0006, cell(row, col, 0) + result + u16(0) + u32(0) + u16(0));
}
// Builds the 8-byte result of a formula that is not a number; the closing 0xFFFF marks it as such.
// Kind 0 is text that follows in a STRING record, 1 a boolean and 2 an error, with value holding
// the boolean or the error code.
QByteArray special(char kind, char value) { return QByteArray(1, kind) + '\0' + value + QByteArray(3, '\0') + u16(0xFFFF); }

// What one test workbook varies. stream adds the opening and closing records around both parts, so
// globals and sheet hold only what lies between them.
struct Book {
    quint16 version = 0x0600;
    QByteArray globals;   // between BOF and BOUNDSHEET
    QByteArray sheet;     // between the worksheet's BOF and EOF
    qint64 sheetAt = -1;  // the BOUNDSHEET offset, when not the true one
};

// Joins the globals and one worksheet named S1 into a single stream. BIFF8 differs from the older
// versions in two places here: its BOF has 16 bytes of data instead of 8, and the sheet name has a
// flag byte after its length.
QByteArray stream(const Book& b) {
    const QByteArray bof = b.version == 0x0600 ? u16(0x0600) + u16(5) + u32(0) + u32(0) + u32(0) : u16(b.version) + u16(5) + u32(0);
    QByteArray g = rec(0x0809, bof) + b.globals;
    // The place of the worksheet's offset: the first four data bytes of the BOUNDSHEET record,
    // behind its four-byte header. It has to be taken before that record is appended.
    const qsizetype at = g.size() + 4;
    g += rec(0x0085, u32(0) + u16(0) + (b.version == 0x0600 ? QByteArray("\x02\x00S1", 4) : QByteArray("\x02S1", 3)));
    g += rec(0x000A, {});
    // The offset is known only now, when the globals are complete, since the worksheet starts
    // right where they end. Four bytes replace four, so nothing moves. A sheetAt of 0 or more is
    // written instead, to point the reader to a wrong place.
    g.replace(at, 4, u32(quint32(b.sheetAt >= 0 ? b.sheetAt : g.size())));
    QByteArray sheetBof = bof;
    // Byte 2 is the low byte of the substream type: 5 stands for the globals, 0x10 for a
    // worksheet.
    sheetBof[2] = 0x10;
    return g + rec(0x0809, sheetBof) + b.sheet + rec(0x000A, {});
}

// Wraps the stream in an OLE2 file held in memory. The child has to be closed before the
// container, whose own close completes the file. The bytes are copied into out before mem is
// released, because they belong to it.
QByteArray container(const QByteArray& data, const char* name) {
    gsf_init();
    GsfOutput* mem = gsf_output_memory_new();
    GsfOutfile* ole = gsf_outfile_msole_new(mem);
    GsfOutput* s = gsf_outfile_new_child(ole, name, FALSE);
    gsf_output_write(s, gsize(data.size()), reinterpret_cast<const guint8*>(data.constData()));
    gsf_output_close(s);
    g_object_unref(s);
    gsf_output_close(GSF_OUTPUT(ole));
    g_object_unref(ole);
    QByteArray out(reinterpret_cast<const char*>(gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(mem))), qsizetype(gsf_output_size(mem)));
    g_object_unref(mem);
    return out;
}

// Formats and cell styles: XF 1 the built-in date, 2 a date format of its own, 3 a number
// format whose quoted text holds date letters, 4 the built-in date-time.
QByteArray formats() {
    QByteArray g = rec(0x0042, u16(0x04B0));
    g += rec(0x041E, u16(164) + str8("dd/mm/yyyy"));
    // The d in the quoted text, in [Red] and after the backslash must not make this a date format.
    // The cell with style 3 and the value 5 is therefore expected as "5".
    g += rec(0x041E, u16(165) + str8("0\" days\";[Red]-0\\d"));
    // The position in this list is the style index the cells use: style 2 refers to format 164 and
    // style 4 to format 22.
    for (quint16 f : {0, 14, 164, 165, 22}) g += rec(0x00E0, u16(0) + u16(f) + QByteArray(16, '\0'));
    return g;
}

// Shared strings over a CONTINUE: the second string's characters run on into it, where a
// flag byte turns them 16-bit; the third has rich-text runs, the fourth extended data.
QByteArray sharedStrings(quint32 unique = 4) {
    // The second string announces 10 characters, but only 8 follow in this record. The default
    // count matches the four strings; a caller passing 5 promises one that is not there.
    QByteArray first = u32(4) + u32(unique) + str8("Caf\xE9") + u16(10) + '\0' + "abcdefgh";
    QByteArray more = QByteArray("\x01", 1) + QByteArray("\xE5\x65\x2C\x67", 4);   // 日本, UTF-16LE
    // Flag 0x08 puts a run count before the characters and four bytes per run behind them. Flag
    // 0x04 in the next string does the same with a 32-bit size, here 2. A reader that skips too
    // little or too much loses its place for what follows.
    more += u16(3) + '\x08' + u16(1) + "xyz" + u32(0);
    more += u16(3) + '\x04' + u32(2) + "ext" + "zz";
    return rec(0x00FC, first) + rec(0x003C, more);
}

QByteArray otherSheet() {
    // The end values are one past the last: rows 0 to 3 and columns 0 to 4.
    QByteArray s = rec(0x0200, u32(0) + u32(4) + u16(0) + u16(5) + u16(0));
    s += labelSst(0, 0, 0) + labelSst(0, 1, 1) + rec(0x0204, cell(0, 2, 0) + str8("Zo\xEB")) + labelSst(0, 3, 2) + labelSst(0, 4, 3);
    // 7, -1.25 (hundredths) and 2026-03-06 under the built-in date format, in one record
    s += rec(0x00BD, u16(1) + u16(0) + u16(0) + rk(7u << 2 | 2) + u16(0) + rk(quint32(-125) << 2 | 3) + u16(1) + rk(46087u << 2 | 2) + u16(2));
    // The fraction 0.4375 of a day is 10.5 hours, so the second cell is 10:30 on the same date.
    s += number(1, 3, 3, 5) + number(1, 4, 4, 46087.4375);
    // Row 2 has the four kinds of formula result. The text "ab" is not in the formula but in the
    // STRING record directly after it, so these two must stay together. Error results are expected
    // as empty text.
    s += formula(2, 0, f64(3)) + formula(2, 1, special(0, 0)) + rec(0x0207, str8("ab")) + formula(2, 2, special(1, 1)) +
         formula(2, 3, special(2, 7)) + rec(0x0205, cell(2, 4, 0) + '\x07' + '\x01');
    // Day 61 is 1900-03-01. Columns 3 and 4 of this row have no record at all and still have to
    // come back empty.
    s += rec(0x0205, cell(3, 0, 0) + '\x01' + '\0') + rec(0x0201, cell(3, 1, 0)) + number(3, 2, 2, 61);
    return s;
}

// The names t0, t1 and so on match none of the test cells, so the first row of a sheet is read as
// data. A width of 30 leaves room for a date-time of 19 characters.
QList<FieldDef> texts(int n) {
    QList<FieldDef> f;
    for (int i = 0; i < n; ++i) f << FieldDef{QString("t%1").arg(i), 'C', 30, 0};
    return f;
}

} // namespace

TEST(Sheets, WorkbooksOfOtherWritersRead) {
    test::TempFolder dir;
    const QString p = dir.file("other.xls");
    writeFile(p, container(stream({0x0600, formats() + sharedStrings(), otherSheet()}), "Workbook"));
    auto row = [](std::initializer_list<const char*> cells) {
        Row r;
        for (const char* c : cells) r << QString::fromUtf8(c);
        return r;
    };
    EXPECT_EQ(readAll(Format::Excel, p, texts(5)),
              QList<Row>({row({"Café", "abcdefgh日本", "Zoë", "xyz", "ext"}), row({"7", "-1.25", "2026-03-06", "5", "2026-03-06 10:30:00"}),
                          row({"3", "ab", "1", "", ""}), row({"1", "", "1900-03-01", "", ""})}));

    // 1904 dates, into date, date-time and text fields, one before 1904 as LibreOffice writes
    // it; the same records read as BIFF5
    for (quint16 version : {quint16(0x0600), quint16(0x0500)}) {
        SCOPED_TRACE(version);
        // Switches the workbook to dates counted from 1904, which lie 1462 days behind the usual
        // count: 44625 + 1462 = 46087, or 2026-03-06. In the same way -1401 becomes 61, or
        // 1900-03-01.
        QByteArray g = rec(0x0022, u16(1));
        for (quint16 f : {0, 14, 22}) g += rec(0x00E0, u16(0) + u16(f) + QByteArray(version == 0x0600 ? 16 : 12, '\0'));
        // BIFF5 gives its row numbers in 16 bits and BIFF8 in 32, so each version needs its own
        // record.
        const QByteArray dims = version == 0x0600 ? rec(0x0200, u32(0) + u32(1) + u16(0) + u16(5) + u16(0))
                                                  : rec(0x0200, u16(0) + u16(1) + u16(0) + u16(5) + u16(0));
        const QByteArray s = dims + number(0, 0, 1, 44625) + number(0, 1, 2, 44625.4375) + number(0, 2, 1, 0) + number(0, 3, 1, 44625) +
                               number(0, 4, 1, -1401);
        writeFile(p, container(stream({version, g, s}), version == 0x0600 ? "Workbook" : "Book"));
        const QList<FieldDef> f{{"d", 'D', 8, 0}, {"t", 'T', 19, 0}, {"z", 'D', 8, 0}, {"c", 'C', 10, 0}, {"e", 'D', 8, 0}};
        EXPECT_EQ(readAll(Format::Excel, p, f),
                  QList<Row>({{QDate(2026, 3, 6), QDateTime(QDate(2026, 3, 6), QTime(10, 30), QTimeZone::utc()), QDate(1904, 1, 1),
                               QString("2026-03-06"), QDate(1900, 3, 1)}}));
    }
}

// Other writers' worksheet layouts: no DIMENSIONS (the cells say how far the sheet goes), a
// chart's substream inside the worksheet, a BIFF8 row beyond BIFF5's 16,384.
TEST(Sheets, WorksheetLayoutsOfOtherWriters) {
    test::TempFolder dir;
    const QString p = dir.file("layout.xls");
    const QByteArray chartBof = rec(0x0809, u16(0x0600) + u16(0x0020) + u32(0) + u32(0) + u32(0));
    // The chart's value 9 stands in A1 of its own substream. If the reader took it for a cell, the
    // first field of the first row would be "9" instead of empty. The chart's closing record must
    // not end the worksheet either, or the 3 behind it would be lost.
    writeFile(p, container(stream({0x0600, {}, number(0, 1, 0, 2) + chartBof + number(0, 0, 0, 9) + rec(0x000A, {}) + number(1, 0, 0, 3)}),
                           "Workbook"));
    EXPECT_EQ(readAll(Format::Excel, p, texts(2)), QList<Row>({{QString(), QString("2")}, {QString("3"), QString()}}));

    // Only the last of 20001 rows has a cell. The 20000 empty ones before it must be delivered
    // too, so that rows keep their positions.
    writeFile(p, container(stream({0x0600, {}, rec(0x0200, u32(0) + u32(20001) + u16(0) + u16(1) + u16(0)) + number(20000, 0, 0, 4)}),
                           "Workbook"));
    const QList<Row> rows = readAll(Format::Excel, p, texts(1));
    ASSERT_EQ(rows.size(), 20001);
    EXPECT_EQ(rows.last(), Row({QString("4")}));
}

TEST(Sheets, DamagedWorkbookRecordsAreRefused) {
    test::TempFolder dir;
    const QByteArray dims = rec(0x0200, u32(0) + u32(4) + u16(0) + u16(5) + u16(0));
    // Positions count from 0 in the records and from 1 in the message about columns, so column 300
    // is reported as 301. Shared strings keep the file's count: index 4 is the fifth string. The
    // MULRK case holds one number but ends at column 3, which would need four.
    struct Case {
        const char* what;
        Book book;
        const char* says;
    } cases[] = {
        {"shared string index beyond the table", {0x0600, sharedStrings(), dims + labelSst(0, 0, 4)}, "shared string 4 is missing"},
        {"fewer shared strings than counted", {0x0600, sharedStrings(5), dims}, "shared string 4 is damaged"},
        {"a string's characters beyond its record", {0x0600, {}, dims + rec(0x0204, cell(0, 0, 0) + u16(40) + '\0' + "short")},
         "text runs past its record"},
        {"MULRK's last column not its count", {0x0600, {}, dims + rec(0x00BD, u16(0) + u16(0) + u16(0) + rk(2) + u16(3))},
         "several numbers"},
        {"a cell beyond 256 columns", {0x0600, {}, number(0, 300, 0, 1)}, "column 301 lies beyond a worksheet"},
        {"a cell outside the dimensions", {0x0600, {}, dims + number(4, 0, 0, 1)}, "outside the worksheet's dimensions"},
        {"dimensions beyond a worksheet", {0x0600, {}, rec(0x0200, u32(0) + u32(70000) + u16(0) + u16(5) + u16(0))},
         "dimensions are not valid"},
        {"the worksheet past the stream", {0x0600, {}, dims, 100000}, "not where the workbook says"},
        {"an encrypted workbook", {0x0600, rec(0x002F, u16(0)), dims}, "encrypted"},
        {"a record longer than the stream", {0x0600, {}, dims + u16(0x0203) + u16(500)}, "runs past the end"},
        {"a BIFF4 stream", {0x0400, {}, dims}, "version 0x0400"},
        {"a code page not read", {0x0500, rec(0x0042, u16(1250)), rec(0x0200, u16(0) + u16(1) + u16(0) + u16(1) + u16(0))},
         "code page 1250 is not read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The container around the records is well formed in every case, so the error has to come
        // from reading the stream inside it.
        writeFile(dir.file("bad.xls"), container(stream(c.book), "Workbook"));
        QString text;
        EXPECT_EQ(errorOf([&] { readAll(Format::Excel, dir.file("bad.xls"), texts(5)); }, &text), 15);
        EXPECT_TRUE(text.contains(c.says)) << text.toStdString();
    }
}

// Two outcomes are accepted for a damaged file: rows, whatever they hold, or a StoreError with
// number 15. A different number, another exception or a crash fails the test. The seed is fixed,
// so a failure comes back on the next run.
TEST(Sheets, DamagedFilesGiveRowsOrAnError) {
    test::TempFolder dir;
    QList<Row> rows = sheetRows(20);
    QRandomGenerator g(21);
    for (Format f : {Format::Excel, Format::Lotus}) {
        SCOPED_TRACE(int(f));
        const QString src = dir.file("src." + extension(f));
        writeAll(f, src, sheetFields(), rows);
        const QByteArray whole = readFile(src);
        const QString p = dir.file("fuzz." + extension(f));
        auto attempt = [&](const QByteArray& b) {
            writeFile(p, b);
            try {
                readAll(f, p, sheetFields());
            } catch (const StoreError& e) {
                EXPECT_EQ(e.number(), 15) << e.text().toStdString();
            }
        };
        // Cuts the file at each possible length, the empty file included.
        for (int n = 0; n < whole.size(); ++n) attempt(whole.left(n));
        for (int i = 0; i < 2000; ++i) {
            QByteArray b = whole;
            for (int k = 0, n = 1 + int(g.bounded(3)); k < n; ++k) b[int(g.bounded(b.size()))] = char(g.bounded(256));
            attempt(b);
        }
    }
    // A BIFF8 workbook: flips aimed at its shared strings over CONTINUE and at its MULRK record.
    const QByteArray book = stream({0x0600, formats() + sharedStrings(), otherSheet()});
    const QByteArray whole = container(book, "Workbook");
    const QString p = dir.file("fuzz8.xls");
    // The second part starts at the MULRK record, which is 28 bytes long with its header, so 40
    // bytes also reach into the cell record behind it.
    for (const QByteArray& part : {sharedStrings(), otherSheet().mid(otherSheet().indexOf(u16(0x00BD)), 40)}) {
        const qsizetype at = whole.indexOf(part);
        // The part has to lie in the container in one piece. Otherwise the index would be -1 and
        // the changes below would hit the wrong bytes.
        ASSERT_GE(at, 0);
        for (int i = 0; i < 1500; ++i) {
            QByteArray b = whole;
            for (int k = 0, n = 1 + int(g.bounded(2)); k < n; ++k) b[at + qsizetype(g.bounded(int(part.size())))] = char(g.bounded(256));
            writeFile(p, b);
            try {
                readAll(Format::Excel, p, texts(5));
            } catch (const StoreError& e) {
                EXPECT_EQ(e.number(), 15) << e.text().toStdString();
            }
        }
    }
}

namespace {
QString tool(const char* name) { return QStandardPaths::findExecutable(name); }
// ssconvert shows dates by the locale: pinned to the C locale.
void cLocale(QProcess& p) {
    // Starts from the present environment and changes two entries, so that the tool still has its
    // search path and home folder.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C");
    env.insert("LANG", "C");
    p.setProcessEnvironment(env);
}
// Line ends are brought to one form first, and empty lines are dropped, among them the one after
// the last line end.
QStringList csvLines(const QString& p) {
    QString s = QString::fromUtf8(readFile(p));
    s.replace("\r\n", "\n");
    return s.split('\n', Qt::SkipEmptyParts);
}
} // namespace

TEST(Sheets, LibreOfficeReadsAndWritesWorkbooks) {
    if (tool("soffice").isEmpty()) GTEST_SKIP() << "LibreOffice is not installed";
    const auto oneAtATime = oneLibreOfficeAtATime();
    test::TempFolder dir;
    const QList<FieldDef> fields{{"name", 'C', 10, 0}, {"amt", 'N', 7, 2}};
    writeAll(Format::Excel, dir.file("ours.xls"), fields, {{QString("Café"), -1.5}});
    QProcess p;
    // The profile inside the temporary folder keeps the run apart from the user's own settings. In
    // the filter text 44 and 34 are the character codes of the comma and the double quote.
    p.start(tool("soffice"), {"--headless", "-env:UserInstallation=file://" + dir.sub("profile"), "--convert-to",
                              "csv:Text - txt - csv (StarCalc):44,34,76", "--outdir", dir.sub("out"), dir.file("ours.xls")});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(csvLines(dir.file("out/ours.csv")), QStringList({"NAME,AMT", "Café,-1.5"}));
    // This file has no header row. Café does not match the field name, so both lines must arrive
    // as data.
    writeFile(dir.file("lo.csv"), "Café,12.5\r\nTea,-3\r\n");
    // LibreOffice reads Excel 5.0 workbooks but writes only the 97 format, which the reader takes too.
    for (const char* filter : {"xls:MS Excel 97"}) {
        QProcess q;
        // filter + 4 skips "xls:", so the output folder takes the name of the filter, and the path
        // below has to be built the same way.
        q.start(tool("soffice"), {"--headless", "-env:UserInstallation=file://" + dir.sub("profile"),
                                  "--infilter=CSV:44,34,76", "--convert-to", filter, "--outdir", dir.sub(filter + 4), dir.file("lo.csv")});
        ASSERT_TRUE(q.waitForFinished(120000));
        EXPECT_EQ(readAll(Format::Excel, dir.file(QString(filter + 4) + "/lo.xls"), fields),
                  QList<Row>({{QString("Café"), 12.5}, {QString("Tea"), -3.0}}));
    }
}

// Gnumeric reads labels of these versions as LMBCS group 1 (code page 850), not LICS, so
// the cells compared are plain letters, numbers and a date.
TEST(Sheets, GnumericReadsOurWorksheet) {
    if (tool("ssconvert").isEmpty()) GTEST_SKIP() << "gnumeric is not installed";
    test::TempFolder dir;
    writeAll(Format::Lotus, dir.file("ours.wrk"), {{"name", 'C', 10, 0}, {"qty", 'N', 4, 0}, {"amt", 'N', 7, 2}, {"when", 'D', 8, 0}},
             {{QString("Cafe"), qint64(7), -1.25, QDate(2026, 3, 6)}, {QString(), qint64(-300), 0.0, QDate()}});
    QProcess p;
    cLocale(p);
    p.start(tool("ssconvert"), {dir.file("ours.wrk"), dir.file("ours.csv")});
    ASSERT_TRUE(p.waitForFinished(120000));
    // The empty name and the empty date of the second row leave nothing between their commas,
    // while the amount 0.0 is shown as 0.
    EXPECT_EQ(csvLines(dir.file("ours.csv")), QStringList({"NAME,QTY,AMT,WHEN", "Cafe,7,-1.25,2026/03/06", ",-300,0,"}));
}

TEST(Sheets, GnumericReadsOurWorkbook) {
    if (tool("ssconvert").isEmpty()) GTEST_SKIP() << "gnumeric is not installed";
    test::TempFolder dir;
    writeAll(Format::Excel, dir.file("ours.xls"), {{"name", 'C', 10, 0}, {"amt", 'N', 7, 2}, {"when", 'D', 8, 0}, {"ok", 'L', 1, 0}},
             {{QString("Café £"), -1.5, QDate(2026, 3, 6), true}, {QString(), 0.25, QDate(), false}});
    QProcess p;
    cLocale(p);
    p.start(tool("ssconvert"), {dir.file("ours.xls"), dir.file("ours.csv")});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(csvLines(dir.file("ours.csv")), QStringList({"NAME,AMT,WHEN,OK", "\"Café £\",-1.5,2026/03/06,TRUE", ",0.25,,FALSE"}));
}

TEST(Sheets, WorkbooksGnumericWritesReadHere) {
    if (tool("ssconvert").isEmpty()) GTEST_SKIP() << "gnumeric is not installed";
    test::TempFolder dir;
    // The first line names the fields and is dropped on reading. Gnumeric has to recognise the
    // date text itself, since the reader is to find a date in the cell. The last line ends with a
    // comma and so has an empty date.
    writeFile(dir.file("in.csv"), "NAME,AMT,WHEN\r\nCafé,12.5,2026-03-06\r\nTea,-3,\r\n");
    const QList<FieldDef> fields{{"name", 'C', 10, 0}, {"amt", 'N', 7, 2}, {"when", 'D', 8, 0}};
    for (const char* biff : {"excel_biff7", "excel_biff8"}) {
        SCOPED_TRACE(biff);
        const QString out = dir.file(QString(biff) + ".xls");
        QProcess p;
        p.start(tool("ssconvert"), {"-T", QString("Gnumeric_Excel:") + biff, dir.file("in.csv"), out});
        ASSERT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(readAll(Format::Excel, out, fields),
                  QList<Row>({{QString("Café"), 12.5, QDate(2026, 3, 6)}, {QString("Tea"), -3.0, QDate()}}));
    }
}
