#pragma once
// The program's main window: maximised, with its icon and background picture, a
// workspace whose sub-windows are the modeless screens, a status bar for the status
// messages of menus and controls, and closing routed to the exit routine.
#include "platform/errors.h"

#include <QColor>
#include <QMainWindow>
#include <QPixmap>
#include <functional>

class QMdiArea;
class QMdiSubWindow;

namespace qv {

class MenuBar;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(ErrorHandlers& errors, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The window icon and the picture drawn in the middle of the workspace; a file
    // that cannot be read leaves the window without it.
    void setPictures(const QString& iconFile, const QString& backgroundFile);
    void setBackgroundColor(const QColor& c);
    QPixmap background() const { return background_; }

    // Shows the window maximised.
    void start();

    QMdiArea* workspace() const { return mdi_; }
    // Puts a modeless screen into the workspace and shows it; the sub-window is
    // removed when the screen closes.
    // It opens whole inside the workspace: at its own size where that fits, centred,
    // or cascaded from the screen active when it opened.
    QMdiSubWindow* addScreen(QWidget* screen);
    void placeSubWindow(QMdiSubWindow* sub, QMdiSubWindow* opener = nullptr) const;
    // The modeless screen of that object name now open, null when none.
    QWidget* screen(const QString& objectName) const;

    // The status-bar message line; empty text clears it. A control's status message
    // (its statusTip) is shown while it has the focus, in dialogs too.
    void showStatus(const QString& text);
    QString statusText() const;

    // The exit routine run when the window is closed (by its close box or the desktop
    // shutting down). The routine ends the program itself; without one the window closes.
    void setExitHook(std::function<void()> hook) { exitHook_ = std::move(hook); }

    MenuBar& menus() { return *menus_; }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    ErrorHandlers& errors_;
    QMdiArea* mdi_ = nullptr;
    MenuBar* menus_ = nullptr;
    QPixmap background_;
    std::function<void()> exitHook_;
    bool exiting_ = false;
};

} // namespace qv
