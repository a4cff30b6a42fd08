#pragma once
// new_rep, "Create New Report": adds one user-defined row to the report catalogue,
// made from a report type or copied from an existing row with its layout files,
// then opens the layout designer on the new layout over the report's data.
#include "platform/ui/forms.h"

#include <QList>
#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace qv {

class Session;

// The report types of a new definition, in the form's order.
QStringList reportTypes();
// Class, driving table and relations of a type (SetRepType); false for an unknown type.
bool reportTypeFields(const QString& type, QString& repClass, QString& mainFile, QString& relations);

// What the designer is given for a catalogue row: the alias to place fields from
// (empty for none). A driving table time_sum makes the program folder's sample
// table from every time line; opened is set to the alias the caller closes after.
QString designerData(Session& s, const QString& mainFile, QString* opened = nullptr);
// Drops the sample made for the designer.
void dropDesignerSample(Session& s);

// The designer as the reporting screens open it: layout name and data alias.
using Designer = std::function<void(Session&, const QString& layout, const QString& table)>;
// Opens the designer on the layout over the data of a catalogue row's driving table.
void designForRow(Session& s, const QString& layout, const QString& mainFile, const Designer& designer);

class NewRep : public Dialog {
    Q_OBJECT
public:
    static constexpr const char* HelpTopic = "Create New Report";
    explicit NewRep(Session& s, QWidget* parent = nullptr);

    void setDesigner(Designer d) { designer_ = std::move(d); }
    // Leaving "File Name".
    void fileNameLeft();
    // "Create": true when the row was added (and the designer run).
    bool create();

    QLineEdit* fileName() const { return txtFile_; }
    QLineEdit* description() const { return txtDesc_; }
    QComboBox* copyFrom() const { return cboCopy_; }
    QComboBox* sortList(int n) const { return sorts_.value(n - 1); }   // 1 to 6
    QComboBox* reportType() const { return cboType_; }
    QPushButton* createButton() const { return cmdCreate_; }

Q_SIGNALS:
    void helpRequested(const QString& topic);

private:
    void setOpen(bool on);
    void badmessage(const QString& text, QWidget* focus);

    Session& s_;
    Designer designer_;
    QLineEdit* txtFile_ = nullptr;
    QLineEdit* txtDesc_ = nullptr;
    QComboBox* cboCopy_ = nullptr;
    QList<QComboBox*> sorts_;
    QComboBox* cboType_ = nullptr;
    QPushButton* cmdCreate_ = nullptr;
};

} // namespace qv
