/*
 * Runs the timesheet print dialog. printTimesheets opens it, choice() packs the user's selection
 * into a TimePrintChoice, and start() picks the print from two configuration flags. Each available
 * print first builds the temporary work table rep_data and hands it to printWorkTable only when
 * rows came back. For the weekly print the build has to precede the zero-hours test and the row
 * removal, since both work on that same table.
 */
#include "sheets/prntopts.h"

#include "platform/desktop/helpviewer.h"
#include "platform/session.h"
#include "platform/ui/fieldformat.h"
#include "sheets/periods.h"
#include "sheets/timesheet_rules.h"

namespace qv {

namespace {

SheetPrintDialog::Setup timeSetup(Session& s, const QString& employee, const QDate& period) {
    SheetPrintDialog::Setup u;
    u.objectName = QStringLiteral("prntopts");
    u.optionCaptions[0] = QStringLiteral("Current Timesheet");
    u.optionCaptions[1] =
        QStringLiteral("All Timesheets For ") + staffRow(s.db(), employee).value(QStringLiteral("emp_lname")).toString().trimmed();
    u.optionCaptions[2] = QStringLiteral("All Timesheets For All Users");
    u.helpTopic = QString::fromLatin1(prntopts::HelpTopic);
    // the first period date and every seventh day after it, up to eight weeks ahead
    const QDate first = s.alias(QStringLiteral("config")).value(QStringLiteral("cfg_first")).toDate();
    // An invalid cfg_first leaves the list empty. The end is exclusive: with cfg_first equal to
    // today the entries run from today to 49 days on, eight in all, and day 56 is left out.
    if (first.isValid())
        for (QDate d = first; d < s.today().addDays(56); d = d.addDays(7)) u.dates.append({d, formatDate(d, s.dates)});
    u.initial = period;
    u.typedDates = true;
    return u;
}

const QString Rep = QStringLiteral("rep_data");

} // namespace

prntopts::prntopts(Session& s, const QString& employee, const QDate& period, QWidget* parent)
    : SheetPrintDialog(s, timeSetup(s, employee, period), parent), employee_(employee), period_(period) {}

TimePrintChoice prntopts::choice() const {
    TimePrintChoice c{option(), employee_, period_, fromDate(), toDate()};
    // The week style matters to the combined print alone, which needs it to place an expense date
    // in a week.
    c.weekEnding = PeriodCalendar::fromConfig(s_).style() == PeriodStyle::WeekEnding;
    return c;
}

void prntopts::start() {
    // time_pri need not be open in this session, hence the null pointer. When it is, its record
    // number is noted before printing and restored afterwards, so the calling sheet finds its own
    // header again.
    Alias* header = s_.hasAlias(QStringLiteral("time_pri")) ? &s_.alias(QStringLiteral("time_pri")) : nullptr;
    const qint64 noted = header ? header->recno() : 0;
    Alias& cfg = s_.alias(QStringLiteral("config"));
    print(timePrintFor(cfg.value(QStringLiteral("time_type")).toBool(), cfg.value(QStringLiteral("rep_type")).toBool()));
    if (header) header->go(noted);
    // The dialog closes whatever print() did, also after an empty selection or a No to the
    // question.
    accept();
}

void prntopts::print(TimePrint kind) {
    Ui& ui = s_.ui();
    auto none = [&ui] {
        ui.messageBox(QStringLiteral("There are no records in the current selection"), Buttons::Ok, Icon::None, Button::Ok,
                      QStringLiteral("Quorvella Warning"));
    };
    switch (kind) {
    case TimePrint::NotAvailable:
        ui.messageBox(QStringLiteral("Report not yet available"), Buttons::Ok, Icon::None, Button::Ok,
                      QStringLiteral("Quorvella"));
        return;
    case TimePrint::Weekly:
        if (buildWeeklyPrint(s_, choice()) == 0) return none();
        // Sheets without hours print with their zero rows once the user agrees; otherwise the rows
        // without hours are dropped. Tested after the removal, a table emptied by it would pass
        // for all zero.
        if (weeklyAllZero(s_)) {
            if (ui.messageBox(QStringLiteral("No time has been recorded on this timesheet.\nPrint it anyway?"),
                              Buttons::YesNo, Icon::Question, Button::Yes, QStringLiteral("Quorvella")) != Button::Yes)
                return;
        } else {
            keepWeeklyRowsWithHours(s_);
        }
        printWorkTable(s_, QStringLiteral("timeshts"), Rep);
        return;
    case TimePrint::Daily:
        if (buildDailyPrint(s_, choice()) == 0) return none();
        printWorkTable(s_, QStringLiteral("de_time"), Rep);
        return;
    case TimePrint::Combined:
        if (buildCombinedPrint(s_, choice()) == 0) return none();
        printWorkTable(s_, QStringLiteral("de_comb"), Rep);
        return;
    }
}

void printTimesheets(Session& s, const QString& employee, const QDate& period, QWidget* parent) {
    prntopts dialog(s, employee, period, parent);
    connectHelp(s, &dialog);
    s.ui().execDialog(dialog);
}

} // namespace qv
