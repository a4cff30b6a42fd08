#pragma once
// cutnpaste: the right-click clipboard pop-up of a long-text box, with Cut, Copy
// and Paste acting on the box that has the focus. It is made afresh at each
// right-click and released once it closes.
class QPoint;
class QWidget;

namespace qv {

// Opens the pop-up at the mouse position (or at pos) and returns when it has closed.
void cutnpaste(QWidget* box);
void cutnpaste(QWidget* box, const QPoint& globalPos);

} // namespace qv
