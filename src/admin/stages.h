#pragma once
// The modeless sub-activity screen stages, captioned with the sub-activity term,
// over the table stages: a read-only list, and Add or Edit held in the row buffer
// of the stages alias until Save (tableUpdate) or Cancel (tableRevert); Delete
// removes every row with the current code.
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace qv {

class Bindings;
class Grid;
class MainWindow;
class Session;

class StagesForm : public QWidget {
    Q_OBJECT
public:
    explicit StagesForm(Session& s, QWidget* parent = nullptr);
    ~StagesForm() override;

    bool editing() const { return editing_; }
    Grid* grid() const { return grdStages_; }
    QLineEdit* codeBox() const { return txtCode_; }
    QLineEdit* descBox() const { return txtDesc_; }
    QPushButton* addButton() const { return cmdAdd_; }
    QPushButton* editButton() const { return cmdEdit_; }
    QPushButton* saveButton() const { return cmdSave_; }
    QPushButton* cancelButton() const { return cmdCancel_; }
    QPushButton* deleteButton() const { return cmdDelete_; }
    QPushButton* closeButton() const { return cmdClose_; }

    void add();
    void edit();
    void save();
    void cancel();
    void deleteCode();

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void setEditing(bool on);

    Session& s_;
    std::unique_ptr<Bindings> bindings_;
    Grid* grdStages_ = nullptr;
    QLineEdit* txtCode_ = nullptr;
    QLineEdit* txtDesc_ = nullptr;
    QPushButton *cmdAdd_ = nullptr, *cmdEdit_ = nullptr, *cmdSave_ = nullptr, *cmdCancel_ = nullptr,
                *cmdDelete_ = nullptr, *cmdClose_ = nullptr;
    bool editing_ = false;
};

// Opens the screen (or brings it forward); null, after "This option is not
// available", when the data folder has no stages table.
StagesForm* stages(Session& s, MainWindow* w);

} // namespace qv
