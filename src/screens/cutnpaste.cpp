/*
 * Forwards both forms to showClipboardMenu(), taking the mouse position when none is given.
 */
#include "screens/cutnpaste.h"

#include "platform/ui/editfunctions.h"

#include <QCursor>
#include <QPoint>

namespace qv {

void cutnpaste(QWidget* box) { cutnpaste(box, QCursor::pos()); }

void cutnpaste(QWidget* box, const QPoint& globalPos) { showClipboardMenu(box, globalPos); }

} // namespace qv
