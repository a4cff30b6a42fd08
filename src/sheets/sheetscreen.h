#pragma once
// What the entry sheets' screens share: the employee box, the totals boxes, the
// keys that open a box's look-up, what counts as leaving a box, the column object
// of a grid column, and one screen of each kind in the workspace.
#include <QHash>
#include <QString>

class QEvent;
class QLineEdit;
class QWidget;

namespace qv {

class MainWindow;
class Session;

// txtEmpCode: a staff code in upper case, ten characters, with its status text.
QLineEdit* employeeBox(Session& s, QWidget* parent);
// A read-only, right-aligned box that the focus passes by.
QLineEdit* totalBox(const QString& name, QWidget* parent);
// F2 without modifiers, or a double-click: what opens a box's look-up.
bool opensLookup(const QEvent* e);
// The focus leaving a box by the user's own move, not taken by a message box or pop-up.
bool leavesBox(const QEvent* e);
// The column object (colDept, ...) at a grid column; empty when none.
QString columnObject(const QHash<QString, int>& columns, int column);
// The screen of that object name open in the workspace, brought forward; null when none.
QWidget* bringForward(MainWindow& mw, const QString& objectName);
// Puts a started sheet screen into the workspace, its window left with Close only.
void addSheetWindow(MainWindow& mw, QWidget* form);

} // namespace qv
