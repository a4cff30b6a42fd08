/*
 * Builds the named widgets and layouts that forms are made of, and places and closes their
 * windows. A Dialog positions itself through placeWindow when first shown, beside the anchor given
 * with setAnchor or else centred on its parent. The window's close button and Escape both go
 * through the cancel button, so its handler is the one place for checks and restores. Widgets made
 * here belong to the parent passed in, or to the layout's widget.
 */
#include "platform/ui/forms.h"

#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QVariant>

namespace qv {

QPushButton* button(const QString& objectName, const QString& caption, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(objectName);
    // Buttons in a QDialog are auto-default from the start, so Enter could click whichever has the
    // focus. setDefaultButton turns this on again for the one that Enter should click.
    b->setAutoDefault(false);
    return b;
}

QPushButton* pictureButton(const QString& objectName, const QString& caption,
                           const QString& pictureFile, QWidget* parent) {
    QPushButton* b = button(objectName, caption, parent);
    QPixmap pic(pictureFile);
    // A picture that cannot be loaded leaves a button with its caption alone.
    if (!pic.isNull()) {
        b->setIcon(QIcon(pic));
        // Each side is limited by itself: 64 x 32 gives 48 x 32, and a smaller picture is not
        // enlarged.
        b->setIconSize(pic.size().boundedTo(QSize(48, 48)));
    }
    return b;
}

QLabel* label(const QString& objectName, const QString& caption, QWidget* parent) {
    auto* l = new QLabel(caption, parent);
    l->setObjectName(objectName);
    return l;
}

// The stretch goes on the side away from the alignment, and on both sides to centre the row.
QHBoxLayout* buttonRow(const QList<QAbstractButton*>& buttons, Qt::Alignment align) {
    auto* row = new QHBoxLayout;
    if (align & (Qt::AlignRight | Qt::AlignHCenter)) row->addStretch();
    for (QAbstractButton* b : buttons) row->addWidget(b);
    if (align & (Qt::AlignLeft | Qt::AlignHCenter)) row->addStretch();
    return row;
}

FormRows::FormRows(QWidget* parent) : layout_(new QFormLayout(parent)) {
    layout_->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    layout_->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void FormRows::addRow(const QString& caption, QWidget* control) {
    auto* l = new QLabel(caption);
    if (!control->objectName().isEmpty())
        l->setObjectName(QStringLiteral("lbl") + control->objectName().mid(3));
    // With a buddy, the access key in the caption moves the focus to the control.
    l->setBuddy(control);
    layout_->addRow(l, control);
}

void FormRows::addRow(const QString& caption, QLayout* controls) { layout_->addRow(caption, controls); }

void FormRows::addWide(QWidget* w) { layout_->addRow(w); }

QTabWidget* pageFrame(const QString& objectName, const QStringList& captions, QWidget* parent) {
    auto* f = new QTabWidget(parent);
    f->setObjectName(objectName);
    int n = 0;
    for (const QString& c : captions) {
        auto* p = new QWidget;
        p->setObjectName(QStringLiteral("Page%1").arg(++n));
        f->addTab(p, c);
    }
    return f;
}

// Numbers start at 1, as in the names Page1, Page2; a number out of range gives null.
QWidget* page(QTabWidget* frame, int number) { return frame->widget(number - 1); }

// Starts at once, with the first tick one interval later. errors is held by reference and must
// outlive the timer.
QTimer* timer(QObject* parent, int intervalMs, ErrorHandlers& errors, std::function<void()> tick,
              const QString& module) {
    auto* t = new QTimer(parent);
    t->setInterval(intervalMs);
    QObject::connect(t, &QTimer::timeout, t, [&errors, tick = std::move(tick), module] {
        runGuarded(errors, tick, module);
    });
    t->start();
    return t;
}

// Left and top are corrected last, so a window too large for the area keeps its top left corner
// visible. In an area from 0 to 99, a window 120 wide at 50 moves to -20 and then to 0.
QRect clampedInto(QRect r, const QRect& area) {
    if (r.right() > area.right()) r.moveRight(area.right());
    if (r.bottom() > area.bottom()) r.moveBottom(area.bottom());
    if (r.left() < area.left()) r.moveLeft(area.left());
    if (r.top() < area.top()) r.moveTop(area.top());
    return r;
}

namespace {

const char* const AnchorProperty = "qvAnchor";

QRect availableArea(const QWidget* w, const QPoint& near) {
    QScreen* sc = QGuiApplication::screenAt(near);
    if (!sc && w) sc = w->screen();
    if (!sc) sc = QGuiApplication::primaryScreen();
    return sc ? sc->availableGeometry() : QRect();
}

} // namespace

// The window keeps a plain pointer, so the anchor must still exist when placeWindow reads it.
void setAnchor(QWidget* window, QWidget* anchor) {
    window->setProperty(AnchorProperty, QVariant::fromValue(static_cast<QObject*>(anchor)));
}

void placeWindow(QWidget* window, const QWidget* anchor) {
    // An anchor passed in takes precedence over the stored one; a hidden one counts as none.
    if (!anchor) anchor = qobject_cast<QWidget*>(window->property(AnchorProperty).value<QObject*>());
    if (anchor && !anchor->isVisible()) anchor = nullptr;
    // the frame the window manager adds is not known before showing: allow for a title bar
    const int title = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    QRect r(QPoint(0, 0), window->size() + QSize(0, title));
    QPoint near;
    if (anchor) {
        // beside the box or cell: to its right, or below it when the right has no room
        const QRect a(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
        near = a.center();
        const QRect area = availableArea(window, near);
        r.moveTopLeft(QPoint(a.right() + 4, a.top()));
        // Below the anchor there may be no room either; the clamping at the end then pulls the
        // window back onto the screen.
        if (r.right() > area.right()) r.moveTopLeft(QPoint(a.left(), a.bottom() + 4));
    } else {
        const QWidget* parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
        const QRect p = parent && parent->isVisible() ? parent->frameGeometry() : availableArea(window, {});
        near = p.center();
        r.moveCenter(p.center());
    }
    r = clampedInto(r, availableArea(window, near));
    window->move(r.topLeft());
}

Dialog::Dialog(QWidget* parent) : QDialog(parent) {}

// By now the window has its size, which placing needs. It is placed before the base call because
// QDialog centres a window that has not been moved yet. Later shows leave it where the user put
// it.
void Dialog::showEvent(QShowEvent* e) {
    if (!placed_) {
        placed_ = true;
        placeWindow(this);
    }
    QDialog::showEvent(e);
}

void Dialog::closeEvent(QCloseEvent* e) {
    if (!cancel_ || closingByCancel_) {
        QDialog::closeEvent(e);
        return;
    }
    // The window manager's close is the cancel button: its checks and restores run,
    // and its own work (reject or done) closes the screen when it does.
    e->ignore();
    if (!cancel_->isEnabled()) return;
    // The click may close the dialog and so come back here; the flag sends that second close to
    // QDialog instead of clicking again. The handler must not delete the dialog at once, as the
    // flag is reset after it.
    closingByCancel_ = true;
    cancel_->click();
    closingByCancel_ = false;
}

void Dialog::setDefaultButton(QPushButton* ok) {
    ok->setAutoDefault(true);
    ok->setDefault(true);
}

void Dialog::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        // Accepted even without a usable cancel button, so QDialog does not reject the dialog by
        // itself and bypass the button's work.
        if (cancel_ && cancel_->isEnabled()) cancel_->click();
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace qv
