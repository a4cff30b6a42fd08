#pragma once
// The Capture Hours dialog gethours (frmGetHours): the span between two clock times,
// or a stopwatch's reading, as decimal hours written into one day column of the
// weekly timesheet's current line. Modeless: a stopwatch runs while work goes on.
#include <QPointer>
#include <QSpinBox>
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace qv {

class Alias;
class Database;
class Session;
class frmTimesheet;
class stopwatch;

// The hours Save writes: with From hours above 0 the absolute difference of To and
// From (each hours plus minutes over 60); otherwise the stopwatch's decimal hours.
double capturedHours(int fromHours, int fromMinutes, int toHours, int toMinutes, double stopwatchHours);
// The full English name of a three-letter weekday ("Mon" gives "Monday"); empty for
// anything else.
QString fullDayName(const QString& abbreviation);
// Writes the hours into the line's day column (replacing what it held), then the
// line's totals and the header's again from the lines, in one write.
void saveCapturedHours(Database& db, Alias& line, const QString& dayField, double hours, qint64 headerRecno);

// A spinner that shows two digits with a leading zero.
class TwoDigitSpin : public QSpinBox {
    Q_OBJECT
public:
    TwoDigitSpin(const QString& name, int max, QWidget* parent = nullptr);

protected:
    QString textFromValue(int v) const override;
};

class frmGetHours : public QWidget {
    Q_OBJECT
public:
    // day: the weekday abbreviation of the day column, or empty; the column itself is
    // taken from the session's _field_name now and kept for this dialog's Save.
    frmGetHours(Session& s, frmTimesheet* sheet, const QString& day, QWidget* parent = nullptr);
    static constexpr const char* HelpTopic = "Capture Hours";

    QString dayField() const { return field_; }
    stopwatch* watch() const { return watch_; }
    // Start / Stop as its button does.
    void toggle();
    // Save: writes and closes, or says why nothing was written and stays open.
    void save();
    // The Client, Project and Activity boxes from the timesheet's current line.
    void showLine();

Q_SIGNALS:
    void helpRequested(const QString& topic);

private:
    void copyFromToTo();
    void refuse(const QString& text);

    Session& s_;
    QPointer<frmTimesheet> sheet_;
    QString field_;
    QLineEdit* txtClient = nullptr;
    QLineEdit* txtProject = nullptr;
    QLineEdit* txtActivity = nullptr;
    QLineEdit* txtDay = nullptr;
    TwoDigitSpin* spnFromHours = nullptr;
    TwoDigitSpin* spnFromMinutes = nullptr;
    TwoDigitSpin* spnToHours = nullptr;
    TwoDigitSpin* spnToMinutes = nullptr;
    stopwatch* watch_ = nullptr;
    QPushButton* cmdStart = nullptr;
    QPushButton* cmdReset = nullptr;
    QPushButton* cmdSave = nullptr;
};

// Opens a Capture Hours dialog for the timesheet: a sub-window of the workspace when
// the timesheet stands in one (centred, with its close box only), else a window of
// its own. Several may be open at once.
frmGetHours* gethours(Session& s, frmTimesheet* sheet, const QString& day);

} // namespace qv
