#pragma once
// The stopwatch widget of the class library: hours, minutes and seconds counted by
// the ticks of a one-second timer (never read from the clock, so a stopped or slowed
// session loses time rather than inventing it) and the count as decimal hours.
#include <QFrame>

class QLabel;
class QLineEdit;
class QTimer;

namespace qv {

class stopwatch : public QFrame {
    Q_OBJECT
public:
    explicit stopwatch(QWidget* parent = nullptr);

    void start();
    void stop();
    // Counters back to zero; a running stopwatch runs on from there.
    void reset();
    void updatedisplay();
    // One tick: one second more.
    void increment();

    bool running() const;
    // The decimal hours shown: hours plus minutes over 60, the seconds left out.
    double hours() const { return nhour + nmin / 60.0; }
    // The colour of the digits (green while running, red once stopped, as the dialog says).
    void setDigitColour(const QColor& c);

    int nsec = 0;
    int nmin = 0;
    int nhour = 0;
    int elapsedseconds = 0;

    QTimer* tmrSWatch = nullptr;
    QLabel* lblhours = nullptr;
    QLabel* lblMinutes = nullptr;
    QLabel* lblSeconds = nullptr;
    QLabel* lblSeparator1 = nullptr;
    QLabel* lblSeparator2 = nullptr;
    QLineEdit* txtElapsed = nullptr;
};

} // namespace qv
