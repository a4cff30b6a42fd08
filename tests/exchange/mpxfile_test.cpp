// Reading MPX files: lines, records and fields.
#include "exchange/mpxfile.h"
#include "platform/store/storeerror.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qv::test {
namespace {
using namespace qv::exchange;

// Checks how MPX files are split into lines and fields. The file test writes raw bytes through
// this helper, since the line ends and the bytes above 0x7F are the point, and reads them back
// with readLines; the field test works on single lines in memory.
QString writeTemp(const QTemporaryDir& dir, const QByteArray& bytes) {
    const QString path = dir.filePath("plan.mpx");
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
    return path;
}

TEST(MpxFile, LinesEndAtCrLfLfOrCrAndLongLinesAreCutOnlyWhenAsked) {
    QTemporaryDir dir;
    const QByteArray longLine = "70," + QByteArray(1100, 'x');
    const QString path = writeTemp(dir, "MPX,Microsoft Project,4.0\r\n40,ID\n\n50,1\r" + longLine + "\r\n\xe9t\xe9");
    const QList<QByteArray> whole = mpx::readLines(path);
    ASSERT_EQ(whole.size(), 6);
    EXPECT_EQ(whole.at(2), "");
    EXPECT_EQ(whole.at(4), longLine);
    EXPECT_EQ(mpx::text(whole.at(5)), QStringLiteral("\u00e9t\u00e9"));
    // The long line has 1,103 bytes, so a cut at 1,024 gives pieces of 1,024 and 79 and one list
    // entry more.
    const QList<QByteArray> cut = mpx::readLines(path, 1024);
    ASSERT_EQ(cut.size(), 7);
    EXPECT_EQ(cut.at(4).size(), 1024);
    EXPECT_EQ(cut.at(4) + cut.at(5), longLine);
    EXPECT_EQ(mpx::joinLines({"a", "", "b"}), "a\r\n\r\nb");
    EXPECT_EQ(mpx::readLines(writeTemp(dir, "")).size(), 0);
    try {
        mpx::readLines(dir.filePath("missing.mpx"));
        ADD_FAILURE();
    } catch (const StoreError& e) {
        EXPECT_EQ(e.number(), 1);
    }
}

TEST(MpxFile, RecordsAndFields) {
    EXPECT_EQ(mpx::recordOf("75,3,1"), 75);
    EXPECT_EQ(mpx::recordOf("70"), 70);
    EXPECT_EQ(mpx::recordOf("7"), -1);
    EXPECT_EQ(mpx::recordOf("MPX,Microsoft"), -1);
    // plainFields splits at every comma, quoted or not, which moves the later fields up by one;
    // quotedFields keeps a quoted comma inside its field, quotes included.
    const auto plain = mpx::plainFields("70,1,\"Design, build\",x");
    EXPECT_EQ(mpx::field(plain, 2), "\"Design");
    EXPECT_EQ(mpx::field(plain, 3), " build\"");
    EXPECT_EQ(mpx::field(plain, 9), "");
    const auto quoted = mpx::quotedFields("70,1,\"Design, build\",x");
    EXPECT_EQ(mpx::field(quoted, 0), "70");
    EXPECT_EQ(mpx::field(quoted, 2), "\"Design, build\"");
    EXPECT_EQ(mpx::field(quoted, 3), "x");
    struct {
        const char* text;
        double value;
    } values[] = {{"7", 7}, {" 12345", 12345}, {"-3", -3}, {"2.5h", 2.5}, {"x", 0}, {"", 0}, {"+4", 4}, {".5", 0.5}};
    // The number at the front is read and the rest ignored, so 2.5h gives 2.5; text without one
    // gives 0.
    for (const auto& v : values) EXPECT_DOUBLE_EQ(mpx::numericValue(v.text), v.value) << v.text;
}

} // namespace
} // namespace qv::test
