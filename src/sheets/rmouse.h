#pragma once
// The timesheet's right-click pop-up _mousemenu: Notes, Uplifts, Preferences and
// Hours for the current line. It reads day_of_week (and, through the Capture Hours
// dialog, _field_name), which the cell that opens it sets just before.
#include <QPoint>
#include <functional>

class QAction;
class QMenu;
class QWidget;

namespace qv {

// What each bar opens; a bar without one is shown disabled.
struct MouseMenuBars {
    std::function<void()> notes;
    std::function<void()> uplifts;
    std::function<void()> preferences;
    std::function<void()> hours;
};

// The pop-up with its four bars; the caller owns it.
QMenu* mouseMenu(const MouseMenuBars& bars, QWidget* parent = nullptr);

// rmouse: shows the pop-up at the mouse position; the chosen bar's dialog opens once
// the pop-up has closed, and nothing opens when it is closed without a choice.
void rmouse(const MouseMenuBars& bars, const QPoint& globalPos, QWidget* parent = nullptr);

} // namespace qv
