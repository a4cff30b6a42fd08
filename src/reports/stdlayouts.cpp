/*
 * Builds the page layouts of the standard reports in memory and hands them back as one list from
 * standardLayouts(). Most are plain tables: tabular() turns a list of Col entries into the
 * variables, groups and bands of a LayoutBuilder. RESDET, with its columns() calls, and CLIENTS,
 * with its indented levels, drive the builder directly. Field contents are expressions held as
 * strings, so the tables, columns and memory variables they name have to exist when a report runs,
 * not when the list is built.
 */
#include "reports/stdlayouts.h"

namespace qv {

namespace {

// One column of a tabular() report. The expression feeds the detail field and, where sum is set,
// the running totals as well, so a summed column needs a numeric one. A filled format is passed to
// the field and also turns the caption and the values to the right; an empty one leaves the
// default alignment. The first character of the format is read to tell the two apart, so it must
// not be null.
struct Col {
    const char* caption;
    const char* expr;
    double width;
    const char* format = "";
    bool sum = false;
};

constexpr double RowH = 13;

// The criteria of a run, under the title.
const char* const DatesLine = "IIF(EMPTY(mFromDate) AND EMPTY(mToDate), \"All dates\", \"From \" + DTOC(mFromDate) + "
                              "\" to \" + DTOC(mToDate))";
// Each code adds its piece only when it is filled: a run limited to client ABC prints "Codes: "
// followed by " client ABC". With no code set, the bare "Codes: " remains.
const char* const CodesLine =
    "\"Codes: \" + IIF(EMPTY(mdepcode), \"\", \" dept \" + mdepcode) + IIF(EMPTY(mcltcode), \"\", \" client \" + "
    "mcltcode) + IIF(EMPTY(mprjcode), \"\", \" project \" + mprjcode) + IIF(EMPTY(mactcode), \"\", \" activity \" + "
    "mactcode) + IIF(EMPTY(mempcode), \"\", \" employee \" + mempcode)";

// A columnar layout: title and criteria, column captions on every page, one
// line per row, optional groups with subtotals, totals at the end, page numbers.
ReportLayout tabular(const char* name, const char* data, const char* title, const QList<Col>& cols,
                     const QStringList& groups = {}, const QStringList& groupCaptions = {}, bool criteria = true,
                     QPageLayout::Orientation o = QPageLayout::Landscape, const QStringList& heading = {}) {
    LayoutBuilder b(QString::fromLatin1(name), QString::fromLatin1(data));
    b.page(QPageSize::A4, o, {28, 28, 28, 28});
    // The usable width in points: A4 is 842 by 595, and the margins of 28 on both sides leave 842
    // - 56 = 786 across or 595 - 56 = 539 upright. The column widths of a table have to stay
    // within this sum; those of PROGSUM use all 786.
    const double width = o == QPageLayout::Landscape ? 786 : 539;
    int v = 0;
    // v numbers the summed columns from 0, and totals() reads the names made from it. In TSPROJ,
    // Hours, Cost and Charge become 0, 1 and 2, so the client subtotals are g0_0 to g0_2, the
    // project subtotals g1_0 to g1_2 and the report totals t_0 to t_2. Each group has its own set
    // because each set restarts at the break of a different group.
    for (const Col& c : cols)
        if (c.sum) {
            for (int g = 0; g < groups.size(); ++g)
                b.variable(QStringLiteral("g%1_%2").arg(g).arg(v), QString::fromLatin1(c.expr), CalcKind::Sum,
                           ResetAt::Group, g);
            b.variable(QStringLiteral("t_%1").arg(v), QString::fromLatin1(c.expr), CalcKind::Sum);
            ++v;
        }
    // Groups run from the outermost inwards. The position in this list is the index g that the
    // variables above and the group bands below refer to.
    for (const QString& g : groups) b.group(g);
    // The title takes 20 and the next row starts at 22. Each heading adds one row: the two of
    // PROGSUM give 26 + 2 * 13 = 52, and its second heading runs from 35 to 48.
    b.band(BandKind::Title, (criteria ? 48 : 26) + RowH * double(heading.size()))
        .text(QString::fromLatin1(title), {0, 0, width, 20})
        .font(QStringLiteral("DejaVu Sans"), 14)
        .bold();
    // Headings are expressions, unlike the title, which is fixed text. They start at the same
    // height as the criteria below, so a layout uses one or the other: PROGSUM gives headings and
    // switches the criteria off.
    for (int i = 0; i < heading.size(); ++i) b.field(heading.at(i), {0, 22 + RowH * i, width, RowH});
    if (criteria) {
        b.field(QString::fromLatin1(DatesLine), {0, 22, width / 2, RowH});
        b.field(QString::fromLatin1(CodesLine), {width / 2, 22, width / 2, RowH});
    }
    b.band(BandKind::PageHeader, RowH + 6);
    double x = 0;
    for (const Col& c : cols) {
        // The 4 taken off the width keeps neighbouring columns apart. The detail band repeats the
        // same walk over the widths, which is what puts each caption above its values.
        b.text(QString::fromLatin1(c.caption), {x, 0, c.width - 4, RowH}).bold();
        if (*c.format) b.align(TextAlign::Right);
        x += c.width;
    }
    b.line({0, RowH + 2, width, 0});
    for (int g = 0; g < groups.size(); ++g) {
        b.band(BandKind::GroupHeader, RowH + 4, g);
        // Without a caption of its own, a group shows the expression it breaks on.
        b.field(groupCaptions.value(g, groups[g]), {0, 2, width, RowH}).bold();
    }
    b.band(BandKind::Detail, RowH);
    x = 0;
    for (const Col& c : cols) {
        b.field(QString::fromLatin1(c.expr), {x, 0, c.width - 4, RowH}, QString::fromLatin1(c.format));
        if (*c.format) b.align(TextAlign::Right);
        x += c.width;
    }
    // Writes one band of totals, for a group's end or the report's. n has to count the summed
    // columns in the same order as v did, since prefix and n together rebuild the variable's name.
    // cx moves over the other columns too, so that a total stands under its own values. The
    // caption is an expression, hence the quotes inside its text.
    auto totals = [&](BandKind kind, int g, const QString& caption, const QString& prefix) {
        b.band(kind, RowH + 6, g);
        b.line({0, 1, width, 0});
        b.field(caption, {0, 3, 200, RowH}).bold();
        double cx = 0;
        int n = 0;
        for (const Col& c : cols) {
            if (c.sum)
                b.field(prefix + QString::number(n++), {cx, 3, c.width - 4, RowH}, QString::fromLatin1(c.format))
                    .align(TextAlign::Right)
                    .bold();
            cx += c.width;
        }
    };
    const bool sums = v > 0;
    // The innermost group closes first, so in TSPROJ the project subtotal (g = 1) stands above the
    // client subtotal (g = 0). The caption is joined to "Total " with a plus, so it has to be a
    // character expression. Groups without any summed column get no footer.
    for (int g = int(groups.size()) - 1; g >= 0 && sums; --g)
        totals(BandKind::GroupFooter, g, QStringLiteral("\"Total \" + ") + groupCaptions.value(g, groups[g]),
               QStringLiteral("g%1_").arg(g));
    // The report total belongs to no group, hence the -1, and uses the t_ variables, which were
    // declared without a group to restart at.
    if (sums) totals(BandKind::Summary, -1, QStringLiteral("\"Report total\""), QStringLiteral("t_"));
    // STR pads its number with blanks on the left; ALLTRIM removes them so that no gap follows
    // "Page ".
    b.band(BandKind::PageFooter, RowH + 4)
        .field(QStringLiteral("\"Printed \" + DTOC(DATE())"), {0, 4, 200, RowH})
        .field(QStringLiteral("\"Page \" + ALLTRIM(STR(_pageno))"), {width - 100, 4, 100, RowH})
        .align(TextAlign::Right);
    return b.build();
}

// Either mask makes tabular() align a column to the right, but neither asks for a total: Budget in
// PRJLIST has Money and no sum.
const char* const Money = "9,999,999.99";
const char* const Hours = "99,999.99";

} // namespace

// The three time_sum reports print clt_nm, act_nm, emp_nm or prj_nm, which addManagers() in
// time_sum.cpp puts into the temporary table; the functions that build that table do not. Groups
// break where the value changes from row to row, so the rows have to arrive sorted by the group
// expressions.
QList<ReportLayout> standardLayouts() {
    QList<ReportLayout> out;
    // time reports: the summary's own name columns, grouped as the definitions sort
    out << tabular("TSDETAIL", "time_sum", "Timesheet Detail",
                   {{"Period", "per_end", 70}, {"Client", "clt_code", 50}, {"Client name", "clt_nm", 130},
                    {"Project", "prj_code", 50}, {"Activity", "act_code", 50}, {"Description", "act_nm", 130},
                    {"Class", "tim_ccode", 36}, {"Hours", "tim_tot", 70, Hours, true},
                    {"Cost", "cost", 90, Money, true}, {"Charge", "charge", 90, Money, true}},
                   {QStringLiteral("emp_code")}, {QStringLiteral("emp_code + \"  \" + emp_nm")});
    // The inner group carries the client code as well. Were project 100 of one client followed by
    // project 100 of the next, prj_code alone would not change, but the joined key does.
    out << tabular("TSPROJ", "time_sum", "Time Summary by Project",
                   {{"Activity", "act_code", 60}, {"Description", "act_nm", 170}, {"Employee", "emp_code", 70},
                    {"Name", "emp_nm", 150}, {"Period", "per_end", 70}, {"Hours", "tim_tot", 80, Hours, true},
                    {"Cost", "cost", 90, Money, true}, {"Charge", "charge", 90, Money, true}},
                   {QStringLiteral("clt_code"), QStringLiteral("clt_code + prj_code")},
                   {QStringLiteral("clt_code + \"  \" + clt_nm"), QStringLiteral("prj_code + \"  \" + prj_nm")});
    out << tabular("TSEMP", "time_sum", "Time Summary by Employee",
                   {{"Client", "clt_code", 50}, {"Project", "prj_code", 50}, {"Title", "prj_nm", 170},
                    {"Activity", "act_code", 50}, {"Description", "act_nm", 150}, {"Period", "per_end", 70},
                    {"Hours", "tim_tot", 70, Hours, true}, {"Cost", "cost", 80, Money, true},
                    {"Charge", "charge", 80, Money, true}},
                   {QStringLiteral("emp_code")}, {QStringLiteral("emp_code + \"  \" + emp_nm")});
    // The heading takes the name through the alias employee1, which has to stand on the employee
    // of the current expense row.
    out << tabular("EXPLIST", "expn_sec", "Expense Listing",
                   {{"Period", "exp_medate", 66}, {"Date", "exp_date", 66}, {"Client", "clt_code", 46},
                    {"Project", "prj_code", 50}, {"Activity", "act_code", 50}, {"Description", "exp_descr", 190},
                    {"Net", "exp_net", 80, Money, true}, {"VAT", "exp_vata", 70, Money, true},
                    {"Gross", "exp_total", 80, Money, true}},
                   {QStringLiteral("emp_code")},
                   {QStringLiteral("emp_code + \"  \" + ALLTRIM(employee1.emp_inits) + \" \" + employee1.emp_lname")});
    // A plain list: no groups, no summed column and so no totals band, and no line of dates and
    // codes under the title.
    out << tabular("CLTLIST", "client", "Client List",
                   {{"Code", "clt_code", 60}, {"Name", "clt_name", 220}, {"Town", "clt_town", 140},
                    {"Contact", "clt_contac", 180}, {"Telephone", "clt_telp", 120}},
                   {}, {}, false);
    // The client's name is read through the alias client, which has to follow the current project.
    out << tabular("PRJLIST", "project", "Project List",
                   {{"Client", "clt_code", 50}, {"Client name", "client.clt_name", 180}, {"Project", "prj_code", 60},
                    {"Title", "prj_desc", 220}, {"Manager", "emp_code", 70}, {"Budget", "prj_budval", 100, Money}},
                   {}, {}, false);
    out << tabular("ACTLIST", "activity", "Activity List",
                   {{"Client", "clt_code", 50}, {"Client name", "client.clt_name", 160}, {"Project", "prj_code", 60},
                    {"Activity", "act_code", 60}, {"Description", "act_desc", 220}, {"Charge", "act_charge", 80, Money},
                    {"Cost", "act_cost", 80, Money}},
                   {}, {}, false);
    out << tabular("EMPLIST", "employee", "Employee List",
                   {{"Code", "emp_code", 70}, {"Initials", "emp_inits", 60}, {"Surname", "emp_lname", 160},
                    {"Department", "dep_code", 76}, {"Title", "department.dep_title", 150}, {"Function", "job_code", 70},
                    {"Description", "job.job_title", 150}},
                   {}, {}, false, QPageLayout::Landscape);
    // The columns add up to 60 + 260 + 90 = 410, which fits the 539 of an upright page.
    out << tabular("DEPLIST", "department", "Department List",
                   {{"Code", "dep_code", 60}, {"Title", "dep_title", 260}, {"Manager", "emp_code", 90}}, {}, {}, false,
                   QPageLayout::Portrait);
    out << tabular("JOBLIST", "job", "Job List", {{"Code", "job_code", 80}, {"Title", "job_title", 280}}, {}, {}, false,
                   QPageLayout::Portrait);
    out << tabular("MISSING", "dates", "Missing Timesheets",
                   {{"Department", "dep_code", 76}, {"Employee", "emp_code", 80}, {"Name", "emp_name", 200},
                    {"Period", "tim_wedate", 80}, {"Reason", "notes", 300}});
    // The figures are read through proj_sec, while the group breaks on the project's own codes, so
    // the months of one project stand under one heading and end in a subtotal.
    out << tabular("BUDGDET", "project", "Project Budgets by Month",
                   {{"Year", "proj_sec.bud_year", 50}, {"Month", "proj_sec.bud_month", 50},
                    {"Budget", "proj_sec.bud_budget", 90, Money, true}, {"Charge", "proj_sec.bud_timval", 90, Money, true},
                    {"Budget cost", "proj_sec.bud_cst", 90, Money, true}, {"Cost", "proj_sec.bud_timcst", 90, Money, true},
                    {"Budget hours", "proj_sec.bud_budhrs", 90, Hours, true}, {"Hours", "proj_sec.bud_acthrs", 90, Hours, true}},
                   {QStringLiteral("clt_code + prj_code")},
                   {QStringLiteral("clt_code + \"  \" + prj_code + \"  \" + prj_desc + \"  \" + client.clt_name")}, false);
    // The totals here are held by the project row itself, so there is no grouping, only a report
    // total.
    out << tabular("BUDGSUM", "project", "Project Budget Summary",
                   {{"Client", "clt_code", 50}, {"Project", "prj_code", 56}, {"Title", "prj_desc", 170},
                    {"Budget", "prj_budval", 80, Money, true}, {"Charge", "prj_timval", 80, Money, true},
                    {"Budget cost", "prj_budcst", 80, Money, true}, {"Cost", "prj_timcst", 80, Money, true},
                    {"Budget hours", "prj_budhrs", 80, Hours, true}, {"Hours", "prj_acthrs", 80, Hours, true}},
                   {}, {}, false);
    out << tabular("RESSUM", "actstaff", "Staff Allocations",
                   {{"Employee", "emp_code", 70}, {"Name", "ALLTRIM(employee.emp_inits) + \" \" + employee.emp_lname", 180},
                    {"Client", "clt_code", 60}, {"Project", "prj_code", 60}, {"Activity", "act_code", 60}},
                   {}, {}, true);
    {
        // This layout lists just the employee and the period by name; the rest of the row is left
        // to columns(). Caption and detail calls share the same prefix, rectangle and 60, so
        // changing one without the other would put the values out of line with their captions. The
        // rectangle starts where Period ends, and 140 + 646 fills the 786.
        LayoutBuilder b(QStringLiteral("RESDET"), QStringLiteral("stafflst"));
        b.page(QPageSize::A4, QPageLayout::Landscape, {28, 28, 28, 28})
            .band(BandKind::Title, 26)
            .text(QStringLiteral("Resource Detail"), {0, 0, 786, 20})
            .font(QStringLiteral("DejaVu Sans"), 14)
            .bold()
            .band(BandKind::PageHeader, RowH + 6)
            .text(QStringLiteral("Employee"), {0, 0, 70, RowH})
            .bold()
            .text(QStringLiteral("Period"), {70, 0, 70, RowH})
            .bold()
            .columns(QStringLiteral("_"), {140, 0, 646, RowH}, 60, true)
            .bold()
            .band(BandKind::Detail, RowH)
            .field(QStringLiteral("emp_code"), {0, 0, 70, RowH})
            .field(QStringLiteral("period"), {70, 0, 70, RowH})
            .columns(QStringLiteral("_"), {140, 0, 646, RowH}, 60, false, QString::fromLatin1(Hours));
        out << b.build();
    }
    // the progress summary: its program leaves rep_data, a line per project
    out << tabular("PROGSUM", "rep_data", "Progress Summary",
                   {{"Client", "clt_code", 46}, {"Client name", "clt_name", 105}, {"Project", "prj_code", 50},
                    {"Title", "prj_desc", 113}, {"Manager", "proj_mgr", 56}, {"Dept", "dep_code", 36},
                    {"Actual", "act_tothrs", 76, Hours, true}, {"Act. period", "act_perhrs", 76, Hours, true},
                    {"Planned", "pln_tothrs", 76, Hours, true}, {"Plan. period", "pln_perhrs", 76, Hours, true},
                    {"Remaining", "rem_hrs", 76, Hours, true}},
                   {}, {}, false, QPageLayout::Landscape,
                   {QStringLiteral("EXTERNAL_PROGRAM(prog_sum) + IIF(nPeriodType = 2, \"Week \", \"Period \") + cMonthEnd + "
                                   "\":  \" + DTOC(s_date) + \" to \" + DTOC(f_date)"),
                    QStringLiteral("FilterName")});
    {
        // every client, its projects, their activities
        LayoutBuilder b(QStringLiteral("CLIENTS"), QStringLiteral("client"));
        // The second group joins client and project code, as in TSPROJ. Each level is indented by
        // 20 more and made narrower by as much (539, 519, 499), so that all three end at the right
        // margin. The project and activity texts come through their aliases, so the run has to
        // step through the activities of each project of each client.
        b.page(QPageSize::A4, QPageLayout::Portrait, {28, 28, 28, 28})
            .group(QStringLiteral("clt_code"))
            .group(QStringLiteral("clt_code + project.prj_code"))
            .band(BandKind::Title, 26)
            .text(QStringLiteral("Client / Project / Activity"), {0, 0, 539, 20})
            .font(QStringLiteral("DejaVu Sans"), 14)
            .bold()
            .band(BandKind::GroupHeader, RowH + 4, 0)
            .field(QStringLiteral("clt_code + \"  \" + clt_name"), {0, 2, 539, RowH})
            .bold()
            .band(BandKind::GroupHeader, RowH, 1)
            .field(QStringLiteral("project.prj_code + \"  \" + project.prj_desc"), {20, 0, 519, RowH})
            .band(BandKind::Detail, RowH)
            .field(QStringLiteral("activity.act_code + \"  \" + activity.act_desc"), {40, 0, 499, RowH})
            .band(BandKind::PageFooter, RowH + 4)
            .field(QStringLiteral("\"Page \" + ALLTRIM(STR(_pageno))"), {439, 4, 100, RowH})
            .align(TextAlign::Right);
        out << b.build();
    }
    return out;
}

} // namespace qv
