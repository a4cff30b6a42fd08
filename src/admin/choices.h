#pragma once
// Coded choices of the administration screens: option buttons, tick boxes and
// drop-down lists shown from a field's code each time a row is shown, and writing
// the chosen code at once.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>

class QRadioButton;

namespace qv {

class Alias;
class Session;

struct Choice {
    QString caption;
    QString code;
};

// Option buttons Option1..n. A code that matches no button shows the fallback
// (the button number from 1, 0 none).
class ChoiceGroup : public QGroupBox {
    Q_OBJECT
public:
    ChoiceGroup(const QString& objectName, const QList<Choice>& choices, int fallback = 0, QWidget* parent = nullptr);
    void showCode(const QString& code);
    QString code() const;

Q_SIGNALS:
    void chosen(const QString& code);

private:
    QList<Choice> choices_;
    QList<QRadioButton*> buttons_;
    int fallback_;
};

// A tick box standing for one code when ticked and another when clear.
class ChoiceCheck : public QCheckBox {
    Q_OBJECT
public:
    ChoiceCheck(const QString& objectName, const QString& caption, const QString& onCode, const QString& offCode,
                QWidget* parent = nullptr);
    void showCode(const QString& code) { setChecked(code == on_); }
    QString code() const { return isChecked() ? on_ : off_; }

Q_SIGNALS:
    void chosen(const QString& code);

private:
    QString on_, off_;
};

// A drop-down list of entries; the entry of a code that none holds shows nothing.
class ChoiceList : public QComboBox {
    Q_OBJECT
public:
    explicit ChoiceList(const QString& objectName, const QList<Choice>& choices = {}, QWidget* parent = nullptr);
    void setChoices(const QList<Choice>& choices);
    // Which entry a stored code shows; by default the entry with that code.
    void setMatch(std::function<int(const QList<Choice>&, const QString&)> match) { match_ = std::move(match); }
    void showCode(const QString& code);
    QString code() const;

Q_SIGNALS:
    void chosen(const QString& code);

private:
    QList<Choice> choices_;
    std::function<int(const QList<Choice>&, const QString&)> match_;
    bool showing_ = false;
};

// Writes the values to the alias's current row; nothing when there is none.
void writeCurrent(Alias& a, const QVariantMap& values);

// The rows of a table as choices: the code column, and the caption made from the row.
QList<Choice> tableChoices(Session& s, const QString& table, const QString& codeField, const QStringList& fields,
                           const QString& orderField, bool withEmpty = true);

} // namespace qv
