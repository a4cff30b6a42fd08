#pragma once
// Utilities > Global Change: one code of one kind renamed throughout the database,
// in every table whose dictionary rows hold the kind's field, all in one transaction.
#include "platform/ui/forms.h"

#include <QList>
#include <QString>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace qv {

class Dictionary;
class Session;

struct CodeKind {
    QString shown;   // as the form lists it
    QString field;   // the field it names
};

// Department, Employee, Client, Project, Activity, Job, in that order.
const QList<CodeKind>& codeKinds();
// The tables of the dictionary with a row for the field, in ascending name order.
QStringList codeTables(const Dictionary& dict, const QString& field);

enum class ChangeResult { Changed, Incomplete, Refused, Ended };

// A click on Change: the checks, the users' dialogue, every listed table changed in
// one transaction, the marker deleted, the database reopened and the closing message.
// After an error nothing is changed, the database is reopened and AbandonOperation
// ends the click.
ChangeResult glob_chg(Session& s, int kind, const QString& oldCode, const QString& newCode);

class GlobChgForm : public Dialog {
    Q_OBJECT
public:
    explicit GlobChgForm(Session& s, QWidget* parent = nullptr);

    static constexpr const char* HelpTopic = "Code Global Change";

private:
    void change();

    Session& s_;
    QComboBox* cboType_ = nullptr;
    QLineEdit* txtOldCode_ = nullptr;
    QLineEdit* txtNewCode_ = nullptr;
    QPushButton* cmdChange_ = nullptr;
    QPushButton* cmdClose_ = nullptr;
};

// Utilities > Global Change.
void openGlobChg(Session& s, QWidget* parent = nullptr);

} // namespace qv
