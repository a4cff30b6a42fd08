#pragma once
// Helpers that build screens in code in a few lines: labelled rows, button rows,
// page frames, picture buttons, guarded slots and timers.
#include "platform/errors.h"

#include <QDialog>
#include <QFormLayout>
#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>

class QAbstractButton;
class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTabWidget;
class QTimer;
class QWidget;

namespace qv {

// Connects a signal to fn run through runGuarded, so that an abandoned operation or
// an error never crosses the event loop.
template <typename Sender, typename Signal, typename Fn>
QMetaObject::Connection onSignal(Sender* sender, Signal signal, ErrorHandlers& errors, Fn fn,
                                 const QString& module = {}) {
    return QObject::connect(sender, signal, sender, [&errors, fn = std::move(fn), module](auto&&... args) {
        runGuarded(errors, [&] { fn(args...); }, module);
    });
}

QPushButton* button(const QString& objectName, const QString& caption, QWidget* parent = nullptr);
// A button showing a picture above its caption; the picture is left out when its file
// cannot be read.
QPushButton* pictureButton(const QString& objectName, const QString& caption,
                           const QString& pictureFile, QWidget* parent = nullptr);
QLabel* label(const QString& objectName, const QString& caption, QWidget* parent = nullptr);

// A row of buttons, aligned right unless told otherwise.
QHBoxLayout* buttonRow(const QList<QAbstractButton*>& buttons, Qt::Alignment align = Qt::AlignRight);

// Rows of "caption  control"; each caption's buddy is its control.
class FormRows {
public:
    explicit FormRows(QWidget* parent = nullptr);
    QFormLayout* layout() const { return layout_; }
    // Adds a row and returns the control, for chaining into member pointers.
    template <typename W>
    W* row(const QString& caption, W* control) {
        addRow(caption, static_cast<QWidget*>(control));
        return control;
    }
    void addRow(const QString& caption, QWidget* control);
    void addRow(const QString& caption, QLayout* controls);
    void addWide(QWidget* w);   // a control across both columns

private:
    QFormLayout* layout_;
};

// A page frame: one page per caption, each page an empty widget to fill.
QTabWidget* pageFrame(const QString& objectName, const QStringList& captions, QWidget* parent = nullptr);
QWidget* page(QTabWidget* frame, int number);   // 1-based, as the system counts pages

// A repeating timer whose ticks run guarded; started at once.
QTimer* timer(QObject* parent, int intervalMs, ErrorHandlers& errors, std::function<void()> tick,
              const QString& module = {});

// The rectangle moved (not resized) so that as much of it as fits lies inside area,
// its top-left corner always inside.
QRect clampedInto(QRect r, const QRect& area);
// Where a window opens: beside anchor (the cell or box of a look-up) when given,
// otherwise centred on its parent window, or on the screen; always whole on the
// screen where it fits.
void placeWindow(QWidget* window, const QWidget* anchor = nullptr);
// The control a look-up is opened from, so that it opens beside it.
void setAnchor(QWidget* window, QWidget* anchor);

// A modal screen with the key rules of the system: Enter presses the default button,
// Esc presses the cancel button when the screen has one and otherwise does nothing
// (it never skips the screen's own cancel work), and F2 to F12 carry nothing unless
// a control gives them a meaning.
class Dialog : public QDialog {
    Q_OBJECT
public:
    explicit Dialog(QWidget* parent = nullptr);
    void setDefaultButton(QPushButton* ok);
    void setCancelButton(QAbstractButton* cancel) { cancel_ = cancel; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    // Closing from the title bar or the window manager counts as the cancel button;
    // a screen whose close box is not meant to work refuses it in its own handler.
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    QAbstractButton* cancel_ = nullptr;
    bool placed_ = false;
    bool closingByCancel_ = false;
};

} // namespace qv
