// The renderer over small fixtures: pages, group breaks, variables, page headers
// and footers, stretching text, repeated columns, passes over related aliases,
// and the text each page really paints.
#include "platform/expr/reportevaluator.h"
#include "platform/report/renderer.h"
#include "platform/store/alias.h"
#include "platform/store/database.h"
#include "support/reportrecorder.h"
#include "support/tempfolder.h"

#include <QBuffer>
#include <QPainter>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// A6 (298 x 420 pt) with 36 pt margins: bands of 20 pt between a 20 pt page
// header and a 20 pt page footer leave room for 15 bands a page.
LayoutBuilder hoursLayout(bool reprint) {
    // The reprint flag is passed to the group and decides whether its header is printed again when
    // the group runs on to another page. The header takes one of the 15 bands, so switching it on
    // also moves the later rows down.
    LayoutBuilder b("hours", "time_sum");
    // Both variables add up the same field. emp_hrs starts again with every emp_code group, so the
    // group footer prints one employee's sum, while all_hrs has no reset and runs on to the
    // summary band.
    b.page(QPageSize::A6)
        .variable("emp_hrs", "hours", CalcKind::Sum, ResetAt::Group, 0)
        .variable("all_hrs", "hours", CalcKind::Sum)
        .group("emp_code", false, reprint)
        .band(BandKind::PageHeader, 20).text("Timesheet Hours", {0, 0, 200, 14})
        .band(BandKind::GroupHeader, 20, 0).field("'Employee ' + emp_code", {0, 0, 200, 14})
        .band(BandKind::Detail, 20)
        .field("emp_code", {0, 0, 60, 14})
        .field("hours", {60, 0, 60, 14}, "99.99").align(TextAlign::Right)
        .band(BandKind::GroupFooter, 20, 0)
        .field("'Total ' + emp_code", {0, 0, 60, 14})
        .field("emp_hrs", {60, 0, 60, 14}, "999.99").align(TextAlign::Right)
        .band(BandKind::Summary, 20)
        .text("Grand", {0, 0, 60, 14})
        .field("all_hrs", {60, 0, 60, 14}, "999.99").align(TextAlign::Right)
        .band(BandKind::PageFooter, 20).field("'Page ' + ALLTRIM(STR(_pageno)) + ' of ' + ALLTRIM(STR(_pagetotal))", {0, 0, 200, 14});
    return b;
}

// The counts make a group run over a page end: ANN's header, 4 rows and total fill 6 of 15 bands,
// BOB's header takes the seventh, and 8 of his 20 rows fit before page 2. The sums to expect are
// 6.00, 40.00 and 0.50, together 46.50. Rows must come sorted by emp_code, since a group breaks
// where its value changes.
MemoryRowSource hoursRows() {
    QList<QVariantList> rows;
    for (int i = 0; i < 4; ++i) rows << QVariantList{"ANN", 1.5};
    for (int i = 0; i < 20; ++i) rows << QVariantList{"BOB", 2.0};
    for (int i = 0; i < 2; ++i) rows << QVariantList{"CAT", 0.25};
    return MemoryRowSource({"emp_code", "hours"}, rows);
}

// The lines a page paints, read back from a recording device.
QStringList paintedLines(const ReportRenderer& r, int page) {
    // The recorder takes the renderer's own page size, so positions are recorded in the
    // coordinates the page was laid out in.
    test::ReportRecorder rec(r.pageSize());
    QPainter p(&rec);
    r.renderPage(p, page);
    p.end();
    return rec.lines();
}

// Gives the painted texts one by one, in painting order, where paintedLines joins the texts
// standing on one line. That makes the result directly comparable with pageText().
QStringList paintedRuns(const ReportRenderer& r, int page) {
    test::ReportRecorder rec(r.pageSize());
    QPainter p(&rec);
    r.renderPage(p, page);
    p.end();
    QStringList out;
    for (const auto& run : rec.runs) out << run.text;
    return out;
}

QStringList repeat(const QString& line, int n) {
    QStringList out;
    for (int i = 0; i < n; ++i) out << line;
    return out;
}

} // namespace

// Lays the same 26 rows out with and without reprinted group headers. Both ways give 3 pages, but
// the rows fall differently on pages 2 and 3, so the expected lists branch on the flag.
TEST(ReportRender, GroupsBreakAndSumAcrossPages) {
    for (bool reprint : {false, true}) {
        SCOPED_TRACE(reprint ? "headers reprinted" : "headers once");
        const ReportLayout layout = hoursLayout(reprint).build();
        MemoryRowSource rows = hoursRows();
        // Layout, row source and evaluator are made fresh on each turn, so no sum or row position
        // from the first turn can reach the second.
        ExprReportEvaluator ev;
        ReportRenderer r(layout, rows, ev);
        test::ReportRecorder device(layout.page.sizePoints());
        // An assertion rather than an expectation: the checks below ask for pages 1 to 3 by number
        // and mean nothing if the count differs.
        ASSERT_EQ(r.paginate(device), 3);

        // Fills the page exactly: 1 + 4 + 1 bands for ANN and 1 + 8 for BOB make 15. The footer on
        // page 1 already names 3 pages, a total known only once the whole report has been laid
        // out.
        QStringList page1{"Timesheet Hours", "Employee ANN"};
        page1 << repeat("ANN 1.50", 4) << "Total ANN 6.00" << "Employee BOB" << repeat("BOB 2.00", 8) << "Page 1 of 3";
        EXPECT_EQ(paintedLines(r, 1), page1);

        // Without reprinting, 12 BOB rows, his total, CAT's header and one CAT row make 15 bands.
        // With it, BOB's header takes the first band and pushes that CAT row to page 3. BOB's
        // total is 40.00 either way, so the page break does not reset a group variable.
        QStringList page2{"Timesheet Hours"};
        if (reprint) page2 << "Employee BOB";
        page2 << repeat("BOB 2.00", 12) << "Total BOB 40.00" << "Employee CAT";
        if (!reprint) page2 << "CAT 0.25";
        page2 << "Page 2 of 3";
        EXPECT_EQ(paintedLines(r, 2), page2);

        QStringList page3{"Timesheet Hours"};
        // CAT's header was the last band of page 2, yet it is printed again here, because the
        // group's rows continue on a new page.
        if (reprint) page3 << "Employee CAT" << "CAT 0.25";
        page3 << "CAT 0.25" << "Total CAT 0.50" << "Grand 46.50" << "Page 3 of 3";
        EXPECT_EQ(paintedLines(r, 3), page3);

        // Every text laid out is painted.
        for (int n = 1; n <= r.pageCount(); ++n) EXPECT_EQ(paintedRuns(r, n), r.pageText(n)) << "page " << n;
    }
}

// Puts the reset rules side by side: n_pg starts again on each page, avg and lo with each group,
// and hi and last not at all. There is no detail band, so the rows show only through the variables
// in the footers and the page header.
TEST(ReportRender, GroupsStartOnNewPagesAndVariablesResetWhereTold) {
    LayoutBuilder b("calc");
    b.page(QPageSize::A6)
        .variable("n_pg", "hours", CalcKind::Count, ResetAt::Page)
        .variable("avg", "hours", CalcKind::Average, ResetAt::Group, 0)
        .variable("lo", "hours", CalcKind::Min, ResetAt::Group, 0)
        .variable("hi", "hours", CalcKind::Max)
        .variable("last", "emp_code")
        .group("emp_code", true)
        .band(BandKind::PageHeader, 20).field("hi + 1", {0, 0, 50, 14}, "99.99")   // typed before any row
        .band(BandKind::GroupFooter, 20, 0)
        .field("avg", {0, 0, 50, 14}, "99.99")
        .field("lo", {50, 0, 50, 14}, "99.99")
        .field("hi", {100, 0, 50, 14}, "99.99")
        .field("last", {150, 0, 50, 14})
        .band(BandKind::PageFooter, 20).field("n_pg", {0, 0, 50, 14});
    const ReportLayout layout = b.build();
    // The second group has a value above and one below the range of the first. A minimum that was
    // not reset would still come out as 0.50, but an average that was not reset would give 2.70
    // instead of 3.17.
    MemoryRowSource rows({"emp_code", "hours"}, {{"ANN", 1.0}, {"ANN", 3.0}, {"BOB", 7.0}, {"BOB", 0.5}, {"BOB", 2.0}});
    ExprReportEvaluator ev;
    ReportRenderer r(layout, rows, ev);
    test::ReportRecorder device(layout.page.sizePoints());
    ASSERT_EQ(r.paginate(device), 2);
    // The leading 1.00 is hi + 1 before any row was read, so an empty maximum must count as the
    // number 0. The group footer is printed when BOB's first row has been reached, and must still
    // show ANN's values: (1 + 3) / 2 = 2.00, lowest 1.00, highest 3.00.
    EXPECT_EQ(r.pageText(1), (QStringList{"1.00", "2.00", "1.00", "3.00", "ANN", "2"}));
    // The header shows 3 + 1 = 4.00, not 8.00: it is laid out before BOB's first row enters hi.
    // The average is 9.5 / 3 = 3.17, and n_pg counts 3 rows rather than 5 because the new page
    // reset it.
    EXPECT_EQ(r.pageText(2), (QStringList{"4.00", "3.17", "0.50", "7.00", "BOB", "3"}));
}

// Each row gives three texts: the stretching note, a code beside it, and one that starts at 16,
// below the note's designed bottom of 14. Only the last of these may move when the note grows.
TEST(ReportRender, StretchingTextPushesTheBandAndWhatLiesBelow) {
    LayoutBuilder b("notes");
    b.page(QPageSize::A6)
        .band(BandKind::Detail, 30)
        .field("notes", {0, 0, 80, 14}).stretch()
        .field("code", {100, 0, 40, 14})
        .field("'below'", {0, 16, 80, 14});
    const ReportLayout layout = b.build();
    const QString longNote = "one two three four five six seven eight nine ten eleven twelve";
    MemoryRowSource rows({"notes", "code"}, {{"short", "A"}, {longNote, "B"}, {"short", "C"}});
    ExprReportEvaluator ev;
    ReportRenderer r(layout, rows, ev);
    test::ReportRecorder device(layout.page.sizePoints());
    ASSERT_EQ(r.paginate(device), 1);
    const auto& ops = r.page(1).ops;
    // Three texts for each of three rows, in layout order, so ops 0 to 2 belong to the first row,
    // 3 to 5 to the long one and 6 starts the third. The indexes below rely on this.
    ASSERT_EQ(ops.size(), 9);
    const double top = layout.page.margins.top();
    EXPECT_DOUBLE_EQ(ops[0].rect.top(), top);
    EXPECT_DOUBLE_EQ(ops[3].rect.top(), top + 30);            // the long note's row
    const double grown = ops[3].rect.height();
    // The designed height is 14, so anything over 41 needs about three lines in the 80 pt wide
    // box. The test asks for a lower bound because the exact wrapping depends on the font.
    EXPECT_GT(grown, 3 * 14 - 1);                              // wrapped to several lines
    EXPECT_DOUBLE_EQ(ops[4].rect.top(), top + 30);            // beside it: not moved
    // The push is the growth alone, grown - 14, not the full height. A note grown to 56 would move
    // this text by 42, and the band's end by the same 42.
    EXPECT_DOUBLE_EQ(ops[5].rect.top(), top + 30 + 16 + grown - 14);   // below it: pushed
    EXPECT_DOUBLE_EQ(ops[6].rect.top(), top + 30 + 30 + grown - 14);   // the next row
    // The wrapped note is painted as several lines.
    const QStringList lines = paintedLines(r, 1);
    // Texts at the same height are read back as one line, so three unwrapped rows would give six
    // lines. More than eight means that the note itself was painted over several.
    EXPECT_GT(lines.size(), 3 + 3 + 2);
}

// The band's condition outranks the item's: row B has flag set but show off, and its 'flagged'
// must not appear. A has the band without the item, and C has both.
TEST(ReportRender, PrintWhenLeavesOutItemsAndBands) {
    LayoutBuilder b("when");
    b.page(QPageSize::A6)
        .band(BandKind::Detail, 20)
        .bandPrintWhen("show")
        .field("code", {0, 0, 40, 14})
        .field("'flagged'", {50, 0, 60, 14}).printWhen("flag");
    const ReportLayout layout = b.build();
    MemoryRowSource rows({"code", "show", "flag"}, {{"A", true, false}, {"B", false, true}, {"C", true, true}});
    ExprReportEvaluator ev;
    ReportRenderer r(layout, rows, ev);
    test::ReportRecorder device(layout.page.sizePoints());
    r.paginate(device);
    EXPECT_EQ(r.pageText(1), (QStringList{"A", "C", "flagged"}));
    EXPECT_DOUBLE_EQ(r.page(1).ops[1].rect.top(), layout.page.margins.top() + 20);   // B took no room
}

// The column item takes its columns from the row source at run time, so the layout names only the
// prefix. The header item prints the names with the prefix cut off, the detail item prints the
// values, and both step 40 pt per column so that they line up.
TEST(ReportRender, ColumnsRepeatOverEveryColumnWithThePrefix) {
    LayoutBuilder b("res_det");
    b.page(QPageSize::A6)
        .band(BandKind::PageHeader, 20).text("Week", {0, 0, 40, 14})
        .columns("_", {50, 0, 150, 14}, 40, true)
        .band(BandKind::Detail, 20).field("week", {0, 0, 40, 14})
        .columns("_", {50, 0, 150, 14}, 40, false, "999");
    const ReportLayout layout = b.build();
    // "total" stands between two matching columns and must be skipped without leaving a gap. A
    // column named just "_" matches too: its heading is empty once the prefix is cut, but its
    // value is still printed, which accounts for the last 0 on each detail line.
    MemoryRowSource rows({"week", "_ALPHA", "total", "_BETA", "_"}, {{"W1", 5, 12, 7, 0}, {"W2", 1, 1, 0, 0}});
    ExprReportEvaluator ev;
    ReportRenderer r(layout, rows, ev);
    test::ReportRecorder device(layout.page.sizePoints());
    r.paginate(device);
    EXPECT_EQ(paintedLines(r, 1), (QStringList{"Week ALPHA BETA", "W1 5 7 0", "W2 1 0 0"}));
    const auto& ops = r.page(1).ops;
    EXPECT_DOUBLE_EQ(ops[2].rect.left() - ops[1].rect.left(), 40);
}

// An unknown field must end pagination with a ReportError instead of printing a blank. The error
// is caught by hand because its text is checked too: it has to name the field, so that a faulty
// layout can be traced.
TEST(ReportRender, ExpressionErrorsStopTheReport) {
    LayoutBuilder b("bad");
    b.band(BandKind::Detail, 20).field("no_such_field", {0, 0, 40, 14});
    const ReportLayout layout = b.build();
    MemoryRowSource rows({"code"}, {{"A"}});
    ExprReportEvaluator ev;
    ReportRenderer r(layout, rows, ev);
    test::ReportRecorder device(layout.page.sizePoints());
    try {
        r.paginate(device);
        ADD_FAILURE() << "no error";
    } catch (const ReportError& e) {
        EXPECT_TRUE(e.text().contains("no_such_field")) << e.text().toStdString();
    }
}

// ---- over aliases -----------------------------------------------------------------------------

namespace {

// Four tables in three levels, clients over projects over activities, with departments as a lookup
// for clients. The rows include the gaps a pass has to survive: a project without activities, and
// a client with neither department nor projects.
struct AliasReport : ::testing::Test {
    test::TempFolder dir;
    Database db;
    void SetUp() override {
        db.openProgram(dir.sub("prog"), true);
        db.attachData(dir.sub("data"), true);
        // Builds an index with a single tag, so that setOrder(1) in the test below selects the key
        // the relations search by.
        auto index = [](const char* table, QStringList key) {
            TableIndex idx;
            idx.table = table;
            idx.tags = {IndexTag::of("key", key)};
            return idx;
        };
        db.registerIndex(index("client", {"clt_code"}));
        db.registerIndex(index("project", {"clt_code", "prj_code"}));
        db.registerIndex(index("activity", {"clt_code", "prj_code", "act_code"}));
        db.registerIndex(index("department", {"dep_code"}));
        db.createTable(Role::Data, {"client", {{"clt_code", 'C', 5, 0}, {"clt_name", 'C', 30, 0}, {"dep_code", 'C', 4, 0}}});
        db.createTable(Role::Data, {"project", {{"clt_code", 'C', 5, 0}, {"prj_code", 'C', 6, 0}, {"prj_desc", 'C', 30, 0}}});
        db.createTable(Role::Data, {"activity", {{"clt_code", 'C', 5, 0}, {"prj_code", 'C', 6, 0}, {"act_code", 'C', 4, 0}}});
        db.createTable(Role::Data, {"department", {{"dep_code", 'C', 4, 0}, {"dep_title", 'C', 30, 0}}});
        Alias c(db, "client"), p(db, "project"), a(db, "activity"), d(db, "department");
        d.append({{"dep_code", "D1"}, {"dep_title", "Audit"}});
        c.append({{"clt_code", "ACME"}, {"clt_name", "Acme Ltd"}, {"dep_code", "D1"}});
        // BETA has no dep_code and no projects, and must still appear in the report with its name
        // alone.
        c.append({{"clt_code", "BETA"}, {"clt_name", "Beta plc"}});
        c.append({{"clt_code", "ZED"}, {"clt_name", "Zed & Co"}, {"dep_code", "D1"}});
        p.append({{"clt_code", "ACME"}, {"prj_code", "P1"}, {"prj_desc", "Audit 2026"}});
        p.append({{"clt_code", "ACME"}, {"prj_code", "P2"}, {"prj_desc", "Tax"}});
        p.append({{"clt_code", "ZED"}, {"prj_code", "P9"}, {"prj_desc", "Payroll"}});
        for (const char* act : {"A1", "A2"}) a.append({{"clt_code", "ACME"}, {"prj_code", "P1"}, {"act_code", act}});
        a.append({{"clt_code", "ZED"}, {"prj_code", "P9"}, {"act_code", "Z1"}});
    }
};

} // namespace

// The pass must give one row for each activity, but also one for a project without activities and
// one for a client without projects; otherwise P2 or Beta plc would drop out of the report.
TEST_F(AliasReport, VisitsEachClientsProjectsAndTheirActivities) {
    Alias client(db, "client"), project(db, "project"), activity(db, "activity"), dept(db, "department");
    // The related tables are searched by their key order, so the order is chosen before the
    // relations are set.
    for (Alias* a : {&client, &project, &activity, &dept}) a->setOrder(1);
    client.setRelation(dept, {"dep_code"});
    // The last argument marks a relation with many rows on the other side: both of ACME's projects
    // are visited. The department relation above lacks it and finds one row per client.
    client.setRelation(project, {"clt_code"}, true);
    project.setRelation(activity, {"clt_code", "prj_code"}, true);

    LayoutBuilder b("clients", "client");
    b.page(QPageSize::A4)
        .variable("rows", "clt_code", CalcKind::Count)
        .group("clt_code")
        .band(BandKind::GroupHeader, 16, 0).field("clt_name + ' ' + department.dep_title", {0, 0, 200, 14})
        .band(BandKind::Detail, 16)
        .field("project.prj_code", {0, 0, 40, 14})
        .field("project.prj_desc", {50, 0, 100, 14})
        .field("activity.act_code", {160, 0, 40, 14})
        .band(BandKind::Summary, 16).field("rows", {0, 0, 40, 14});
    const ReportLayout layout = b.build();
    // The list names the aliases to pass over, outermost first. The department is not passed over
    // but only read, so its name is resolved through the function, which returns null for names it
    // does not know.
    AliasRowSource rows(client, {&project, &activity}, [&](const QString& name) { return name == "department" ? &dept : nullptr; });
    ExprReportEvaluator ev;
    ReportRenderer r(layout, rows, ev);
    test::ReportRecorder device(layout.page.sizePoints());
    ASSERT_EQ(r.paginate(device), 1);
    // The count of 5 is P1 with A1, P1 with A2, P2 alone, BETA alone, and P9 with Z1. BETA's
    // detail band has only empty fields and so adds no line to the painted page.
    EXPECT_EQ(paintedLines(r, 1), (QStringList{"Acme Ltd Audit", "P1 Audit 2026 A1", "P1 Audit 2026 A2", "P2 Tax",
                                               "Beta plc", "Zed & Co Audit", "P9 Payroll Z1", "5"}));
}

// Covers both sources of a picture: a file name fixed in the layout, and image bytes held in a
// field of the row.
TEST(ReportRender, PicturesComeFromAFileOrAField) {
    test::TempFolder dir;
    QImage logo(8, 4, QImage::Format_RGB32);
    logo.fill(Qt::red);
    ASSERT_TRUE(logo.save(dir.file("logo.png")));
    QImage stamp(3, 3, QImage::Format_RGB32);
    stamp.fill(Qt::blue);
    QByteArray blob;
    {
        // The buffer lives in its own block, so it is closed and gone before blob is put into the
        // rows.
        QBuffer buf(&blob);
        buf.open(QIODevice::WriteOnly);
        stamp.save(&buf, "PNG");
    }
    LayoutBuilder b("pics");
    b.page(QPageSize::A6)
        .band(BandKind::PageHeader, 40).picture({0, 0, 80, 40}, {}, "logo.png")
        .band(BandKind::Detail, 20).picture({0, 0, 20, 20}, "pic");
    const ReportLayout layout = b.build();
    MemoryRowSource rows({"pic"}, {{blob}, {QByteArray()}});
    ExprReportEvaluator ev;
    ReportRenderer r(layout, rows, ev);
    // The layout holds the bare name logo.png, so the folder has to be set before pagination looks
    // for the file.
    r.setPictureFolder(dir.path());
    test::ReportRecorder device(layout.page.sizePoints());
    r.paginate(device);
    const auto& ops = r.page(1).ops;
    ASSERT_EQ(ops.size(), 2);   // the empty picture field draws nothing
    // The picture keeps its own 8 x 4 pixels here, though its box is 80 x 40 pt.
    EXPECT_EQ(ops[0].image.size(), QSize(8, 4));
    EXPECT_EQ(ops[1].image.pixelColor(1, 1), QColor(Qt::blue));
}
