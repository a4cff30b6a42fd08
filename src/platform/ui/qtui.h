#pragma once
// The Ui of the running program: real Qt dialogs, parented on the main window.
#include "platform/ui/ui.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

class QLabel;

namespace qv {

class QtUi : public Ui {
public:
    // Dialogs are parented on (and the wait window placed over) the given window;
    // with none, the active window is used.
    explicit QtUi(QWidget* mainWindow = nullptr);
    ~QtUi() override;

    void setMainWindow(QWidget* w) { main_ = w; }

    Button messageBox(const QString& text, Buttons buttons = Buttons::Ok, Icon icon = Icon::None,
                      Button defaultButton = Button::Ok, const QString& title = {}) override;
    void waitWindow(const QString& text) override;
    void clearWait() override;
    QString getDir(const QString& startFolder, const QString& title) override;
    QString getFile(const QString& filter, const QString& title,
                    const QString& buttonCaption = {}) override;
    QString putFile(const QString& prompt, const QString& defaultName,
                    const QString& filter = {}) override;
    bool printDialog(QPrinter& printer) override;
    int execDialog(QDialog& dialog) override;

    // The wait window now shown, for the main window's tests; null when cleared.
    QLabel* waitLabel() const;

private:
    QWidget* parent() const;
    QPointer<QWidget> main_;
    QPointer<QLabel> wait_;
    QElapsedTimer waitPainted_;   // since the wait window was last painted
};

// Places a one-line wait window at the top right of the window's client area.
void placeWaitWindow(QLabel& label, const QWidget* over);

} // namespace qv
