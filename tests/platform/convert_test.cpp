// Table files: round trips per format, byte fixtures of both table layouts, files of
// another program, errors, damaged files, in-place update, and the store functions.
#include "platform/convert/storefile.h"
#include "platform/convert/tablefile.h"
#include "platform/store/alias.h"
#include "convert_fixture.h"
#include "support/tempfolder.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTimeZone>
#include <gtest/gtest.h>

#ifdef QV_HAVE_SHAPELIB
#include <shapefil.h>
#endif

using namespace qv;
using namespace qv::convert;
using namespace qv::test;

namespace {

// Positions matter: expected clears index 6 for the memo and index 7 for the picture, and
// tableRows selects its columns in this order.
QList<FieldDef> everyType() {
    return {{"name", 'C', 12, 0}, {"amt", 'N', 7, 2},   {"qty", 'N', 5, 0},  {"when", 'D', 8, 0},
            {"ok", 'L', 1, 0},    {"stamp", 'T', 19, 0}, {"notes", 'M', 0, 0}, {"pic", 'G', 0, 0}};
}

// The seed is fixed, so each call returns the same 102400 bytes and an expected row can be built
// anew for a comparison. The bytes are drawn from the full range 0 to 255, so the picture cannot
// be handled as text.
QByteArray picture() {
    QByteArray b(100 * 1024, '\0');
    QRandomGenerator g(7);
    for (auto& c : b) c = char(g.bounded(256));
    return b;
}

// The values go up to the edges of their fields: -999.99 fills the 7 places of amt, and -9999 and
// 99999 fill the 5 of qty. The leading spaces, the quotes, the comma and the line ends inside the
// memo are there to catch formats that trim or split text. The second row has an empty or zero
// value in each field but the name.
QList<Row> everyTypeRows() {
    const QDateTime t(QDate(2026, 3, 6), QTime(10, 30, 5), QTimeZone::utc());
    return {
        {QString("  lead £€é"), -999.99, qint64(-9999), QDate(2026, 3, 6), true, t,
         QString("line one\r\nline \"two\", with comma\nthree £€é"), picture()},
        {QString("x"), 0.0, qint64(0), QDate(), false, QDateTime(), QString(), QByteArray()},
        {QString("Zoë O\"Neill"), 12.5, qint64(99999), QDate(1900, 3, 1), false,
         QDateTime(QDate(2099, 12, 31), QTime(23, 59, 59), QTimeZone::utc()), QString("\"quoted\""), QByteArray("\x01\x02", 2)},
    };
}

// What a format carries of a row written: pictures only in the current layout, long
// text not in fixed-length lines, date-times of the older layout as text.
Row expected(Format f, const Row& r) {
    Row e = r;
    if (f != Format::DbfCurrent) e[7] = QByteArray();
    if (f == Format::Fixed) e[6] = QString();
    return e;
}

// A table file's row read back in the caller's fields, by the type rules.
Row asFields(const Row& row, const QList<FieldDef>& from, const QList<FieldDef>& to) {
    // Fields are matched by name without regard to case, so their order in the file does not
    // matter. One the file lacks keeps its empty value, as pic does in the older layout.
    // convertValue turns the date-time that this layout keeps as text back into the type of the
    // target field.
    Row out(to.size());
    for (int i = 0; i < to.size(); ++i) {
        out[i] = to.at(i).emptyValue();
        for (int k = 0; k < from.size(); ++k)
            if (from.at(k).name.compare(to.at(i).name, Qt::CaseInsensitive) == 0) out[i] = convertValue(row.at(k), to.at(i));
    }
    return out;
}

// One field of each type and one row, for the byte fixtures.
QList<FieldDef> fixtureFields() {
    // "Café" is one character short of its width of 5, so the fixtures also show how text is
    // padded.
    return {{"name", 'C', 5, 0}, {"amt", 'N', 6, 2}, {"when", 'D', 8, 0}, {"ok", 'L', 1, 0},
            {"note", 'M', 0, 0}, {"stamp", 'T', 19, 0}, {"pic", 'G', 0, 0}};
}
Row fixtureRow() {
    return {QString("Café"), -12.5, QDate(2026, 3, 6), true, QString("Hi"),
            QDateTime(QDate(2026, 3, 6), QTime(10, 30, 5), QTimeZone::utc()), QByteArray("\x01\x02\x03")};
}

} // namespace

// Table files describe their own fields and are read without a list; their rows then go through
// asFields to be compared in the caller's types. Text files have no description, so the list is
// passed to the reader.
TEST(Convert, EveryFormatRoundTripsEveryType) {
    test::TempFolder dir;
    const QList<FieldDef> fields = everyType();
    for (Format f : {Format::DbfCurrent, Format::DbfOlder, Format::Delimited, Format::Fixed}) {
        SCOPED_TRACE(int(f));
        // The number in the name keeps the files apart where two formats share an extension.
        const QString path = dir.file(QString("t%1.%2").arg(int(f)).arg(extension(f)));
        writeAll(f, path, fields, everyTypeRows());
        const bool table = f == Format::DbfCurrent || f == Format::DbfOlder;
        QList<Row> back = readAll(f, path, table ? QList<FieldDef>{} : fields);
        ASSERT_EQ(back.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const Row got = table ? asFields(back.at(i), openReader(f, path)->fields(), fields) : back.at(i);
            const Row want = expected(f, everyTypeRows().at(i));
            for (int k = 0; k < fields.size(); ++k)
                EXPECT_EQ(got.at(k), want.at(k)) << "row " << i << " field " << fields.at(k).name.toStdString();
        }
    }
}

// Only the description is tested, so the files are written without rows. The older layout has no
// date-time type and turns stamp into text of 19 characters, the length of "2026-03-06 10:30:05";
// pic is left out altogether. Names come back in lower case although the file stores them in
// capitals.
TEST(Convert, TableFileFieldListsPerLayout) {
    test::TempFolder dir;
    writeAll(Format::DbfCurrent, dir.file("c.dbf"), everyType(), {});
    writeAll(Format::DbfOlder, dir.file("o.dbf"), everyType(), {});
    QStringList c, o;
    const auto cr = openReader(Format::DbfCurrent, dir.file("c.dbf"));
    // Named orr because "or" is a reserved word in C++.
    const auto orr = openReader(Format::DbfOlder, dir.file("o.dbf"));
    for (const FieldDef& f : cr->fields())
        c << QString("%1 %2 %3,%4").arg(f.name).arg(QChar(f.type)).arg(f.width).arg(f.decimals);
    for (const FieldDef& f : orr->fields())
        o << QString("%1 %2 %3,%4").arg(f.name).arg(QChar(f.type)).arg(f.width).arg(f.decimals);
    EXPECT_EQ(c.join("; ").toStdString(),
              "name C 12,0; amt N 7,2; qty N 5,0; when D 8,0; ok L 1,0; stamp T 19,0; notes M 0,0; pic G 0,0");
    EXPECT_EQ(o.join("; ").toStdString(),
              "name C 12,0; amt N 7,2; qty N 5,0; when D 8,0; ok L 1,0; stamp C 19,0; notes M 0,0");
}

TEST(Convert, DeletedRecordsAreSkipped) {
    test::TempFolder dir;
    const QString p = dir.file("d.dbf");
    const QList<FieldDef> fields{{"code", 'C', 4, 0}};
    writeAll(Format::DbfOlder, p, fields, {{QString("A")}, {QString("B")}, {QString("C")}});
    QByteArray b = readFile(p);
    const int hdr = 32 + 32 + 1;
    // A record is 1 + 4 = 5 bytes long, so the second one starts 5 bytes after the header, at 65 +
    // 5 = 70, and its first byte is the flag.
    b[hdr + 5] = '*';   // the second record's deletion flag
    b.chop(1);          // and no closing 0x1A
    writeFile(p, b);
    auto r = openReader(Format::DbfOlder, p);
    Row row;
    QStringList got;
    QList<qint64> pos;
    while (r->next(row)) {
        got << row.at(0).toString();
        pos << r->position();
    }
    EXPECT_EQ(got, QStringList({"A", "C"}));
    // Positions count the deleted record too: C is still number 3. updateDbfField numbers records
    // from 1 in the same way, so a position can be matched with a record of the file.
    EXPECT_EQ(pos, QList<qint64>({1, 3}));
}

// The layouts byte for byte: one field of each type and one row (the date of the last
// update, bytes 1 to 3, is the day of writing).
TEST(Convert, OlderLayoutBytes) {
    test::TempFolder dir;
    const QList<FieldDef> fields = fixtureFields();
    const Row row = fixtureRow();
    writeAll(Format::DbfOlder, dir.file("fix.dbf"), fields, {row});
    QByteArray got = readFile(dir.file("fix.dbf"));
    const QDate today = QDate::currentDate();
    ASSERT_GE(got.size(), 4);
    // The year is stored less 1900, so 2026 is 126. From 2028 on the value passes 127, and a
    // signed char would turn negative without the cast to quint8.
    EXPECT_EQ(int(quint8(got[1])), today.year() - 1900);
    EXPECT_EQ(int(got[2]), today.month());
    EXPECT_EQ(int(got[3]), today.day());
    // Once checked, the date is cleared so that the rest can be compared with fixed bytes.
    got[1] = got[2] = got[3] = 0;
    // pic is left out, which leaves six fields. The header takes 32 + 6 * 32 + 1 = 225 bytes and a
    // record 1 + 5 + 6 + 8 + 1 + 10 + 19 = 50, with 10 places for the number of the memo's block.
    const QByteArray want = QByteArray::fromHex(
        "8300000001000000e100320000000000000000000000000000000000000300004e414d4500000000000000430000000005000000"
        "000000000000000000000000414d5400000000000000004e00000000060200000000000000000000000000005748454e00000000"
        "0000004400000000080000000000000000000000000000004f4b0000000000000000004c000000000100000000000000000000000000"
        "00004e4f5445000000000000004d000000000a0000000000000000000000000000005354414d5000000000000043000000001300"
        "00000000000000000000000000000d20436166e9202d31322e353032303236303330365420202020202020202031323032362d30"
        "332d30362031303a33303a30351a");
    EXPECT_EQ(got.toHex().toStdString(), want.toHex().toStdString());
    // Two blocks of 512 bytes: the header and the one memo. The text ends with two 0x1A bytes and
    // the rest of its block stays zero.
    QByteArray memo(1024, '\0');
    memo[0] = 2;      // next free block
    memo[16] = 3;     // dBase III memo file
    memo.replace(512, 4, QByteArray("Hi\x1A\x1A"));
    EXPECT_EQ(readFile(dir.file("fix.dbt")).toHex().toStdString(), memo.toHex().toStdString());
}

// Level 7: '@' is two 32-bit little-endian integers, the Julian day number and the
// milliseconds since midnight; memos in dBase IV blocks (FF FF 08 00, length with header).
TEST(Convert, CurrentLayoutBytes) {
    test::TempFolder dir;
    const QList<FieldDef> fields = fixtureFields();
    const Row row = fixtureRow();
    writeAll(Format::DbfCurrent, dir.file("fix.dbf"), fields, {row});
    QByteArray got = readFile(dir.file("fix.dbf"));
    ASSERT_GE(got.size(), 4);
    // The date changes from day to day, so it is cleared here without a check; OlderLayoutBytes
    // compares it with today.
    got[1] = got[2] = got[3] = 0;
    // Here pic is kept and stamp takes 8 bytes instead of 19, so a record has 1 + 5 + 6 + 8 + 1 +
    // 10 + 8 + 10 = 49 bytes. The time 10:30:05 is 37,805 seconds, stored as 37,805,000
    // milliseconds.
    const QByteArray want = QByteArray::fromHex(
        "8c00000001000000950131000000000000000000000000000000000000030000444257494e555330000000000000000000000000"
        "000000000000000000000000000000004e414d450000000000000000000000000000000000000000000000000000000043050000"
        "000000000000000000000000414d5400000000000000000000000000000000000000000000000000000000004e06020000000000"
        "00000000000000005748454e00000000000000000000000000000000000000000000000000000000440800000000000000000000"
        "000000004f4b0000000000000000000000000000000000000000000000000000000000004c010000000000000000000000000000"
        "4e4f5445000000000000000000000000000000000000000000000000000000004d0a00000000000000000000000000005354414d"
        "50000000000000000000000000000000000000000000000000000000400800000000000000000000000000005049430000000000"
        "000000000000000000000000000000000000000000000000470a00000000000000000000000000000d20436166e9202d31322e35"
        "3032303236303330365420202020202020202031b28d2500c8db4002202020202020202020321a");
    EXPECT_EQ(got.toHex().toStdString(), want.toHex().toStdString());
    // Three blocks of 512 bytes: the header, the memo and the picture. The next free block is
    // therefore 3, and the record refers to blocks 1 and 2.
    QByteArray memo(1536, '\0');
    memo[0] = 3;
    memo.replace(8, 3, QByteArray("FIX"));
    memo[21] = 2;   // block size 512
    // The length counts the 8 bytes in front of the data: "Hi" gives 8 + 2 = 10, and the three
    // picture bytes below give 11.
    memo.replace(512, 10, QByteArray::fromHex("ffff08000a0000004869"));
    memo.replace(1024, 11, QByteArray::fromHex("ffff08000b000000010203"));
    EXPECT_EQ(readFile(dir.file("fix.dbt")).toHex().toStdString(), memo.toHex().toStdString());
    // and read back
    auto r = openReader(Format::DbfCurrent, dir.file("fix.dbf"));
    Row back;
    ASSERT_TRUE(r->next(back));
    EXPECT_EQ(back.at(5).toDateTime(), row.at(5).toDateTime());
    EXPECT_EQ(back.at(6).toByteArray(), QByteArray("\x01\x02\x03"));
}

// Shows how each type is written as text. Delimited lines put text and memos in quotes and double
// a quote inside them; empty dates leave nothing between the commas. Fixed lines leave the memo
// out, and neither format writes the picture.
TEST(Convert, TextLinesAsWritten) {
    test::TempFolder dir;
    const QList<FieldDef> fields{{"name", 'C', 6, 0}, {"amt", 'N', 7, 2}, {"when", 'D', 8, 0},
                                 {"ok", 'L', 1, 0},   {"note", 'M', 0, 0}, {"stamp", 'T', 19, 0}, {"pic", 'G', 0, 0}};
    const Row row{QString(" a\"b"), -1.5, QDate(2026, 3, 6), false, QString("x\r\ny"),
                  QDateTime(QDate(2026, 3, 6), QTime(1, 2, 3), QTimeZone::utc()), QByteArray("p")};
    const Row empty{QString(), 0.0, QDate(), true, QString(), QDateTime(), QByteArray()};
    writeAll(Format::Delimited, dir.file("d.txt"), fields, {row, empty});
    writeAll(Format::Fixed, dir.file("f.txt"), fields, {row, empty});
    EXPECT_EQ(readFile(dir.file("d.txt")).toStdString(),
              "\" a\"\"b\",-1.50,20260306,F,\"x\r\ny\",20260306010203\r\n\"\",0.00,,T,\"\",\r\n");
    // The widths are 6 + 7 + 8 + 1 + 14 = 36 characters a line. A date-time takes 14 places, its
    // digits without separators, and not the 19 of the field; an empty one is 14 spaces.
    EXPECT_EQ(readFile(dir.file("f.txt")).toStdString(),
              " a\"b    -1.5020260306F20260306010203\r\n         0.00        T              \r\n");
}

// The input mixes what other programs write: a byte order mark, both kinds of line end, three
// forms of date, a column too many, a column too few, a blank line and a line end inside quotes.
TEST(Convert, DelimitedReadingIsForgiving) {
    test::TempFolder dir;
    const QList<FieldDef> fields{{"name", 'C', 20, 0}, {"when", 'D', 8, 0}, {"qty", 'N', 4, 0}};
    writeFile(dir.file("in.csv"), QByteArray("\xEF\xBB\xBF\"Zo\xC3\xAB, \"\"x\"\"\",2026-03-06,5,extra\n"
                                             "plain,06/03/2026\r\n"
                                             "\r\n"
                                             "\"two\nlines\",20260307,  7  \n"));
    ReadOptions o;
    o.fields = fields;
    // The given format is an addition: the dates 2026-03-06 and 20260307 in the same file have to
    // be understood as well.
    o.dateFormat = "dd/MM/yyyy";
    auto r = openReader(Format::Delimited, dir.file("in.csv"), o);
    Row row;
    ASSERT_TRUE(r->next(row));
    EXPECT_EQ(row, Row({QString("Zoë, \"x\""), QDate(2026, 3, 6), qint64(5)}));
    ASSERT_TRUE(r->next(row));
    // The line ends before qty, which gets the empty value of its type, 0.
    EXPECT_EQ(row, Row({QString("plain"), QDate(2026, 3, 6), qint64(0)}));
    ASSERT_TRUE(r->next(row));
    EXPECT_EQ(r->position(), 4);
    EXPECT_EQ(row, Row({QString("two\nlines"), QDate(2026, 3, 7), qint64(7)}));
    EXPECT_FALSE(r->next(row));
}

// Lines are cut by position alone, at 4 + 6 + 8 characters. Leading spaces of a text belong to the
// value, and the padding behind it does not. The second line stops inside the second field: -3 is
// still read, and the date after it is empty.
TEST(Convert, FixedLinesAreCutAtTheWidths) {
    test::TempFolder dir;
    const QList<FieldDef> fields{{"code", 'C', 4, 0}, {"amt", 'N', 6, 2}, {"when", 'D', 8, 0}};
    writeFile(dir.file("in.txt"), QByteArray(" AB   1.2520260306\r\nCDEF  -3\n"));
    ReadOptions o;
    o.fields = fields;
    QList<Row> rows = readAll(Format::Fixed, dir.file("in.txt"), fields);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0), Row({QString(" AB"), 1.25, QDate(2026, 3, 6)}));
    EXPECT_EQ(rows.at(1), Row({QString("CDEF"), -3.0, QDate()}));
}

TEST(Convert, UnmappableCharactersAreCounted) {
    test::TempFolder dir;
    for (Format f : {Format::DbfOlder, Format::Delimited, Format::Fixed}) {
        auto w = createWriter(f, dir.file("u." + extension(f)), {{"name", 'C', 10, 0}});
        // Two characters the file's character set lacks. The second takes two UTF-16 units but
        // must be counted once and replaced by one question mark, so the result is "a?b?".
        w->write({QString("a\u0416b\U0001F600")});
        w->commit();
        EXPECT_EQ(w->unmappable(), 2);
    }
    EXPECT_EQ(readAll(Format::Delimited, dir.file("u.txt"), {{"name", 'C', 10, 0}}).value(0).value(0).toString(),
              "a?b?");
}

// Reading errors give 15, a missing file 1, and a value that cannot be written 1411. Besides the
// number, the tests check that the message names the place, as a user needs it to find the fault
// in a file.
TEST(Convert, Errors) {
    test::TempFolder dir;
    const QList<FieldDef> fields{{"code", 'C', 4, 0}, {"amt", 'N', 5, 1}, {"when", 'D', 8, 0}, {"note", 'M', 0, 0}};
    writeAll(Format::DbfOlder, dir.file("good.dbf"), fields, {{QString("AB"), 1.5, QDate(2026, 1, 2), QString("memo")}});
    const QByteArray good = readFile(dir.file("good.dbf"));
    const QByteArray goodMemo = readFile(dir.file("good.dbt"));
    // Four fields make a header of 32 + 4 * 32 + 1 = 161 bytes. The offsets in the cases add the
    // deletion flag (1), then code (4), amt (5) and when (8) to reach the field to damage.
    const int hdr = 32 + 4 * 32 + 1;
    // Replaces bytes by as many others, so the file keeps its length and only the patched value is
    // wrong.
    auto patched = [&](int at, const QByteArray& bytes) {
        QByteArray b = good;
        b.replace(at, bytes.size(), bytes);
        return b;
    };
    // The memo file is part of a case: an empty one means that the file must not exist. The number
    // 99 in the memo field is ten places wide, as the field is, and points to a block far behind
    // the end of the small memo file.
    struct Case {
        const char* what;
        QByteArray file;
        QByteArray memo;
        int number;
        const char* says;
    } cases[] = {
        {"bad version byte", patched(0, "\x07"), goodMemo, 15, "version byte 0x07"},
        {"header cut short", good.left(20), goodMemo, 15, "cut short"},
        {"more records promised", patched(4, QByteArray("\x05\x00\x00\x00", 4)), goodMemo, 15, "promises 5 records"},
        {"2^31 records in the header", patched(4, QByteArray("\x00\x00\x00\x80", 4)), goodMemo, 15, "promises 2147483648"},
        {"memo block outside its file", patched(hdr + 1 + 4 + 5 + 8, "        99"), goodMemo, 15, "outside its file"},
        {"memo file missing", good, QByteArray(), 15, "memo file is missing"},
        {"12x in a number", patched(hdr + 1 + 4, "  12x"), goodMemo, 15, "\"12x\" is not a number"},
        {"a date that is none", patched(hdr + 1 + 4 + 5, "20261345"), goodMemo, 15, "\"20261345\" is not a date"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(dir.file("bad.dbf"), c.file);
        // Removes the memo file of the case before. Without this the case for a missing one would
        // find a file and pass the reader.
        QFile::remove(dir.file("bad.dbt"));
        if (!c.memo.isEmpty()) writeFile(dir.file("bad.dbt"), c.memo);
        QString text;
        EXPECT_EQ(errorOf([&] { readAll(Format::DbfOlder, dir.file("bad.dbf")); }, &text), c.number);
        EXPECT_TRUE(text.contains(c.says)) << text.toStdString();
        EXPECT_TRUE(text.contains("bad.dbf")) << text.toStdString();
    }
    QString text;
    EXPECT_EQ(errorOf([&] { readAll(Format::DbfOlder, dir.file("none.dbf")); }, &text), 1);
    EXPECT_EQ(errorOf([&] { readAll(Format::Delimited, dir.file("none.txt"), fields); }), 1);
    // a value too wide for its field or format names file, row and field; no file left
    for (Format f : {Format::DbfCurrent, Format::DbfOlder, Format::Fixed}) {
        SCOPED_TRACE(int(f));
        const QString p = dir.file("wide." + extension(f));
        // The second row has five characters for a field of 4, after a good first row. That shows
        // the row number in the message and that the part already written does not stay behind.
        EXPECT_EQ(errorOf([&] {
                      writeAll(f, p, fields, {{QString("AB"), 1.0, QDate(), QString()}, {QString("ABCDE"), 1.0, QDate(), QString()}});
                  }, &text),
                  1411);
        EXPECT_TRUE(text.contains("row 2, field CODE")) << text.toStdString();
        EXPECT_FALSE(QFile::exists(p));
        // With its one decimal the value is 12345.0, seven characters for a field of 5. It must be
        // refused and not rounded or cut.
        EXPECT_EQ(errorOf([&] { writeAll(f, p, fields, {{QString("AB"), 12345.0, QDate(), QString()}}); }, &text), 1411);
        EXPECT_TRUE(text.contains("row 1, field AMT")) << text.toStdString();
    }
    // a text value that does not fit the field it is read into
    writeFile(dir.file("long.txt"), "\"ABCDEFG\",1\r\n");
    // Reading fails with 15, not with the 1411 of a write, and text files name the line instead of
    // the row.
    EXPECT_EQ(errorOf([&] { readAll(Format::Delimited, dir.file("long.txt"), fields); }, &text), 15);
    EXPECT_TRUE(text.contains("line 1, field CODE")) << text.toStdString();
    writeFile(dir.file("num.txt"), "\"AB\",1x\r\n");
    EXPECT_EQ(errorOf([&] { readAll(Format::Delimited, dir.file("num.txt"), fields); }, &text), 15);
}

// The write must replace both files of a table or neither. The second row fails after the first
// has been accepted, so the new content has to be kept apart from the earlier files until the
// commit.
TEST(Convert, AFailedWriteKeepsTheEarlierFile) {
    test::TempFolder dir;
    const QList<FieldDef> fields{{"code", 'C', 4, 0}, {"note", 'M', 0, 0}};
    const QString p = dir.file("keep.dbf");
    writeAll(Format::DbfOlder, p, fields, {{QString("OLD"), QString("old memo")}});
    const QByteArray before = readFile(p), beforeMemo = readFile(memoPath(p));
    EXPECT_EQ(errorOf([&] { writeAll(Format::DbfOlder, p, fields, {{QString("NEW"), QString()}, {QString("TOOLONG"), QString()}}); }),
              1411);
    EXPECT_EQ(readFile(p), before);
    EXPECT_EQ(readFile(memoPath(p)), beforeMemo);
    // The two files are keep.dbf and its memo file. Hidden files are listed too, so that a
    // temporary one with a leading dot would be seen.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);   // no temporary file left
    // a writer dropped without commit leaves nothing either
    { auto w = createWriter(Format::Delimited, dir.file("never.txt"), fields); w->write({QString("A"), QString()}); }
    EXPECT_FALSE(QFile::exists(dir.file("never.txt")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// Damaged files give rows or a StoreError, never a crash, a hang or a huge allocation.
TEST(Convert, DamagedFilesFailCleanly) {
    test::TempFolder dir;
    const QList<FieldDef> fields = everyType();
    QList<Row> rows = everyTypeRows();
    // The full picture of 100 KB would make thousands of rounds slow, since each round writes the
    // memo file again.
    rows[0][7] = QByteArray(600, 'p');   // a small picture keeps the memo file small
    QRandomGenerator g(20);
    for (Format f : {Format::DbfCurrent, Format::DbfOlder, Format::Delimited, Format::Fixed}) {
        SCOPED_TRACE(int(f));
        const QString src = dir.file("src." + extension(f));
        writeAll(f, src, fields, rows);
        const QByteArray whole = readFile(src);
        const bool table = f == Format::DbfCurrent || f == Format::DbfOlder;
        const QByteArray memo = table ? readFile(memoPath(src)) : QByteArray();
        const QString p = dir.file("fuzz." + extension(f));
        // Writes the pair for one attempt and reads all rows. Rows are a valid result, because a
        // changed byte may lie in plain text. An error has to be number 15.
        auto attempt = [&](const QByteArray& b, const QByteArray& m) {
            writeFile(p, b);
            if (table) writeFile(memoPath(p), m);
            try {
                readAll(f, p, table ? QList<FieldDef>{} : fields);
            } catch (const StoreError& e) {
                EXPECT_TRUE(e.number() == 15) << e.text().toStdString();
            }
        };
        for (int n = 0; n < whole.size(); ++n) attempt(whole.left(n), memo);
        // Takes every seventh length only, with the table file whole, to test references to blocks
        // that are cut off.
        for (int n = 0; n < memo.size(); n += 7) attempt(whole, memo.left(n));
        for (int i = 0; i < 2000; ++i) {
            QByteArray b = whole, m = memo;
            const int flips = 1 + int(g.bounded(3));
            for (int k = 0; k < flips; ++k) {
                // For tables about one change in four goes to the memo file, the others to the
                // table file. Text formats have an empty memo, and the test for that keeps bounded
                // from being called with 0.
                if (table && !m.isEmpty() && g.bounded(4) == 0) m[int(g.bounded(m.size()))] = char(g.bounded(256));
                else b[int(g.bounded(b.size()))] = char(g.bounded(256));
            }
            attempt(b, m);
        }
    }
    // a header claiming 2^31 records in 200 bytes fails at once
    QByteArray claim(200, ' ');
    // Builds a header that is right in everything but the count: one field CODE of type 'C' and
    // width 4, a header length of 32 + 32 + 1 = 65 and a record length of 5. So the count is the
    // one thing left to refuse.
    claim.replace(0, 32, QByteArray(32, '\0'));
    claim[0] = 0x03;
    claim.replace(4, 4, QByteArray("\x00\x00\x00\x80", 4));
    claim[8] = char(65);
    claim[10] = 5;
    claim.replace(32, 32, QByteArray(32, '\0'));
    claim.replace(32, 4, "CODE");
    claim[43] = 'C';
    claim[48] = 4;
    claim[64] = 0x0D;
    writeFile(dir.file("claim.dbf"), claim);
    QString text;
    // openReader has to refuse the file itself, before a row is read or space for the promised
    // records is set aside.
    EXPECT_EQ(errorOf([&] { openReader(Format::DbfOlder, dir.file("claim.dbf")); }, &text), 15);
    EXPECT_TRUE(text.contains("promises 2147483648 records")) << text.toStdString();
}

// The call names the record, the field and the new value, and a map of what the caller last saw
// there. The field is written only if the record still holds those values; otherwise the call
// returns false and the file stays as it was.
TEST(Convert, InPlaceUpdateWritesOneField) {
    test::TempFolder dir;
    const QString p = dir.file("mats.dbf");
    const QList<FieldDef> fields{{"mat_code", 'C', 6, 0}, {"qty_plan", 'N', 8, 2}, {"qty_actual", 'N', 8, 2}};
    writeAll(Format::DbfOlder, p, fields,
             {{QString("BRICK"), 10.0, 0.0}, {QString("SAND"), 5.0, 1.0}, {QString("LIME"), 2.0, 0.0}});
    const QByteArray before = readFile(p);
    EXPECT_TRUE(updateDbfField(p, 2, "QTY_ACTUAL", 4.25, {{"mat_code", "SAND"}, {"qty_actual", 1.0}}));
    const QByteArray after = readFile(p);
    ASSERT_EQ(after.size(), before.size());
    int changed = 0;
    for (int i = 0; i < after.size(); ++i) changed += after[i] != before[i];
    // The header has 32 + 3 * 32 + 1 = 129 bytes and a record 1 + 6 + 8 + 8 = 23. Adding the first
    // record and the 15 bytes before the field gives 167.
    const int field = 32 + 3 * 32 + 1 + 23 + 1 + 6 + 8;   // record 2, past flag, code and planned
    EXPECT_EQ(after.mid(field, 8), QByteArray("    4.25"));
    // At most the eight bytes of the field may differ. Fewer can, where an old and a new character
    // are the same.
    EXPECT_LE(changed, 8);
    EXPECT_EQ(readAll(Format::DbfOlder, p).at(1).at(2), QVariant(4.25));
    // refused when the record no longer holds what the caller saw
    EXPECT_FALSE(updateDbfField(p, 2, "qty_actual", 9.0, {{"qty_actual", 1.0}}));
    EXPECT_FALSE(updateDbfField(p, 3, "qty_actual", 9.0, {{"mat_code", "SAND"}}));
    EXPECT_EQ(readFile(p), after);
    // Written with two decimals the value has ten characters and the field only 8. Record 9 of the
    // next call does not exist in a file of three, which counts as an error and not as a refusal.
    EXPECT_EQ(errorOf([&] { updateDbfField(p, 1, "qty_actual", 1234567.0, {}); }), 1411);
    EXPECT_EQ(errorOf([&] { updateDbfField(p, 9, "qty_actual", 1.0, {}); }), 15);
}

#ifdef QV_HAVE_SHAPELIB
// Checks the older layout with an independent reader, so that a mistake shared by our writer and
// our reader does not go unseen. Records and fields are counted from 0 in this library.
TEST(Convert, ShapelibReadsOurOlderLayout) {
    test::TempFolder dir;
    const QString p = dir.file("ours.dbf");
    const QList<FieldDef> fields{{"name", 'C', 12, 0}, {"amt", 'N', 7, 2}, {"qty", 'N', 5, 0}, {"when", 'D', 8, 0}, {"ok", 'L', 1, 0}};
    writeAll(Format::DbfOlder, p, fields,
             {{QString("  lead"), -999.99, qint64(42), QDate(2026, 3, 6), true}, {QString("Café"), 0.5, qint64(-7), QDate(), false}});
    DBFHandle h = DBFOpen(QFile::encodeName(p).constData(), "rb");
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(DBFGetRecordCount(h), 2);
    ASSERT_EQ(DBFGetFieldCount(h), 5);
    char name[12];
    int w = 0, d = 0;
    EXPECT_EQ(DBFGetNativeFieldType(h, 1), 'N');
    DBFGetFieldInfo(h, 1, name, &w, &d);
    EXPECT_STREQ(name, "AMT");
    EXPECT_EQ(w, 7);
    EXPECT_EQ(d, 2);
    EXPECT_DOUBLE_EQ(DBFReadDoubleAttribute(h, 0, 1), -999.99);
    EXPECT_EQ(DBFReadIntegerAttribute(h, 0, 2), 42);
    EXPECT_STREQ(DBFReadStringAttribute(h, 0, 3), "20260306");
    EXPECT_EQ(DBFReadLogicalAttribute(h, 0, 4)[0], 'T');
    // The library hands over the stored bytes without converting them, so é is the single byte E9,
    // and the padding is trimmed before the comparison.
    EXPECT_EQ(QByteArray(DBFReadStringAttribute(h, 1, 0)).trimmed(), QByteArray("Caf\xE9"));
    EXPECT_EQ(DBFReadIntegerAttribute(h, 1, 2), -7);
    EXPECT_EQ(DBFReadLogicalAttribute(h, 1, 4)[0], 'F');
    DBFClose(h);
}

TEST(Convert, WeReadWhatShapelibWrites) {
    test::TempFolder dir;
    const QString p = dir.file("theirs.dbf");
    DBFHandle h = DBFCreate(QFile::encodeName(p).constData());
    ASSERT_NE(h, nullptr);
    DBFAddNativeFieldType(h, "NAME", 'C', 10, 0);
    DBFAddNativeFieldType(h, "AMT", 'N', 8, 2);
    DBFAddNativeFieldType(h, "WHEN", 'D', 8, 0);
    DBFAddNativeFieldType(h, "OK", 'L', 1, 0);
    DBFWriteStringAttribute(h, 0, 0, "Caf\xE9");
    DBFWriteDoubleAttribute(h, 0, 1, -12.25);
    char date[] = "20260306";
    DBFWriteAttributeDirectly(h, 0, 2, date);
    DBFWriteLogicalAttribute(h, 0, 3, 'T');
    DBFWriteStringAttribute(h, 1, 0, "gone");
    DBFWriteDoubleAttribute(h, 1, 1, 1);
    // The date is left empty by the library's own means, and our reader has to turn that into an
    // empty QDate.
    DBFWriteNULLAttribute(h, 1, 2);
    DBFWriteLogicalAttribute(h, 1, 3, 'F');
    DBFWriteStringAttribute(h, 2, 0, "last");
    DBFWriteDoubleAttribute(h, 2, 1, 3.5);
    DBFWriteNULLAttribute(h, 2, 2);
    DBFWriteLogicalAttribute(h, 2, 3, 'F');
    // Marks the middle record after all three are filled, so the reader has to step over it to get
    // from the first to the last.
    DBFMarkRecordDeleted(h, 1, 1);
    // The file has to be closed before it is read, since the library may still hold the last
    // record and the header in memory.
    DBFClose(h);
    const QList<Row> rows = readAll(Format::DbfOlder, p);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0), Row({QString("Café"), -12.25, QDate(2026, 3, 6), true}));
    EXPECT_EQ(rows.at(1), Row({QString("last"), 3.5, QDate(), false}));
}
#endif

TEST(Convert, LibreOfficeCsvToDbfReadsHere) {
    const QString soffice = QStandardPaths::findExecutable("soffice");
    if (soffice.isEmpty()) GTEST_SKIP() << "LibreOffice is not installed";
    const auto oneAtATime = oneLibreOfficeAtATime();
    test::TempFolder dir;
    writeFile(dir.file("lo.csv"), "NAME,AMT\r\nCafe,12.5\r\nTea,-3\r\n");
    QProcess p;
    p.start(soffice, {"--headless", "-env:UserInstallation=file://" + dir.sub("profile"), "--convert-to", "dbf",
                      "--outdir", dir.sub("out"), dir.file("lo.csv")});
    ASSERT_TRUE(p.waitForFinished(120000));
    // LibreOffice chooses the types and widths of the fields, so the values below are compared as
    // text and as a number, not as whole rows.
    const QList<Row> rows = readAll(Format::DbfOlder, dir.file("out/lo.dbf"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).at(0).toString(), "Cafe");
    EXPECT_DOUBLE_EQ(rows.at(1).at(1).toDouble(), -3);
}

namespace {
// Each test starts with a new store that holds a data table of all types with three rows. dir is
// declared before db and so is destroyed after it: the database is closed before its folder goes.
struct StoreFiles : ::testing::Test {
    test::TempFolder dir;
    Database db;
    TableDef def{"lines", everyType()};
    void SetUp() override {
        // The order counts: the program part is opened first, then the data folder is attached,
        // and only then can a table be created in it.
        db.openProgram(dir.sub("prog"), true);
        db.attachData(dir.sub("data"), true);
        db.createTable(Role::Data, def);
        Alias a(db, "lines");
        const QList<Row> rows = everyTypeRows();
        for (const Row& r : rows) {
            QVariantMap v;
            for (int i = 0; i < def.fields.size(); ++i) v.insert(def.fields.at(i).name, r.at(i));
            a.append(v);
        }
    }
    // Reads a table in the order in which its rows were added and turns the stored values back
    // into those of the field types. It fits only tables with the fields of everyType in the same
    // order, as column i is read by the definition of field i. The name when is quoted because it
    // is a word of SQL.
    QList<Row> tableRows(const QString& t) {
        QList<Row> out;
        QSqlQuery q = db.exec(QString("SELECT name, amt, qty, \"when\", ok, stamp, notes, pic FROM %1 ORDER BY _recno").arg(db.qualified(t)));
        const TableDef d = db.tableDef(t);
        while (q.next()) {
            Row r;
            for (int i = 0; i < 8; ++i) r << d.fields.at(i).fromStored(q.value(i));
            out << r;
        }
        return out;
    }
};
} // namespace

// Runs the whole way from a table to a file and into a second table, for each format. What the
// format cannot carry is taken out of the expected rows by expected, so the other values must
// survive both conversions.
TEST_F(StoreFiles, WriteTableAndAppendIntoATempTable) {
    for (Format f : {Format::DbfCurrent, Format::DbfOlder, Format::Delimited, Format::Fixed}) {
        SCOPED_TRACE(int(f));
        const QString p = dir.file("lines." + extension(f));
        const WriteResult w = writeTable(db, "lines", f, p);
        EXPECT_EQ(w.rows, 3);
        TableDef work = def;
        work.name = "t_work";
        // The same name is used for each format. Rows left from an earlier one would come first in
        // the order of _recno and be compared in place of the new ones.
        db.createTable(Role::Temp, work, true);
        EXPECT_EQ(appendFile(db, "t_work", f, p), 3);
        const QList<Row> got = tableRows("t_work"), want = tableRows("lines");
        for (int i = 0; i < 3; ++i) EXPECT_EQ(got.at(i), expected(f, want.at(i))) << i;
    }
}

// Two good lines come before the bad one, whose 20 characters do not fit the 12 of the name. The
// rows already added must be taken back, so an append is either complete or leaves the table as it
// was.
TEST_F(StoreFiles, AFailedAppendChangesNothing) {
    const QString p = dir.file("bad.txt");
    writeFile(p, "\"ok\",1\r\n\"fine\",2\r\n\"this one is too long\",3\r\n");
    TableDef work{"t_work", {{"name", 'C', 12, 0}, {"qty", 'N', 5, 0}}};
    db.createTable(Role::Temp, work);
    Alias(db, "t_work").append({{"name", "before"}});
    QString text;
    EXPECT_EQ(errorOf([&] { appendFile(db, "t_work", Format::Delimited, p); }, &text), 15);
    EXPECT_TRUE(text.contains("bad.txt") && text.contains("line 3") && text.contains("NAME")) << text.toStdString();
    // Joins the names of all rows: the row from before the append must be there alone, without
    // "ok" and "fine".
    EXPECT_EQ(db.scalar("SELECT group_concat(name) FROM temp.t_work").toString(), "before");
    // and into a data table the same
    EXPECT_EQ(errorOf([&] { appendFile(db, "lines", Format::Delimited, p); }), 15);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM data.lines").toInt(), 3);
}

TEST_F(StoreFiles, TableFilesMatchFieldsByName) {
    // a file whose fields differ: extra ones dropped, missing ones empty, names case aside
    const QString p = dir.file("other.dbf");
    writeAll(Format::DbfOlder, p, {{"QTY", 'C', 4, 0}, {"EXTRA", 'C', 3, 0}, {"Name", 'C', 20, 0}},
             {{QString("12"), QString("zz"), QString("from file")}});
    TableDef work = def;
    work.name = "t_other";
    db.createTable(Role::Temp, work);
    EXPECT_EQ(appendFile(db, "t_other", Format::DbfOlder, p), 1);
    // In SQL a NULL operand would make the whole joined text NULL. The 0.0 therefore shows that
    // the amount missing from the file was stored as the empty value of its type, and the 12 that
    // the text was converted to a number.
    EXPECT_EQ(db.scalar("SELECT name || '/' || qty || '/' || amt FROM temp.t_other").toString(), "from file/12/0.0");
}
