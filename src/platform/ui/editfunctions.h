#pragma once
// The platform's edit functions (undo, redo, cut, copy, paste, clear) done on the
// control that has the focus: text boxes, edit boxes, spinners, editable combos
// and grid cells.
#include "platform/ui/menu.h"

#include <QPoint>

class QMenu;
class QWidget;

namespace qv {

// A widget with edit functions of its own (the grid's cells) implements this.
class EditTarget {
public:
    virtual ~EditTarget() = default;
    virtual bool canEdit(EditFunction f) const = 0;
    virtual void editFunction(EditFunction f) = 0;
};

// The control the functions act on: the focus widget, or the one given.
QWidget* editTargetOf(QWidget* focus);
bool canEdit(EditFunction f, QWidget* target);
// Does nothing where the function is not available.
void editFunction(EditFunction f, QWidget* target);

// The clipboard pop-up of a long-text box: Cut, Copy and Paste (access keys t, C
// and P) acting on target, enabled as the control allows. The caller owns the menu.
QMenu* clipboardMenu(QWidget* target, QWidget* parent = nullptr);
// Shows it at the mouse position and returns once it has closed.
void showClipboardMenu(QWidget* target, const QPoint& globalPos);

} // namespace qv
