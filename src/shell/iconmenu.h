#pragma once
// The icon menu iconmenu (form frmSwitchBoard): a small modeless panel of picture
// buttons beside the main menu, for users whose staff row asks for it. It closes
// only through its Exit, which ends the session as File > Exit does.
#include <QWidget>
#include <functional>

class QPushButton;

namespace qv {

class MainMenu;
class Session;

// True when the logged-on user's own staff row has iconmenu set.
bool wantsIconMenu(Session& s);

class IconMenu : public QWidget {
    Q_OBJECT
public:
    // exitLoop ends the session (as File > Exit); parent is the main window it is centred on.
    IconMenu(Session& s, MainMenu& menu, std::function<void()> exitLoop, QWidget* parent = nullptr);

    // The Reports button follows the condition of File > Print Reports; Timesheets,
    // Expenses and Reports are disabled while their screen does not exist.
    void refreshButtons();

    QPushButton* button(const QString& caption) const;

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    Session& s_;
    MainMenu& menu_;
    std::function<void()> exitLoop_;
    QPushButton* cmdReports_ = nullptr;
    QPushButton* cmdTimesheets_ = nullptr;
    QPushButton* cmdExpenses_ = nullptr;
    bool exiting_ = false;
};

} // namespace qv
