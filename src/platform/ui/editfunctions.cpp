/*
 * Runs undo, redo, cut, copy, paste and clear on whichever control is being edited. editTargetOf
 * picks the widget, canEdit says whether a function applies to it now, and editFunction asks
 * canEdit again before acting, so callers need no check of their own. Both try the kinds of widget
 * in the same order: EditTarget first, then the two multi-line editors, then a line edit, alone or
 * inside a combo or spin box. A new kind of control has to be added to both.
 */
#include "platform/ui/editfunctions.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <memory>

namespace qv {

namespace {

bool clipboardHasText() {
    const QMimeData* m = QApplication::clipboard()->mimeData();
    return m && m->hasText();
}

// A combo that is not editable has no line edit and gives null, so no function applies to it. A
// spin box keeps its lineEdit() protected, hence the search among its children.
QLineEdit* lineEditOf(QWidget* w) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e;
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->lineEdit();
    if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) return s->findChild<QLineEdit*>();
    return nullptr;
}

// A template because QPlainTextEdit and QTextEdit have no common base that declares these calls.
template <typename TextEdit>
bool canText(EditFunction f, TextEdit* e) {
    const bool sel = e->textCursor().hasSelection();
    switch (f) {
    case EditFunction::Undo: return !e->isReadOnly() && e->document()->isUndoAvailable();
    case EditFunction::Redo: return !e->isReadOnly() && e->document()->isRedoAvailable();
    case EditFunction::Cut: return !e->isReadOnly() && sel;
    case EditFunction::Copy: return sel;
    case EditFunction::Paste: return !e->isReadOnly() && clipboardHasText();
    case EditFunction::Clear: return !e->isReadOnly() && sel;
    case EditFunction::None: break;
    }
    return false;
}

template <typename TextEdit>
void doText(EditFunction f, TextEdit* e) {
    switch (f) {
    case EditFunction::Undo: e->undo(); break;
    case EditFunction::Redo: e->redo(); break;
    case EditFunction::Cut: e->cut(); break;
    case EditFunction::Copy: e->copy(); break;
    case EditFunction::Paste: e->paste(); break;
    // textCursor() returns a copy, but removing through it changes the shared document, and the
    // clipboard stays as it was.
    case EditFunction::Clear: e->textCursor().removeSelectedText(); break;
    case EditFunction::None: break;
    }
}

} // namespace

QWidget* editTargetOf(QWidget* focus) {
    if (!focus) focus = QApplication::focusWidget();
    // An open grid-cell editor is the target; otherwise the nearest widget with
    // edit functions of its own.
    if (lineEditOf(focus) || qobject_cast<QPlainTextEdit*>(focus) || qobject_cast<QTextEdit*>(focus))
        return focus;
    // The focus may sit on an inner child of the grid, so the parents are searched for the one
    // that implements EditTarget.
    for (QWidget* w = focus; w; w = w->parentWidget())
        if (dynamic_cast<EditTarget*>(w)) return w;
    return focus;
}

bool canEdit(EditFunction f, QWidget* target) {
    if (!target) return false;
    if (auto* t = dynamic_cast<EditTarget*>(target)) return t->canEdit(f);
    if (auto* e = qobject_cast<QPlainTextEdit*>(target)) return canText(f, e);
    if (auto* e = qobject_cast<QTextEdit*>(target)) return canText(f, e);
    if (QLineEdit* e = lineEditOf(target)) {
        switch (f) {
        case EditFunction::Undo: return !e->isReadOnly() && e->isUndoAvailable();
        case EditFunction::Redo: return !e->isReadOnly() && e->isRedoAvailable();
        case EditFunction::Cut:
        case EditFunction::Clear:
            // Text hidden by a password echo mode can be neither cut, copied nor cleared.
            return !e->isReadOnly() && e->hasSelectedText() && e->echoMode() == QLineEdit::Normal;
        case EditFunction::Copy: return e->hasSelectedText() && e->echoMode() == QLineEdit::Normal;
        case EditFunction::Paste: return !e->isReadOnly() && clipboardHasText();
        case EditFunction::None: break;
        }
    }
    return false;
}

void editFunction(EditFunction f, QWidget* target) {
    if (!canEdit(f, target)) return;
    if (auto* t = dynamic_cast<EditTarget*>(target)) return t->editFunction(f);
    if (auto* e = qobject_cast<QPlainTextEdit*>(target)) return doText(f, e);
    if (auto* e = qobject_cast<QTextEdit*>(target)) return doText(f, e);
    if (QLineEdit* e = lineEditOf(target)) {
        switch (f) {
        case EditFunction::Undo: e->undo(); break;
        case EditFunction::Redo: e->redo(); break;
        case EditFunction::Cut: e->cut(); break;
        case EditFunction::Copy: e->copy(); break;
        case EditFunction::Paste: e->paste(); break;
        // del() without a selection would remove the character after the cursor; canEdit has
        // already made sure there is one.
        case EditFunction::Clear: e->del(); break;
        case EditFunction::None: break;
        }
    }
}

QMenu* clipboardMenu(QWidget* target, QWidget* parent) {
    auto* m = new QMenu(parent);
    m->setObjectName(QStringLiteral("_mousemenu"));
    const struct { const char* prompt; EditFunction f; } bars[] = {
        {"Cu&t", EditFunction::Cut}, {"&Copy", EditFunction::Copy}, {"&Paste", EditFunction::Paste}};
    // The target may be destroyed while the menu is open; the guarded pointer then turns null and
    // the action does nothing.
    QPointer<QWidget> t(target);
    for (const auto& b : bars) {
        QAction* a = m->addAction(QString::fromLatin1(b.prompt));
        // The enabled state is taken once, as the menu is built; editFunction checks again when an
        // item is chosen.
        a->setEnabled(canEdit(b.f, target));
        const EditFunction f = b.f;
        QObject::connect(a, &QAction::triggered, m, [t, f] {
            if (t) editFunction(f, t);
        });
    }
    return m;
}

void showClipboardMenu(QWidget* target, const QPoint& globalPos) {
    std::unique_ptr<QMenu> m(clipboardMenu(target));
    // exec() blocks until the menu closes, so the menu can be deleted on return.
    m->exec(globalPos + QPoint(2, 2));
}

} // namespace qv
