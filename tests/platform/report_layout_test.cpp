// Report layouts in their two files: round trips, missing and misnamed files,
// stored-expression order and the program a layout names.
#include "platform/report/layoutfile.h"
#include "support/tempfolder.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// Builds the layout the file tests share, with groups, variables, conditions and many kinds of
// item. The order of calls matters: items go to the band opened last, and calls such as font,
// align or printWhen apply to the item just added. A change here also changes the expression list
// expected further down.
ReportLayout sample() {
    LayoutBuilder b("TIMESHTS", "time_sum");
    b.page(QPageSize::Letter, QPageLayout::Landscape, {20, 30, 40, 50})
        .variable("tot_hrs", "tim_tot", CalcKind::Sum, ResetAt::Group, 1)
        .variable("lines", "emp_code", CalcKind::Count, ResetAt::Page)
        .group("emp_code", true, true)
        .group("prj_code")
        .band(BandKind::PageHeader, 30)
        .text("Hours by employee", {0, 0, 300, 20}).font("DejaVu Serif", 14).bold().align(TextAlign::Center)
        .band(BandKind::GroupHeader, 16, 0)
        .bandPrintWhen("!EMPTY(emp_code)")
        .field("emp_code + ' ' + emp_nm", {0, 0, 200, 14}).italic()
        .band(BandKind::Detail, 14)
        .field("tim_tot", {300, 0, 60, 14}, "99,999.99").align(TextAlign::Right).printWhen("tim_tot <> 0")
        .field("tim_notes", {0, 0, 290, 14}).stretch()
        .line({0, 13, 500, 0}, 0.25).color(Qt::gray)
        .box({0, 0, 500, 14}, 0, QColor(230, 230, 230))
        .picture({400, 0, 40, 14}, {}, "logo.png")
        .columns("_", {0, 0, 500, 14}, 35, false, "9999")
        .band(BandKind::GroupFooter, 14, 1)
        .field("tot_hrs", {300, 0, 60, 14}, "@Z 99,999.99")
        .band(BandKind::PageFooter, 14)
        .field("'Page ' + STR(_pageno)", {0, 0, 100, 14});
    return b.build();
}

struct LayoutFiles : ::testing::Test {
    test::TempFolder dir;
};

} // namespace

TEST_F(LayoutFiles, RoundTripsThroughItsTwoFilesUnchanged) {
    const ReportLayout l = sample();
    // One save writes a pair of files, and a layout counts as present only when both are there.
    LayoutFile::save(dir.path(), l);
    EXPECT_TRUE(QFile::exists(dir.file("TIMESHTS.qrl")));
    EXPECT_TRUE(QFile::exists(dir.file("TIMESHTS.qrt")));
    const ReportLayout back = LayoutFile::load(dir.path(), "TIMESHTS");
    EXPECT_EQ(back, l);
    // Saving what was read writes the same bytes: the format is stable.
    EXPECT_EQ(LayoutFile::layoutJson(back), LayoutFile::layoutJson(l));
    EXPECT_EQ(LayoutFile::textsJson(back), LayoutFile::textsJson(l));
}

TEST_F(LayoutFiles, NamesAreFoundWithoutRegardToCase) {
    LayoutFile::save(dir.path(), sample());
    for (const char* name : {"timeshts", "TimeShts", "TIMESHTS"}) {
        EXPECT_TRUE(LayoutFile::exists(dir.path(), name)) << name;
        EXPECT_EQ(LayoutFile::load(dir.path(), name).data, "time_sum") << name;
    }
    // Saving under another case rewrites the pair found, never a second pair.
    ReportLayout l = sample();
    // The name now differs only in case from the pair on disk. The folder must still hold two
    // files, and loading by the old spelling must give the new data.
    l.name = "timeshts";
    l.data = "changed";
    LayoutFile::save(dir.path(), l);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
    EXPECT_EQ(LayoutFile::load(dir.path(), "TIMESHTS").data, "changed");
}

TEST_F(LayoutFiles, EitherFileMissingIsDetected) {
    for (const char* suffix : {".qrt", ".qrl"}) {
        // Saving inside the loop puts back the file that the round before removed, so each round
        // lacks exactly one.
        LayoutFile::save(dir.path(), sample());
        ASSERT_TRUE(QFile::remove(dir.file(QString("TIMESHTS") + suffix)));
        EXPECT_FALSE(LayoutFile::exists(dir.path(), "TIMESHTS")) << suffix;
        try {
            LayoutFile::load(dir.path(), "TIMESHTS");
            ADD_FAILURE() << "loaded without " << suffix;
        } catch (const StoreError& e) {
            EXPECT_EQ(e.number(), err::FileDoesNotExist);
            // The error has to name the file that is missing, so its text must contain the suffix
            // removed in this round.
            EXPECT_TRUE(e.text().contains(suffix, Qt::CaseInsensitive)) << e.text().toStdString();
        }
    }
}

TEST_F(LayoutFiles, DamagedFilesAndUnsafeNamesAreRefused) {
    LayoutFile::save(dir.path(), sample());
    {
        // The file object lives in its own block, so it is closed and its bytes are written out
        // before load reads them.
        QFile f(dir.file("TIMESHTS.qrl"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("{ not json");
    }
    try {
        LayoutFile::load(dir.path(), "TIMESHTS");
        ADD_FAILURE() << "damaged layout loaded";
    } catch (const StoreError& e) {
        EXPECT_EQ(e.number(), err::FileNotValid);
    }
    // These names hold a path separator, start with a dot or are empty. validName and exists
    // answer false for them, while save throws.
    for (const char* bad : {"../TIMESHTS", "a/b", "", ".hidden", "x\\y"}) {
        EXPECT_FALSE(LayoutFile::validName(bad)) << bad;
        EXPECT_FALSE(LayoutFile::exists(dir.path(), bad)) << bad;
        EXPECT_THROW(LayoutFile::save(dir.path(), ReportLayout{bad, {}, {}, {}, {}, {}}), StoreError) << bad;
    }
}

TEST_F(LayoutFiles, CopyMakesBothFilesUnderTheNewName) {
    LayoutFile::save(dir.path(), sample());
    // The source is found whatever its case, and the copy takes the new name as given, in the
    // layout itself as well as in the file names.
    LayoutFile::copy(dir.path(), "timeshts", "MYREP");
    ReportLayout copy = LayoutFile::load(dir.path(), "myrep");
    EXPECT_EQ(copy.name, "MYREP");
    // The name takes part in the comparison, so it is set back before the rest is compared with
    // the sample.
    copy.name = "TIMESHTS";
    EXPECT_EQ(copy, sample());
    EXPECT_THROW(LayoutFile::copy(dir.path(), "NOSUCH", "OTHER"), StoreError);
    LayoutFile::remove(dir.path(), "MyRep");
    EXPECT_FALSE(QFile::exists(dir.file("MYREP.qrl")));
    EXPECT_FALSE(QFile::exists(dir.file("MYREP.qrt")));
}

TEST_F(LayoutFiles, StoredExpressionsComeInStoredOrder) {
    LayoutFile::save(dir.path(), sample());
    // Variables come first, then groups, then the bands in turn. A band's condition stands before
    // its items, and an item's condition right after its text, as "tim_tot <> 0" follows
    // "tim_tot". Fixed text is listed too, while lines, boxes and the picture add nothing.
    const QStringList expected{"tim_tot", "emp_code", "emp_code", "prj_code", "Hours by employee",
                               "!EMPTY(emp_code)", "emp_code + ' ' + emp_nm", "tim_tot", "tim_tot <> 0",
                               "tim_notes", "_", "tot_hrs", "'Page ' + STR(_pageno)"};
    EXPECT_EQ(LayoutFile::storedExpressions(dir.path(), "timeshts"), expected);
    // The list read from the files and the one taken from the layout in memory must agree.
    EXPECT_EQ(sample().expressions(), expected);
}

TEST(ExternalProgram, TheFirstExpressionNamingOneDecides) {
    struct Case {
        QStringList expressions;
        const char* program;
    };
    // The first expression holding the word decides, in any case of letters, and later ones are
    // not tried even if it yields nothing. The name is the trimmed text between the first "(" of
    // the whole expression and the ")" after it, so "'x' + External_Program(A) + (b)" gives A. A
    // bracket that is missing or out of order gives an empty name.
    const Case cases[] = {
        {{"emp_code", "EXTERNAL_PROGRAM(prog_sum)"}, "prog_sum"},
        {{"external_program( prog_sum )"}, "prog_sum"},
        {{"'x' + External_Program(A) + (b)"}, "A"},
        {{"IIF(.T., 1, 2) EXTERNAL_PROGRAM(x)"}, ".T., 1, 2"},   // the first "(" of the text
        {{"EXTERNAL_PROGRAM(first)", "EXTERNAL_PROGRAM(second)"}, "first"},
        {{"EXTERNAL_PROGRAM", "EXTERNAL_PROGRAM(second)"}, ""},   // the first holder names none
        {{"EXTERNAL_PROGRAM)x("}, ""},
        {{"EXTERNAL_PROGRAM(unclosed"}, ""},
        {{"EXTERNAL_PROG(x)", "emp_code"}, ""},
        {{}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(externalProgram(c.expressions), c.program) << c.expressions.join(" | ").toStdString();
}
