/*
 * Turns clicks on two picture buttons into Enter and Esc for the code box, so mouse and keyboard
 * go through the same handling there. The box must be given with setCodeBox() before a click has
 * any effect.
 */
#include "screens/confirm_new.h"

#include "platform/ui/forms.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>

namespace qv {

ConfirmNew::ConfirmNew(const QString& programFolder, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("confirm_new"));
    const QDir folder(programFolder);
    accept_ = pictureButton(QStringLiteral("Accept"), {}, folder.filePath(QStringLiteral("tick.bmp")), this);
    cancel_ = pictureButton(QStringLiteral("Cancel"), {}, folder.filePath(QStringLiteral("cross.bmp")), this);
    accept_->setToolTip(QStringLiteral("Accept"));
    cancel_->setToolTip(QStringLiteral("Cancel"));
    for (QPushButton* b : {accept_, cancel_}) {
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);   // pressing it must not take the focus from the code box
    }
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(accept_);
    row->addWidget(cancel_);
    connect(accept_, &QPushButton::clicked, this, [this] { feed(Qt::Key_Return); });
    connect(cancel_, &QPushButton::clicked, this, [this] { feed(Qt::Key_Escape); });
    showPair(false);
}

void ConfirmNew::showPair(bool on) {
    setVisible(on);
    setEnabled(on);
}

void ConfirmNew::feed(int key) {
    // The QPointer is null before setCodeBox() and again once the box has been destroyed; a click
    // then does nothing.
    if (!codeBox_) return;
    codeBox_->setFocus(Qt::OtherFocusReason);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    // sendEvent() delivers at once and does not take ownership, so the event can live on the
    // stack.
    QApplication::sendEvent(codeBox_, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(codeBox_, &release);
}

} // namespace qv
