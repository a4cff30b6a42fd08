/*
 * Turns either two clock times or a stopwatch reading into decimal hours and hands them to the
 * timesheet for one day column. gethours creates the form and gives it a window; the constructor
 * fixes the target column once, while the code boxes follow the sheet's current line through a
 * signal. save() works out the figure with capturedHours and passes it to the sheet's
 * captureHours, closing only when that answers Written. The sheet can be closed while this form
 * stays open, so it is held in a QPointer, and showLine() and save() test it before use.
 */
#include "sheets/gethours.h"

#include "platform/desktop/helpviewer.h"
#include "platform/session.h"
#include "platform/store/alias.h"
#include "platform/ui/forms.h"
#include "platform/ui/mainwindow.h"
#include "screens/stopwatch.h"
#include "sheets/sheetrows.h"
#include "sheets/timeshts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <cmath>

namespace qv {

namespace {

const QString Module = QStringLiteral("gethours");
const QColor Green(0, 128, 0), Red(255, 0, 0);

// Display-only: NoFocus keeps the box out of the tab order as well as read-only. The width allows
// for chars capital W's, so a code of that many narrower letters fits too.
QLineEdit* shownBox(const QString& name, int chars, QWidget* parent) {
    auto* b = new QLineEdit(parent);
    b->setObjectName(name);
    b->setReadOnly(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedWidth(b->fontMetrics().horizontalAdvance(QLatin1Char('W')) * chars + 12);
    return b;
}

} // namespace

// 8:30 to 17:15 gives 17.25 - 8.5 = 8.75, and the same two times swapped give 8.75 again. The From
// hours alone choose the branch: while they are 0 the minutes and the To time are ignored and the
// stopwatch's hours are returned.
double capturedHours(int fromHours, int fromMinutes, int toHours, int toMinutes, double stopwatchHours) {
    if (fromHours > 0) return std::fabs((toHours + toMinutes / 60.0) - (fromHours + fromMinutes / 60.0));
    return stopwatchHours;
}

QString fullDayName(const QString& abbreviation) {
    static const char* const days[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    // The length test matters because every name starts with an empty string: without it an empty
    // day would come back as Monday. The match is case-sensitive, so "mon" finds nothing.
    for (const char* d : days)
        if (abbreviation.size() == 3 && QLatin1String(d).startsWith(abbreviation)) return QLatin1String(d);
    return {};
}

// The alias must already stand on the line to be changed: replace writes to that record, and its
// recno is what rowtotals is given. The day cell comes first because the totals are taken from the
// stored lines, and one commit covers both.
void saveCapturedHours(Database& db, Alias& line, const QString& dayField, double hours, qint64 headerRecno) {
    WriteTransaction tx(db);
    line.replace(dayField, hours);
    // the totals from the lines, never by a difference a remembered cell could count twice
    rowtotals(db, line.recno(), headerRecno);
    tx.commit();
}

TwoDigitSpin::TwoDigitSpin(const QString& name, int max, QWidget* parent) : QSpinBox(parent) {
    setObjectName(name);
    setRange(0, max);
    setAlignment(Qt::AlignRight);
}

// Affects the display only: 5 is shown as "05" while value() stays 5.
QString TwoDigitSpin::textFromValue(int v) const { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

// An empty day leaves field_ empty whatever the session holds. Save is then disabled and save()
// returns at once, but the time boxes and the stopwatch still work.
frmGetHours::frmGetHours(Session& s, frmTimesheet* sheet, const QString& day, QWidget* parent)
    : QWidget(parent), s_(s), sheet_(sheet), field_(day.isEmpty() ? QString() : s._field_name) {
    setObjectName(QStringLiteral("frmGetHours"));
    setWindowTitle(QStringLiteral("Capture Hours"));

    txtClient = shownBox(QStringLiteral("txtClient"), 8, this);
    txtProject = shownBox(QStringLiteral("txtProject"), 8, this);
    txtActivity = shownBox(QStringLiteral("txtActivity"), 8, this);
    txtDay = shownBox(QStringLiteral("txtDay"), 9, this);
    txtDay->setText(fullDayName(day));

    // Hours run to 24, not 23, so a span can end at midnight: 20:00 to 24:00 gives 4 hours.
    spnFromHours = new TwoDigitSpin(QStringLiteral("spnFromHours"), 24, this);
    spnFromMinutes = new TwoDigitSpin(QStringLiteral("spnFromMinutes"), 59, this);
    spnToHours = new TwoDigitSpin(QStringLiteral("spnToHours"), 24, this);
    spnToMinutes = new TwoDigitSpin(QStringLiteral("spnToMinutes"), 59, this);
    // editingFinished comes on Enter or loss of focus, not on each step of the spinner, so To is
    // overwritten once a From box is done with.
    for (TwoDigitSpin* from : {spnFromHours, spnFromMinutes})
        connect(from, &QSpinBox::editingFinished, this, [this] { copyFromToTo(); });

    watch_ = new stopwatch(this);
    watch_->setDigitColour(Red);
    cmdStart = button(QStringLiteral("cmdStart"), QStringLiteral("&Start"), this);
    cmdReset = button(QStringLiteral("cmdReset"), QStringLiteral("&Reset"), this);
    cmdSave = button(QStringLiteral("cmdSave"), QStringLiteral("Sa&ve"), this);
    cmdSave->setEnabled(!field_.isEmpty());
    onSignal(cmdStart, &QPushButton::clicked, s_.errors(), [this](bool) { toggle(); }, Module);
    onSignal(cmdReset, &QPushButton::clicked, s_.errors(), [this](bool) { watch_->reset(); }, Module);
    onSignal(cmdSave, &QPushButton::clicked, s_.errors(), [this](bool) { save(); }, Module);
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this, this,
                             [this] { Q_EMIT helpRequested(QString::fromLatin1(HelpTopic)); });
    // F1 answers only while the focus is inside this form, so several forms in one main window can
    // each have their own F1 without the key becoming ambiguous.
    f1->setContext(Qt::WidgetWithChildrenShortcut);

    auto* codes = new QGridLayout;
    const struct {
        const char* caption;
        QLineEdit* box;
    } rows[] = {{"Client", txtClient}, {"Project", txtProject}, {"Activity", txtActivity}, {"Day", txtDay}};
    int r = 0;
    for (const auto& row : rows) {
        codes->addWidget(new QLabel(QLatin1String(row.caption), this), r, 0, Qt::AlignRight);
        codes->addWidget(row.box, r++, 1, Qt::AlignLeft);
    }
    auto time = [this](const char* caption, QSpinBox* h, QSpinBox* m, int row, QGridLayout* g) {
        g->addWidget(new QLabel(QLatin1String(caption), this), row, 0, Qt::AlignRight);
        auto* line = new QHBoxLayout;
        line->addWidget(h);
        line->addWidget(new QLabel(QStringLiteral(":"), this));
        line->addWidget(m);
        line->addStretch();
        g->addLayout(line, row, 1);
    };
    // r carries on from the loop above: the four codes fill rows 0 to 3, so From lands on row 4
    // and To on row 5.
    time("From", spnFromHours, spnFromMinutes, r++, codes);
    time("To", spnToHours, spnToMinutes, r++, codes);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(codes);
    layout->addWidget(watch_);
    layout->addLayout(buttonRow({cmdStart, cmdReset, cmdSave}, Qt::AlignHCenter));

    if (sheet_) connect(sheet_, &frmTimesheet::currentLineChanged, this, [this] { showLine(); });
    // The signal reports only later moves, so the line that is current now has to be read once by
    // hand.
    showLine();
}

// The three texts start empty and are set in every case, so a closed sheet, a missing header or an
// alias standing on no record blanks the boxes instead of leaving the codes of an earlier line.
void frmGetHours::showLine() {
    QString clt, prj, act;
    if (sheet_ && !sheet_->isClosed() && sheet_->sheet().header()) {
        Alias& line = s_.alias(QStringLiteral("time_sec"));
        if (!line.eof() && line.recno() > 0) {
            clt = line.text(QStringLiteral("clt_code"));
            prj = line.text(QStringLiteral("prj_code"));
            act = line.text(QStringLiteral("act_code"));
        }
    }
    txtClient->setText(clt);
    txtProject->setText(prj);
    txtActivity->setText(act);
}

// Gives To a starting point near From; any To time entered before is lost.
void frmGetHours::copyFromToTo() {
    spnToHours->setValue(spnFromHours->value());
    spnToMinutes->setValue(spnFromMinutes->value());
}

// The caption names what the next click will do, while the colour shows the present state: green
// running, red stopped.
void frmGetHours::toggle() {
    if (!watch_->running()) {
        cmdStart->setText(QStringLiteral("&Stop"));
        watch_->start();
        watch_->setDigitColour(Green);
    } else {
        cmdStart->setText(QStringLiteral("&Start"));
        watch_->stop();
        watch_->setDigitColour(Red);
    }
}

void frmGetHours::refuse(const QString& text) {
    s_.ui().messageBox(text, Buttons::Ok, Icon::Information, Button::Ok, QStringLiteral("Quorvella"));
}

void frmGetHours::save() {
    if (field_.isEmpty()) return;
    if (!sheet_ || sheet_->isClosed()) {
        refuse(QStringLiteral("The timesheet has been closed: the hours were not saved."));
        return;
    }
    // The watch is read without being stopped, so a refused save does not interrupt a running
    // measurement.
    const double hours = capturedHours(spnFromHours->value(), spnFromMinutes->value(), spnToHours->value(),
                                       spnToMinutes->value(), watch_->hours());
    // Only Written closes the form. The other answers keep the entered times and the watch, so
    // Save can be tried again.
    switch (sheet_->captureHours(field_, hours)) {
    case frmTimesheet::Capture::Written:
        close();
        return;
    case frmTimesheet::Capture::ReadOnly:
        refuse(QStringLiteral("The timesheet is read-only: the hours were not saved."));
        return;
    case frmTimesheet::Capture::NoLine:
        refuse(QStringLiteral("There is no timesheet line to take the hours: they were not saved."));
        return;
    case frmTimesheet::Capture::Refused:
        return;   // the grid or the sheet has said why
    }
}

frmGetHours* gethours(Session& s, frmTimesheet* sheet, const QString& day) {
    auto* form = new frmGetHours(s, sheet, day);
    connectHelp(s, form);
    // A null sheet, or one whose top-level window is not a MainWindow, gives null here and the
    // form gets a window of its own.
    auto* mw = sheet ? qobject_cast<MainWindow*>(sheet->window()) : nullptr;
    if (mw) {
        QMdiSubWindow* sub = mw->addScreen(form);
        // CustomizeWindowHint switches off the default title-bar hints, so only what is listed
        // appears: no minimise or maximise button.
        sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowCloseButtonHint);
        sub->show();
        mw->placeSubWindow(sub);
        mw->workspace()->setActiveSubWindow(sub);
    } else {
        // This window has no parent to free it, so it deletes itself on closing; the returned
        // pointer must not be used after that.
        form->setAttribute(Qt::WA_DeleteOnClose);
        // Set before show(), because changing the flags of a visible top-level window hides it.
        form->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        form->show();
        placeWindow(form);
    }
    return form;
}

} // namespace qv
