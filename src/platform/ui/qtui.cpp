/*
 * Shows message boxes, file and print dialogs and a small wait window, and turns the answers into
 * the platform's own values. The boxes built here take their owner from parent(), so they open
 * over whatever the user is working in. The wait window is a single label, made at first use, then
 * hidden and shown again; it is painted at once because the caller's work keeps the event loop
 * from running.
 */
#include "platform/ui/qtui.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>

namespace qv {

namespace {

QMessageBox::StandardButton toQt(Button b) {
    switch (b) {
    case Button::Ok: return QMessageBox::Ok;
    case Button::Cancel: return QMessageBox::Cancel;
    case Button::Yes: return QMessageBox::Yes;
    case Button::No: return QMessageBox::No;
    case Button::Retry: return QMessageBox::Retry;
    }
    return QMessageBox::Ok;
}

QMessageBox::StandardButtons buttonSet(Buttons b) {
    switch (b) {
    case Buttons::Ok: return QMessageBox::Ok;
    case Buttons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case Buttons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case Buttons::RetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
    case Buttons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon toQt(Icon i) {
    switch (i) {
    case Icon::None: return QMessageBox::NoIcon;
    case Icon::Stop: return QMessageBox::Critical;
    case Icon::Exclamation: return QMessageBox::Warning;
    case Icon::Question: return QMessageBox::Question;
    case Icon::Information: return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

// Ok and any value without a case of its own both come back as Ok.
Button fromQt(int b) {
    switch (b) {
    case QMessageBox::Cancel: return Button::Cancel;
    case QMessageBox::Yes: return Button::Yes;
    case QMessageBox::No: return Button::No;
    case QMessageBox::Retry: return Button::Retry;
    default: return Button::Ok;
    }
}

} // namespace

QtUi::QtUi(QWidget* mainWindow) : main_(mainWindow) {}

// The label is created without a parent, so no other widget deletes it; deleting null is harmless
// when it was never made.
QtUi::~QtUi() { delete wait_; }

// An open modal dialog comes first, since it blocks the main window and a new box has to belong
// over it. The result may be null, which leaves the box without an owner.
QWidget* QtUi::parent() const {
    if (QWidget* w = QApplication::activeModalWidget()) return w;
    if (main_) return main_;
    return QApplication::activeWindow();
}

Button QtUi::messageBox(const QString& text, Buttons buttons, Icon icon, Button defaultButton,
                        const QString& title) {
    QMessageBox box(toQt(icon), title.isEmpty() ? QApplication::applicationName() : title, text,
                    buttonSet(buttons), parent());
    const auto set = buttonSet(buttons);
    auto def = toQt(defaultButton);
    // A default that is not among the buttons is replaced by the set's affirmative one: Ok asked
    // of a Yes/No box becomes Yes, and of Retry/Cancel becomes Retry. Each set holds Yes, Retry or
    // Ok, so the result is a button that exists.
    if (!(set & def)) def = (set & QMessageBox::Yes) ? QMessageBox::Yes
                          : (set & QMessageBox::Retry) ? QMessageBox::Retry
                                                       : QMessageBox::Ok;
    box.setDefaultButton(def);
    // Esc answers Cancel where there is one; a Yes/No question must be answered.
    if (set & QMessageBox::Cancel) box.setEscapeButton(QMessageBox::Cancel);
    else if (buttons == Buttons::Ok) box.setEscapeButton(QMessageBox::Ok);
    return fromQt(box.exec());
}

// Puts the label in the top right corner. It is a top-level window, so the owner's corner is
// turned into screen coordinates first; without an owner the primary screen is used.
void placeWaitWindow(QLabel& label, const QWidget* over) {
    // The size must fit the new text before the width is used below.
    label.adjustSize();
    QRect area;
    if (over) area = QRect(over->mapToGlobal(QPoint(0, 0)), over->size());
    else if (QScreen* s = QGuiApplication::primaryScreen()) area = s->availableGeometry();
    const int margin = 8;
    // right() is the last pixel inside the area: over an 800 wide window at x 0, a label 100 wide
    // goes to 799 - 100 - 8 = 691.
    label.move(area.right() - label.width() - margin, area.top() + margin);
}

void QtUi::waitWindow(const QString& text) {
    if (!wait_) {
        // These flags, with the attribute below, keep the window from taking the focus away from
        // the control in use.
        wait_ = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
        wait_->setObjectName(QStringLiteral("waitWindow"));
        wait_->setAttribute(Qt::WA_ShowWithoutActivating);
        wait_->setFrameShape(QFrame::Box);
        wait_->setMargin(6);
        wait_->setAutoFillBackground(true);
    }
    // A loop that counts its rows in the window paints it a few times a second at most.
    if (wait_->isVisible() && waitPainted_.isValid() && waitPainted_.elapsed() < 100 &&
        text.size() <= wait_->text().size()) {
        // Within 100 ms a text that is no longer than the last one is just stored, without
        // resizing or a forced paint. Going from "Row 99" to "Row 100" takes the full path, as the
        // label may have to grow.
        wait_->setText(text);
        return;
    }
    // Restarted on full paints only, so quick calls cannot put the next one off: calls at 0, 40,
    // 80 and 120 ms with texts of equal length paint at 0 and 120.
    waitPainted_.start();
    wait_->setText(text);
    QWidget* over = main_ ? main_.data() : QApplication::activeWindow();
    placeWaitWindow(*wait_, over);
    wait_->show();
    wait_->raise();
    // The work that follows blocks the loop: paint the window now.
    wait_->repaint();
    // Clicks and keys stay queued, so the user cannot start something else in the middle of the
    // work. Timers and posted events do run here, and callers must allow for that.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The label is kept for the next call, which finds it hidden and so paints in full at once.
void QtUi::clearWait() {
    if (wait_) wait_->hide();
}

QLabel* QtUi::waitLabel() const { return wait_ && wait_->isVisible() ? wait_.data() : nullptr; }

// Gives an empty string when the user cancels, as getFile() and putFile() do.
QString QtUi::getDir(const QString& startFolder, const QString& title) {
    return QFileDialog::getExistingDirectory(parent(), title, startFolder);
}

QString QtUi::getFile(const QString& filter, const QString& title, const QString& buttonCaption) {
    // Built by hand rather than with the static helper, which offers no way to set the button's
    // caption.
    QFileDialog dlg(parent(), title, QString(), filter);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    if (!buttonCaption.isEmpty()) dlg.setLabelText(QFileDialog::Accept, buttonCaption);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
    return dlg.selectedFiles().constFirst();
}

QString QtUi::putFile(const QString& prompt, const QString& defaultName, const QString& filter) {
    return QFileDialog::getSaveFileName(parent(), prompt, defaultName, filter);
}

// On acceptance the user's choices are in the caller's printer object; false means the dialog was
// cancelled.
bool QtUi::printDialog(QPrinter& printer) {
    QPrintDialog dlg(&printer, parent());
    return dlg.exec() == QDialog::Accepted;
}

// The dialog keeps the owner it was built with; parent() is not applied to it.
int QtUi::execDialog(QDialog& dialog) { return dialog.exec(); }

} // namespace qv
