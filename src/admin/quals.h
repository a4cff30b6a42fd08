#pragma once
// The modeless screen quals "Qualifications" over the table quals, written as it is
// typed: a blank row when the table is empty, Add (or Insert) going to a blank row
// before it makes one, Remove at once, and every empty-code row dropped however the
// screen closes.
#include <QWidget>

class QPushButton;

namespace qv {

class Grid;
class MainWindow;
class Session;

class QualsForm : public QWidget {
    Q_OBJECT
public:
    explicit QualsForm(Session& s, QWidget* parent = nullptr);
    static constexpr const char* HelpTopic = "Qualifications";

    Grid* grid() const { return grdQuals_; }
    QPushButton* addButton() const { return cmdAdd_; }
    QPushButton* removeButton() const { return cmdRemove_; }
    QPushButton* closeButton() const { return cmdClose_; }

    void add();
    void removeCurrent();

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void focusCode();

    Session& s_;
    Grid* grdQuals_ = nullptr;
    QPushButton* cmdAdd_ = nullptr;
    QPushButton* cmdRemove_ = nullptr;
    QPushButton* cmdClose_ = nullptr;
    bool closed_ = false;
};

// Rows of quals whose code is empty deleted.
void dropEmptyQualifications(Session& s);

// Opens the screen in the workspace, or brings the open one forward. Without a
// window (tests) it is shown on its own.
QualsForm* quals(Session& s, MainWindow* w);

} // namespace qv
