/*
 * Builds the timesheet screen from two sources: the grid edits the sheet's lines, while four
 * vehicle boxes edit its header row through Bindings on headerAlias_. The base class drives both.
 * It calls sheetShown to reload the boxes and decide whether they take typing, newSheetLines for
 * the content of a sheet being made, and leaveEntries to store what is still being edited.
 */
#include "sheets/de_time.h"

#include "platform/session.h"
#include "platform/store/alias.h"
#include "platform/ui/bound.h"
#include "platform/ui/grid.h"
#include "sheets/prntopts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace qv {

namespace {

DailySheetForm::Kind timesheetKind() {
    DailySheetForm::Kind k;
    k.objectName = QStringLiteral("de_time");
    k.caption = QStringLiteral("Daily Timesheet");
    k.tables = DailyTables::timesheet();
    k.waitText = QStringLiteral("Loading timesheet module ....");
    k.helpTopic = QString::fromLatin1(DeTime::HelpTopic);
    k.sheets = QStringLiteral("timesheets");
    k.createWhat = QStringLiteral("timesheet");
    k.noStaffText = QStringLiteral("There is no member of staff to show a timesheet for.");
    k.insertColumn = QStringLiteral("Day");
    return k;
}

} // namespace

// Relies on the base constructor having made headerAlias_, which is dereferenced here. Only the
// Reg No box turns its text to capitals.
DeTime::DeTime(Session& s, QWidget* parent) : DailySheetForm(s, timesheetKind(), parent) {
    bind_ = new Bindings(s_, this);
    TextBoxOptions upper;
    upper.format.upper = true;
    txtUDT2 = bind_->textBox(QStringLiteral("txtUDT2"), *headerAlias_, QStringLiteral("user_str2"), upper);
    txtUDN1 = bind_->textBox(QStringLiteral("txtUDN1"), *headerAlias_, QStringLiteral("user_num1"));
    txtUDN2 = bind_->textBox(QStringLiteral("txtUDN2"), *headerAlias_, QStringLiteral("user_num2"));
    txtUDN3 = bind_->textBox(QStringLiteral("txtUDN3"), *headerAlias_, QStringLiteral("user_num3"));
    auto* vehicle = new QHBoxLayout;
    for (const auto& [caption, box] : {std::pair{"Reg No", txtUDT2}, {"Start Miles", txtUDN1}, {"End Miles", txtUDN2},
                                       {"Fuel", txtUDN3}}) {
        auto* l = new QLabel(QString::fromLatin1(caption), this);
        l->setBuddy(box);
        vehicle->addWidget(l);
        vehicle->addWidget(box);
    }
    vehicle->addStretch();
    buildGrid();
    finishLayout(vehicle, nullptr);
}

// This body runs before the members of DailySheetForm are destroyed, headerAlias_ among them, so
// the delete cannot be left to the base class.
DeTime::~DeTime() {
    // the bindings go before the aliases they read
    delete bind_;
}

void DeTime::buildGrid() {
    const auto locked = lockedWhileAuthorised();
    GridColumn date{QStringLiteral("tim_dow"), {}, QStringLiteral("Date")};
    date.readOnlyWhen = locked;
    addColumn(date);
    addColumn(dayColumn(QStringLiteral("weekday")));
    for (const auto& [field, header] : {std::pair{"start_time", "Start"}, {"pick_up", "Pickup"},
                                        {"drop_off", "Drop Off"}, {"end_time", "Finish"}}) {
        GridColumn t{QString::fromLatin1(field), {}, QString::fromLatin1(header)};
        t.format.inputMask = QStringLiteral("99:99");
        t.readOnlyWhen = locked;
        // The check gives its own message, because its result says only whether the cell may be
        // left.
        t.check = [this](const QVariant& v) {
            if (testtime(v.toString())) return true;
            s_.ui().messageBox(QString::fromLatin1(InvalidTimeMessage), Buttons::Ok, Icon::Stop, Button::Ok,
                               QString::fromLatin1(InvalidTimeTitle));
            return false;
        };
        // kept as five characters: hh:mm, blank when unfilled
        t.left = [this, f = QString::fromLatin1(field)](const QVariant& v) {
            // Writes only when normalTime changes the text, so a time already in that form causes
            // no further write.
            const QString shown = normalTime(v.toString());
            if (shown != v.toString()) lines_->replace(f, shown);
        };
        addColumn(t);
    }
    for (const auto& [field, header] : {std::pair{"drv_hrs", "Driving"}, {"user_num4", "Non Driving"},
                                        {"user_num5", "Meal Breaks"}}) {
        GridColumn n{QString::fromLatin1(field), {}, QString::fromLatin1(header)};
        n.readOnlyWhen = locked;
        addColumn(n);
    }
    GridColumn service{QStringLiteral("user_str3"), {}, QStringLiteral("Service")};
    service.steps = {QString(), QStringLiteral("S"), QStringLiteral("H"), QStringLiteral("BH")};
    service.readOnlyWhen = locked;
    addColumn(service);
    addColumn(principalColumn(QStringLiteral("Select a principal from the list")));
}

// Unlike the expense sheet's single fixed line, these depend on the period, so the calendar and
// period_ must be set before a sheet is made.
QList<QVariantMap> DeTime::newSheetLines() const { return dailyTimesheetLines(cal_, period_, defaults_); }

// The grid goes first: when its cell is refused, the vehicle boxes are not committed either.
bool DeTime::leaveEntries() { return DailySheetForm::leaveEntries() && bind_->commit(); }

// With no sheet the boxes are disabled. On an authorised sheet they stay enabled but read-only, so
// their text can still be selected and copied.
void DeTime::sheetShown() {
    bind_->refresh();
    const bool open = header_ && !authorised_;
    for (QLineEdit* box : {txtUDT2, txtUDN1, txtUDN2, txtUDN3}) {
        box->setEnabled(header_ != 0);
        box->setReadOnly(!open);
    }
}

// The sheet is named by employee and period, so no shared alias is moved here as it is for the
// expense sheet.
void DeTime::print() { printTimesheets(s_, employee_, period_, this); }

DeTime* de_time(Session& s, MainWindow& mw) { return openDailySheet<DeTime>(s, mw, QStringLiteral("de_time")); }

} // namespace qv
