#pragma once
// The record navigation bar nav_btn: First, Prev, Next and Last picture buttons
// acting on the table the screen has selected, in its order and filter, never
// beyond its first or last row.
#include <QHash>
#include <QString>
#include <QWidget>
#include <functional>

class QPushButton;

namespace qv {

class Alias;
class ErrorHandlers;

// The moves, for any alias; in an empty view First and Last leave no row current.
void navFirst(Alias& a);
void navPrev(Alias& a);
void navNext(Alias& a);
void navLast(Alias& a);

class NavBtn : public QWidget {
    Q_OBJECT
public:
    // Pictures are read from the program folder.
    NavBtn(ErrorHandlers& errors, const QString& programFolder, QWidget* parent = nullptr);

    // The table the buttons act on when pressed.
    void setTable(std::function<Alias*()> selected) { selected_ = std::move(selected); }
    // Redraws the form after a move.
    void setRedraw(std::function<void()> redraw) { redraw_ = std::move(redraw); }
    // Replaces a button's own move (First, Prev, Next, Last).
    void setAction(const QString& name, std::function<void()> action);

    QPushButton* button(const QString& name) const { return buttons_.value(name); }
    void setButtonsEnabled(bool on);

private:
    void press(const QString& name);

    QHash<QString, QPushButton*> buttons_;
    QHash<QString, std::function<void()>> replaced_;
    std::function<Alias*()> selected_;
    std::function<void()> redraw_;
};

} // namespace qv
