/*
 * Counts seconds in three carrying counters and shows them as digits and as decimal hours. Each
 * timeout of the one-second timer calls increment, which advances the counters, refreshes the
 * labels through updatedisplay and then derives elapsedseconds. Starting and stopping touch the
 * timer alone, so a stopped count is kept and continues on the next start.
 */
#include "screens/stopwatch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace qv {

namespace {

QLabel* digits(const QString& name, QWidget* parent) {
    auto* l = new QLabel(QStringLiteral("00"), parent);
    l->setObjectName(name);
    QFont f = l->font();
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    l->setFont(f);
    return l;
}

// Pads to at least two digits and never cuts: 7 gives "07", 100 gives "100".
QString twoDigits(int n) { return n < 10 ? QStringLiteral("0%1").arg(n) : QString::number(n); }

} // namespace

stopwatch::stopwatch(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("stopwatch"));
    setFrameShape(QFrame::NoFrame);
    tmrSWatch = new QTimer(this);
    tmrSWatch->setObjectName(QStringLiteral("tmrSWatch"));
    tmrSWatch->setInterval(1000);
    connect(tmrSWatch, &QTimer::timeout, this, [this] { increment(); });

    lblhours = digits(QStringLiteral("lblhours"), this);
    lblMinutes = digits(QStringLiteral("lblMinutes"), this);
    lblSeconds = digits(QStringLiteral("lblSeconds"), this);
    lblSeparator1 = digits(QStringLiteral("lblSeparator1"), this);
    lblSeparator2 = digits(QStringLiteral("lblSeparator2"), this);
    lblSeparator1->setText(QStringLiteral(":"));
    lblSeparator2->setText(QStringLiteral(":"));
    txtElapsed = new QLineEdit(this);
    txtElapsed->setObjectName(QStringLiteral("txtElapsed"));
    txtElapsed->setReadOnly(true);
    txtElapsed->setFocusPolicy(Qt::NoFocus);
    txtElapsed->setAlignment(Qt::AlignRight);
    // The width is measured in the field's own font, with room for five digits before the point
    // and two after.
    txtElapsed->setFixedWidth(txtElapsed->fontMetrics().horizontalAdvance(QStringLiteral("00000.00")) + 12);

    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : {static_cast<QWidget*>(lblhours), static_cast<QWidget*>(lblSeparator1),
                       static_cast<QWidget*>(lblMinutes), static_cast<QWidget*>(lblSeparator2),
                       static_cast<QWidget*>(lblSeconds)})
        l->addWidget(w);
    l->addSpacing(12);
    l->addWidget(txtElapsed);
    l->addStretch();
    // This comes last because it writes to labels and a field that must already exist.
    updatedisplay();
}

void stopwatch::start() { tmrSWatch->start(); }

void stopwatch::stop() { tmrSWatch->stop(); }

void stopwatch::reset() {
    nsec = nmin = nhour = 0;
    updatedisplay();
}

void stopwatch::updatedisplay() {
    lblhours->setText(twoDigits(nhour));
    lblMinutes->setText(twoDigits(nmin));
    lblSeconds->setText(twoDigits(nsec));
    // Seconds do not count here: 1:30:59 shows 1.50, and the figure moves on only with the next
    // minute.
    txtElapsed->setText(QString::number(hours(), 'f', 2));
}

void stopwatch::increment() {
    // Carries run from seconds up to hours: one tick after 0:59:59 gives 1:00:00 and
    // elapsedseconds 3600. Hours have no upper carry, so they run on past 24.
    if (++nsec == 60) {
        nsec = 0;
        if (++nmin == 60) {
            nmin = 0;
            ++nhour;
        }
    }
    updatedisplay();
    elapsedseconds = nhour * 3600 + nmin * 60 + nsec;
}

bool stopwatch::running() const { return tmrSWatch->isActive(); }

void stopwatch::setDigitColour(const QColor& c) {
    for (QLabel* l : {lblhours, lblMinutes, lblSeconds, lblSeparator1, lblSeparator2}) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, c);
        l->setPalette(p);
    }
}

} // namespace qv
