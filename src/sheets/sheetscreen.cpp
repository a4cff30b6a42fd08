/*
 * Serves form code with stateless helpers: two build preset line edits, two classify raw events,
 * and the rest look up a grid column's name or handle windows in the MDI workspace. The boxes
 * belong to the parent widget passed in.
 */
#include "sheets/sheetscreen.h"

#include "platform/session.h"
#include "platform/ui/fieldformat.h"
#include "platform/ui/mainwindow.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace qv {

QLineEdit* employeeBox(Session& s, QWidget* parent) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QStringLiteral("txtEmpCode"));
    applyFormat(*box, FieldDef{QStringLiteral("emp_code"), 'C', 10, 0}, TextFormat{{}, true}, s.dates);
    box->setStatusTip(QStringLiteral("F2 or double-click with mouse to search"));
    return box;
}

QLineEdit* totalBox(const QString& name, QWidget* parent) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    box->setAlignment(Qt::AlignRight);
    return box;
}

bool opensLookup(const QEvent* e) {
    if (e->type() == QEvent::MouseButtonDblClick) return true;
    if (e->type() != QEvent::KeyPress) return false;
    const auto* k = static_cast<const QKeyEvent*>(e);
    return k->key() == Qt::Key_F2 && k->modifiers() == Qt::NoModifier;
}

bool leavesBox(const QEvent* e) {
    if (e->type() != QEvent::FocusOut) return false;
    // Qt also sends FocusOut when the window is deactivated or a pop-up opens; both are filtered
    // out, while Tab or a click on another box counts as leaving.
    const Qt::FocusReason why = static_cast<const QFocusEvent*>(e)->reason();
    return why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason;
}

QString columnObject(const QHash<QString, int>& columns, int column) {
    // The hash runs from name to column, so the reverse look-up walks it; two names on one column
    // would be told apart only by hash order.
    for (auto it = columns.begin(); it != columns.end(); ++it)
        if (it.value() == column) return it.key();
    return {};
}

QWidget* bringForward(MainWindow& mw, const QString& objectName) {
    QWidget* open = mw.screen(objectName);
    if (!open) return nullptr;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(open->parentWidget())) mw.workspace()->setActiveSubWindow(sub);
    return open;
}

void addSheetWindow(MainWindow& mw, QWidget* form) {
    QMdiSubWindow* sub = mw.addScreen(form);
    sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

} // namespace qv
