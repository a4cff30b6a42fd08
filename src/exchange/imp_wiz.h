#pragma once
// The modal import wizard imp_wiz: five stages over the current import definition,
// everything written straight into imp_hdr and imp_det.
#include "exchange/import_rules.h"
#include "platform/ui/forms.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace qv {

class Grid;
class MainWindow;

class frmImp_Wiz : public Dialog {
    Q_OBJECT
public:
    // action is "New" or "Edit".
    frmImp_Wiz(Session& s, ImportDefinitions& defs, const QString& action, QWidget* parent = nullptr);

    ImportWizard& wizard() { return wiz_; }
    QLineEdit* titleBox() const { return txtImpTitle_; }
    QComboBox* formatList() const { return cboFormat_; }
    Grid* files() const { return grdFiles_; }
    QPushButton* nextButton() const { return cmdNext_; }
    QPushButton* backButton() const { return cmdBack_; }
    QPushButton* cancelButton() const { return cmdCancel_; }

    // Shows the stage in hand (method stages).
    void stages();

private:
    void next();
    void back();
    void storeTitle();
    void gridClicked(int row, int column);

    Session& s_;
    ImportWizard wiz_;
    QLabel* lblHeading_ = nullptr;
    QPlainTextEdit* edtDescription_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QLineEdit* txtImpTitle_ = nullptr;
    QComboBox* cboFormat_ = nullptr;
    QButtonGroup* opgOverwrite_ = nullptr;
    Grid* grdFiles_ = nullptr;
    QPushButton* cmdBack_ = nullptr;
    QPushButton* cmdNext_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
};

// Runs the wizard modally on the current definition.
void imp_wiz(Session& s, ImportDefinitions& defs, const QString& action, QWidget* parent = nullptr);

} // namespace qv
