/*
 * Makes the report layouts of the sheets and provides the dialog that the printing screens derive
 * from. The layout functions describe their columns and headings as data and pass them to
 * tableLayout, which places them in bands; the weekly layout is then adjusted item by item.
 * Printing takes another path: printWorkTable loads a layout by name from the program folder and
 * runs it over a work table. The dialog holds the print option and the two dates, and a derived
 * class reads them through option, fromDate and toDate when its start is called.
 */
#include "sheets/sheetprint.h"

#include "platform/report/layoutfile.h"
#include "platform/report/output.h"
#include "platform/report/sessionreport.h"
#include "platform/session.h"
#include "platform/ui/fieldformat.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace qv {

// The assignment is reached only when the load succeeds, so after a failure the caller's layout
// keeps what it held before.
bool loadSheetLayout(Session& s, const QString& name, ReportLayout& layout) {
    try {
        layout = LayoutFile::load(s.programFolder, name);
        return true;
    } catch (const StoreError&) {
        s.ui().messageBox(QStringLiteral("The report layout %1 is missing or cannot be read.\n"
                                         "Nothing has been printed.")
                              .arg(name),
                          Buttons::Ok, Icon::Stop, Button::Ok, QStringLiteral("Harnwick Error Message"));
        return false;
    }
}

// The layout is loaded first, so a missing one ends the call before the table is opened. The
// report starts from the first row wherever the alias stood. Only a result of Printed counts as
// true.
bool printWorkTable(Session& s, const QString& layoutName, const QString& table) {
    ReportLayout layout;
    if (!loadSheetLayout(s, layoutName, layout)) return false;
    Alias& rows = s.openAlias(table);
    rows.goTop();
    SessionReport report(s, layout, rows);
    return printReport(s.ui(), report.renderer(), layout.name) == PrintResult::Printed;
}

// ---- layouts -------------------------------------------------------------------

namespace {

// One column of a table, giving its heading, detail field and optional footer sum. The defaults
// let a plain text column be written with three values.
struct Col {
    QString head;
    QString expr;
    double width;
    QString format = {};
    bool right = false;
    QString sum = {};   // the report variable printed under the column in the footer
};

// One caption and value pair in the group header; the width is that of the value alone, as
// captions have a fixed width.
struct Heading {
    QString caption;
    QString expr;
    double width;
};

// A page per group: a title and the group's headings, the column headings, a line per
// row, and the column sums of the group.
ReportLayout tableLayout(const QString& name, const QString& data, const QString& title, const QString& groupExpr,
                         const QList<Heading>& headings, const QList<Col>& cols, double detailHeight = 13) {
    LayoutBuilder b(name, data);
    b.page(QPageSize::A4, QPageLayout::Landscape);
    // Each summed column gets a variable over the same expression as its detail field, restarted
    // for each group. The names in sum must therefore differ within one layout.
    for (const Col& c : cols)
        if (!c.sum.isEmpty()) b.variable(c.sum, c.expr, CalcKind::Sum, ResetAt::Group, 0);
    b.group(groupExpr, true, true);
    b.band(BandKind::GroupHeader, 46, 0);
    b.text(title, {0, 0, 300, 16}).bold().font(QStringLiteral("DejaVu Sans"), 12);
    // Headings run from left to right, each taking 72 for its caption, its own width, and a gap of
    // 10. After an Employee heading of width 200 the next caption starts at 282 and its value at
    // 354.
    double x = 0;
    for (const Heading& h : headings) {
        b.text(h.caption, {x, 18, 70, 12}).bold();
        b.field(h.expr, {x + 72, 18, h.width, 12});
        x += 72 + h.width + 10;
    }
    // Column headings, detail fields and footer sums each start again from 0 and add the same
    // widths, which keeps them lined up. The 2 taken off each item leaves a gap between
    // neighbours.
    x = 0;
    for (const Col& c : cols) {
        b.text(c.head, {x, 34, c.width - 2, 12}).bold();
        if (c.right) b.align(TextAlign::Right);
        x += c.width;
    }
    b.band(BandKind::Detail, detailHeight);
    x = 0;
    for (const Col& c : cols) {
        b.field(c.expr, {x, 0, c.width - 2, 12}, c.format);
        if (c.right) b.align(TextAlign::Right);
        x += c.width;
    }
    b.band(BandKind::GroupFooter, 20, 0);
    // x still holds the full width of the columns from the detail loop, so the rule spans the
    // table exactly.
    b.line({0, 2, x, 0});
    // The caption is written once, 60 to the left of the first summed column, and is held at the
    // left edge if that would be negative. In the expense layouts Net starts at 590, so "Totals"
    // stands at 530.
    double at = 0;
    bool captioned = false;
    for (const Col& c : cols) {
        if (!c.sum.isEmpty()) {
            if (!captioned) b.text(QStringLiteral("Totals"), {qMax(0.0, at - 60), 4, 58, 12}).bold();
            captioned = true;
            b.field(c.sum, {at, 4, c.width - 2, 12}, c.format).align(TextAlign::Right).bold();
        }
        at += c.width;
    }
    return b.build();
}

// A right-aligned amount with two decimals; without a sum name it has no footer total.
Col money(const char* head, const char* expr, double width, const char* sum = "") {
    return {QLatin1String(head), QLatin1String(expr), width, QStringLiteral("9999999.99"), true, QLatin1String(sum)};
}
Col text(const char* head, const char* expr, double width) { return {QLatin1String(head), QLatin1String(expr), width}; }
// Builds a report expression, not the text itself: clt_code and clt_name give ALLTRIM(clt_code) +
// " " + ALLTRIM(clt_name), evaluated for each row.
QString named(const char* code, const char* name) {
    return QStringLiteral("ALLTRIM(%1) + \" \" + ALLTRIM(%2)").arg(QLatin1String(code), QLatin1String(name));
}

} // namespace

ReportLayout expenseLayout(bool daily) {
    // Both forms come to a table width of 782. The daily one adds Day and Kind (50 + 70 = 120) and
    // wins it back from the three name columns (3 x 22 = 66) and the description (54). A change to
    // one width needs a matching change elsewhere to keep this.
    const double w = daily ? 78 : 100;
    QList<Col> cols = {text("Date", "exp_date", 52)};
    if (daily) cols += {text("Day", "weekday", 50), text("Kind", "exp_code", 70)};
    cols += {{QStringLiteral("Client"), named("clt_code", "clt_name"), w},
             {QStringLiteral("Project"), named("prj_code", "prj_desc"), w},
             {QStringLiteral("Activity"), named("act_code", "act_desc"), w},
             text("Description", "exp_descr", daily ? 96 : 150),
             {QStringLiteral("Quantity"), QStringLiteral("exp_quant"), 44, QStringLiteral("99999.99"), true},
             {QStringLiteral("Rate"), QStringLiteral("exp_q_rate"), 44, QStringLiteral("99999.99"), true},
             money("Net", "exp_net", 52, "net"),
             {QStringLiteral("VAT %"), QStringLiteral("exp_vatr"), 34, QStringLiteral("99.99"), true},
             money("VAT", "exp_vata", 50, "vat"),
             money("Total", "exp_total", 56, "gross")};
    // Grouping on the employee code and the date together gives each sheet its own page and its
    // own totals, even when one employee has several.
    return tableLayout(daily ? QStringLiteral("de_exp") : QStringLiteral("exp_rep1"), QStringLiteral("exp_print"),
                       QStringLiteral("Expense Sheet"), QStringLiteral("emp_code + DTOS(exp_medate)"),
                       {{QStringLiteral("Employee"), QStringLiteral("ALLTRIM(emp_code) + \"  \" + ALLTRIM(emp_lname)"), 200},
                        {daily ? QStringLiteral("Week") : QStringLiteral("Period Ending"), QStringLiteral("exp_medate"), 70}},
                       cols);
}

ReportLayout weeklyTimesheetLayout() {
    QList<Col> cols = {text("Dept", "dep_code", 30),
                       {QStringLiteral("Client"), named("clt_code", "clt_name"), 80},
                       {QStringLiteral("Project"), named("prj_code", "prj_desc"), 80},
                       {QStringLiteral("Activity"), named("act_code", "act_desc"), 80},
                       text("Sub-Activity", "sub_act", 50), text("OT", "tim_ot", 18)};
    // The order of these fields is the order of the columns, and the position d also drives the
    // date arithmetic of the headings below.
    const char* days[] = {"tim_mon", "tim_tue", "tim_wed", "tim_thu", "tim_fri", "tim_sat", "tim_sun"};
    // tableLayout makes every column heading a fixed text, so the field name in brackets serves as
    // a marker to be found and replaced once the layout is built. The sums are named day1 to day7.
    for (int d = 0; d < 7; ++d) {
        const QString v = QStringLiteral("day%1").arg(d + 1);
        // headed by the period's weekdays: the day before each day column's date
        cols.append({QStringLiteral("[") + QLatin1String(days[d]) + QStringLiteral("]"), QLatin1String(days[d]), 38,
                     QStringLiteral("999.99"), true, v});
    }
    // The row total is worked out from the seven day fields, so it agrees with the figures printed
    // beside it, and the same expression feeds the week sum.
    cols.append({QStringLiteral("Total"), QStringLiteral(
                     "tim_mon + tim_tue + tim_wed + tim_thu + tim_fri + tim_sat + tim_sun"), 44, QStringLiteral("9999.99"),
                 true, QStringLiteral("week")});
    cols.append({QStringLiteral("Notes"), QStringLiteral("tim_notes"), 124});
    ReportLayout l = tableLayout(QStringLiteral("timeshts"), QStringLiteral("rep_data"), QStringLiteral("Timesheet"),
                                 QStringLiteral("emp_code + DTOS(tim_wedate)"),
                                 {{QStringLiteral("Employee"),
                                   QStringLiteral("ALLTRIM(emp_inits) + \" \" + ALLTRIM(emp_lname) + \"  (\" + ALLTRIM(emp_code) + \")\""),
                                   200},
                                  {QStringLiteral("Period"), QStringLiteral("tim_wedate"), 60},
                                  {QStringLiteral("Authorised"), QStringLiteral("authorised"), 70}},
                                 cols);
    // day headings: the weekday of each day column, from the period date and the week style
    ReportBand* head = l.band(BandKind::GroupHeader, 0);
    // Turns each marker into an evaluated field. For the first column (d = 0) the date is
    // tim_wedate - 6 in a "Week Ending" style and tim_wedate + 0 otherwise; for the last it is
    // tim_wedate - 0 or + 6. A period ending on a Friday thus heads the tim_mon column "Sat",
    // whatever the field is called. An item matches once at most, as its text is replaced.
    for (ReportItem& item : head->items) {
        for (int d = 0; d < 7; ++d) {
            if (item.text != QStringLiteral("[") + QLatin1String(days[d]) + QStringLiteral("]")) continue;
            item.kind = ItemKind::Field;
            item.text = QStringLiteral("LEFT(CDOW(IIF(\"Week Ending\" $ config.cfg_style, tim_wedate - %1, tim_wedate + %2)), 3)")
                            .arg(6 - d)
                            .arg(d);
        }
    }
    ReportBand* detail = l.band(BandKind::Detail);
    // The notes field is found by its expression and allowed to grow, so long notes are not held
    // to one line. Renaming the expression in the column list without changing it here would lose
    // that.
    for (ReportItem& item : detail->items)
        if (item.text == QLatin1String("tim_notes")) item.stretch = true;
    return l;
}

// Miles shows the start and end readings side by side, not the distance. The four hour columns are
// summed for the week, and Principal prints the project's code and description.
ReportLayout dailyTimesheetLayout() {
    return tableLayout(
        QStringLiteral("de_time"), QStringLiteral("rep_data"), QStringLiteral("Daily Timesheet"),
        QStringLiteral("emp_code + DTOS(tim_wedate)"),
        {{QStringLiteral("Employee"), QStringLiteral("ALLTRIM(emp_inits) + \" \" + ALLTRIM(emp_lname)"), 150},
         {QStringLiteral("Week"), QStringLiteral("tim_wedate"), 60},
         {QStringLiteral("Vehicle"), QStringLiteral("veh_reg"), 60},
         {QStringLiteral("Miles"), QStringLiteral("STR(strt_miles, 6) + \" - \" + STR(end_miles, 6)"), 80},
         {QStringLiteral("Fuel"), QStringLiteral("fuel"), 40}},
        {text("Date", "tim_dow", 56), text("Day", "weekday", 60), text("Start", "start_time", 36),
         text("Pick up", "pick_up", 40), text("Drop off", "drop_off", 44), text("Finish", "end_time", 36),
         {QStringLiteral("Duty"), QStringLiteral("duty_hrs"), 44, QStringLiteral("9999.99"), true, QStringLiteral("duty")},
         {QStringLiteral("Driving"), QStringLiteral("drv_hrs"), 44, QStringLiteral("9999.99"), true, QStringLiteral("drv")},
         {QStringLiteral("Other"), QStringLiteral("non_drv"), 44, QStringLiteral("9999.99"), true, QStringLiteral("other")},
         {QStringLiteral("Meal"), QStringLiteral("meal_brk"), 44, QStringLiteral("9999.99"), true, QStringLiteral("meal")},
         text("Service", "service", 60), {QStringLiteral("Principal"), named("prj_code", "prj_desc"), 200}});
}

// Only the expense amounts are summed here; the times are printed as they stand, without a total
// of hours. Client, project and activity appear as bare codes to leave room for the details.
ReportLayout combinedLayout() {
    return tableLayout(
        QStringLiteral("de_comb"), QStringLiteral("rep_data"), QStringLiteral("Timesheet and Expenses"),
        QStringLiteral("emp_code + DTOS(tim_wedate)"),
        {{QStringLiteral("Employee"), QStringLiteral("emp_name"), 180}, {QStringLiteral("Week"), QStringLiteral("tim_wedate"), 60},
         {QStringLiteral("Grade"), QStringLiteral("emp_grade"), 60}},
        {text("Date", "rep_date", 56), text("Day", "weekday", 60), text("Start", "start_time", 36),
         text("Pick up", "pick_up", 40), text("Drop off", "drop_off", 44), text("Finish", "end_time", 36),
         text("Client", "clt_code", 40), text("Project", "prj_code", 44), text("Activity", "act_code", 40),
         text("Details", "comments", 150), money("Net", "exp_net", 50, "net"),
         {QStringLiteral("VAT %"), QStringLiteral("exp_vatr"), 34, QStringLiteral("99.99"), true},
         money("VAT", "exp_vata", 48, "vat"), money("Total", "exp_total", 52, "gross")});
}

// Printing reads the layout files, so a change to one of the functions above shows on paper only
// once its file has been made again.
QList<ReportLayout> deliveredSheetLayouts() {
    return {expenseLayout(false), expenseLayout(true), weeklyTimesheetLayout(), dailyTimesheetLayout(), combinedLayout()};
}

// ---- the dialog ----------------------------------------------------------------

SheetPrintDialog::SheetPrintDialog(Session& s, const Setup& setup, QWidget* parent)
    : Dialog(parent), s_(s), setup_(setup) {
    setObjectName(setup.objectName);
    setWindowTitle(QStringLiteral("Printing Options"));
    auto* group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("opgPrintOptions"));
    opgPrintOptions = new QButtonGroup(this);
    auto* options = new QVBoxLayout(group);
    // Button ids run from 1 to 3, one above the array index, and option() returns these ids.
    for (int i = 0; i < 3; ++i) {
        options_[i] = new QRadioButton(setup.optionCaptions[i], group);
        options_[i]->setObjectName(QStringLiteral("Option%1").arg(i + 1));
        opgPrintOptions->addButton(options_[i], i + 1);
        options->addWidget(options_[i]);
    }
    options_[0]->setChecked(true);
    // The third option is open only to a session that may view all.
    options_[2]->setEnabled(s_.AllowViewAll);

    // Builds one date list. An initial date that is not among the given dates is put first as an
    // item of its own, so the selection by data below finds it. Both lists open on the same date.
    auto list = [this, &setup](const QString& name) {
        auto* box = new QComboBox(this);
        box->setObjectName(name);
        box->setEditable(setup.typedDates);
        bool initialListed = false;
        for (const auto& [date, shown] : setup.dates) initialListed = initialListed || date == setup.initial;
        if (!initialListed) box->addItem(formatDate(setup.initial, s_.dates), setup.initial);
        for (const auto& [date, shown] : setup.dates) box->addItem(shown, date);
        box->setCurrentIndex(box->findData(setup.initial));
        // A list without typed dates has no line edit and needs no check on leaving it.
        if (box->lineEdit()) box->lineEdit()->installEventFilter(this);
        return box;
    };
    cboFromDate = list(QStringLiteral("cboFromDate"));
    cboToDate = list(QStringLiteral("cboToDate"));
    auto* dates = new QHBoxLayout;
    dates->addWidget(label(QStringLiteral("lblFrom"), QStringLiteral("Between"), this));
    dates->addWidget(cboFromDate);
    dates->addWidget(label(QStringLiteral("lblTo"), QStringLiteral("And"), this));
    dates->addWidget(cboToDate);

    cmdStart = button(QStringLiteral("cmdStart"), QStringLiteral("&Start"), this);
    cmdCancel = button(QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"), this);
    cmdHelp = button(QStringLiteral("cmdHelp"), QStringLiteral("&Help"), this);
    setDefaultButton(cmdStart);
    setCancelButton(cmdCancel);
    // start is pure virtual here; it is reached only by a click, when the derived object is
    // complete.
    onSignal(cmdStart, &QPushButton::clicked, s_.errors(), [this](bool) { start(); }, setup.objectName);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto help = [this] { Q_EMIT helpRequested(setup_.helpTopic); };
    connect(cmdHelp, &QPushButton::clicked, this, help);
    // the calling screen's F1 waits while the dialog is open
    (new QShortcut(QKeySequence(Qt::Key_F1), this, this, help))->setContext(Qt::WindowShortcut);
    connect(opgPrintOptions, &QButtonGroup::idClicked, this, [this](int id) { optionChosen(id); });
    // Called directly because idClicked follows a user's click, not setChecked, and the lists
    // would otherwise open enabled under option 1.
    optionChosen(1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(dates);
    layout->addLayout(buttonRow({cmdStart, cmdCancel, cmdHelp}));
}

// Option 1 does not use the dates. The lists keep their values while disabled, so fromDate and
// toDate still return them.
void SheetPrintDialog::optionChosen(int option) {
    cboFromDate->setEnabled(option != 1);
    cboToDate->setEnabled(option != 1);
}

// checkedId gives -1 when no button is checked, which is read as option 1.
int SheetPrintDialog::option() const { return qMax(1, opgPrintOptions->checkedId()); }

QDate SheetPrintDialog::listDate(const QComboBox* list) const {
    // Typing does not move the current item, so currentData could still give the date chosen
    // earlier. The text shown is looked up among the items first, since their captions need not be
    // in a form that parseDate reads, and only then parsed as a date.
    if (list->isEditable()) {
        const int at = list->findText(list->currentText());
        if (at >= 0) return list->itemData(at).toDate();
        return parseDate(list->currentText(), s_.dates);
    }
    return list->currentData().toDate();
}

QDate SheetPrintDialog::fromDate() const { return listDate(cboFromDate); }
QDate SheetPrintDialog::toDate() const { return listDate(cboToDate); }

// Watches the line edits of both lists for loss of focus, and passes the event on in every case.
bool SheetPrintDialog::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::FocusOut) {
        for (QComboBox* box : {cboFromDate, cboToDate}) {
            if (!box->lineEdit() || o != box->lineEdit() || listDate(box).isValid()) continue;
            // text that is no date keeps the focus
            reportInvalid(s_.ui(), FieldDef{QStringLiteral("date"), 'D', 8, 0});
            // Focus is still moving while this event is handled, so the return to the list waits
            // for the event loop. With the list as context, the call is dropped if the list is
            // destroyed first.
            QTimer::singleShot(0, box, [box] { box->setFocus(); });
        }
    }
    return Dialog::eventFilter(o, e);
}

} // namespace qv
