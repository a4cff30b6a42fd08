/*
 * Fills one combo box with either calendar months or week dates and keeps the session's cMonthEnd
 * equal to its text, so the caller reads the answer from the session once the dialog has closed.
 * The constructor sets nPeriodType to 1 and lists the periods; the option buttons change the type
 * and refill the box through listWeeks or listPeriods. Both refill with signals blocked and then
 * store the text themselves. start accepts a filled box, while cancel empties cMonthEnd.
 */
#include "reports/periods.h"

#include "platform/dates.h"
#include "platform/desktop/helpviewer.h"
#include "platform/session.h"
#include "sheets/periods.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace qv {

PeriodsForm::PeriodsForm(Session& s, const QString& mode, QWidget* parent) : Dialog(parent), s_(s) {
    setObjectName(QStringLiteral("periods"));
    setWindowTitle(QString::fromLatin1(Title));
    setWindowFlags(windowFlags() & ~(Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint));
    setModal(true);
    setHelpTopic(this, QString::fromLatin1(Title));
    // Case and surrounding blanks do not matter. In Multi the option buttons are not made, so
    // optPeriod_ and optWeek_ stay null and the type stays 1.
    const bool multi = mode.trimmed().compare(QLatin1String("Multi"), Qt::CaseInsensitive) == 0;
    s_.nPeriodType = 1;

    auto* outer = new QVBoxLayout(this);
    lblPeriod_ = label(QStringLiteral("lblPeriod"),
                       multi ? QStringLiteral("First Period for Report") : QStringLiteral("Accounting Period"), this);
    cboPeriod_ = new QComboBox(this);
    cboPeriod_->setObjectName(QStringLiteral("cboPeriod"));
    cboPeriod_->setMinimumContentsLength(24);
    lblPeriod_->setBuddy(cboPeriod_);
    outer->addWidget(lblPeriod_);
    outer->addWidget(cboPeriod_);
    if (!multi) {
        auto* box = new QGroupBox(this);
        box->setObjectName(QStringLiteral("opgPeriodType"));
        auto* rows = new QVBoxLayout(box);
        optPeriod_ = new QRadioButton(QStringLiteral("Report by Accounting Period"), box);
        optPeriod_->setObjectName(QStringLiteral("optPeriod"));
        optWeek_ = new QRadioButton(QStringLiteral("Report for a Single Week"), box);
        optWeek_->setObjectName(QStringLiteral("optWeek"));
        optPeriod_->setChecked(true);
        rows->addWidget(optPeriod_);
        rows->addWidget(optWeek_);
        auto* group = new QButtonGroup(box);
        group->addButton(optPeriod_, 1);
        group->addButton(optWeek_, 2);
        outer->addWidget(box);
        onSignal(group, &QButtonGroup::idClicked, s_.errors(), [this](int id) {
            // idClicked also comes for a click on the option already set; refilling then would
            // move a picked week back to the last one.
            if (id == s_.nPeriodType) return;
            s_.nPeriodType = id;
            if (id == 2) listWeeks();
            else listPeriods();
        }, objectName());
    }
    QPushButton* cmdStart = button(QStringLiteral("cmdStart"), QStringLiteral("Start"), this);
    QPushButton* cmdCancel = button(QStringLiteral("cmdCancel"), QStringLiteral("Cancel"), this);
    setDefaultButton(cmdStart);
    setCancelButton(cmdCancel);
    onSignal(cmdStart, &QPushButton::clicked, s_.errors(), [this](bool) { start(); }, objectName());
    onSignal(cmdCancel, &QPushButton::clicked, s_.errors(), [this](bool) { cancel(); }, objectName());
    outer->addLayout(buttonRow({cmdStart, cmdCancel}));
    connect(cboPeriod_, &QComboBox::currentTextChanged, this, [this](const QString& t) { s_.cMonthEnd = t; });
    listPeriods();
}

void PeriodsForm::listPeriods() {
    // Read before the refill, so that a month the caller left in cMonthEnd is selected again. A
    // text not in the list, such as a week date after switching back, gives index -1: box and
    // cMonthEnd go blank and start refuses until a month is picked.
    const QString shown = s_.cMonthEnd;
    lblPeriod_->setText(optPeriod_ ? QStringLiteral("Accounting Period") : lblPeriod_->text());
    QStringList months;
    Database& db = s_.db();
    QSqlQuery q = db.exec(QStringLiteral("SELECT COALESCE(month, '') FROM %1 WHERE COALESCE(m_end, '') <> '' "
                                         "ORDER BY m_end, _recno").arg(db.qualified(QStringLiteral("months"))));
    while (q.next()) months << q.value(0).toString();
    // Without the block, clear and addItems would send passing texts to cMonthEnd through
    // currentTextChanged; with it, the text has to be stored by hand below.
    QSignalBlocker block(cboPeriod_);
    cboPeriod_->clear();
    cboPeriod_->addItems(months);
    cboPeriod_->setCurrentIndex(int(months.indexOf(shown)));
    s_.cMonthEnd = cboPeriod_->currentText();
}

QStringList PeriodsForm::weekDates(Session& s) {
    QStringList out;
    const PeriodCalendar cal = PeriodCalendar::fromConfig(s);
    if (!cal.isValid()) return out;
    // With a first date of 1 January and today 10 January the limit is 17 January, so 1, 8 and 15
    // January are offered.
    const QDate last = s.today().addDays(7);
    for (QDate d = cal.first(); d <= last; d = d.addDays(7)) out << formatDate(d, s.dates);
    return out;
}

void PeriodsForm::listWeeks() {
    const QString style = s_.hasAlias(QStringLiteral("config")) ? s_.alias(QStringLiteral("config")).text(QStringLiteral("cfg_style"))
                                                                  : PeriodCalendar::fromConfig(s_).styleText();
    lblPeriod_->setText(style.trimmed());
    const QStringList weeks = weekDates(s_);
    QSignalBlocker block(cboPeriod_);
    cboPeriod_->clear();
    cboPeriod_->addItems(weeks);
    // Preselects the latest week; an empty list gives -1 and a blank box.
    cboPeriod_->setCurrentIndex(int(weeks.size()) - 1);
    s_.cMonthEnd = cboPeriod_->currentText();
}

void PeriodsForm::start() {
    if (cboPeriod_->currentText().trimmed().isEmpty()) {
        s_.ui().messageBox(QStringLiteral("Please complete a period end or choose cancel"), Buttons::Ok, Icon::Stop,
                           Button::Ok, QStringLiteral("Period Message"));
        cboPeriod_->setFocus(Qt::OtherFocusReason);
        return;
    }
    s_.cMonthEnd = cboPeriod_->currentText();
    accept();
}

void PeriodsForm::cancel() {
    // prog_sum recognises a cancel by this empty text, not by the dialog's result.
    s_.cMonthEnd.clear();
    reject();
}

} // namespace qv
