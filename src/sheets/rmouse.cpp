/*
 * Builds the pop-up from a table of bars and runs the callback of the bar chosen. The table's
 * order sets both the order of the actions and the index that leads back to a callback.
 */
#include "sheets/rmouse.h"

#include <QMenu>
#include <memory>

namespace qv {

namespace {

struct Bar {
    const char* prompt;
    std::function<void()> MouseMenuBars::*open;
};

const Bar bars[] = {
    {"&Notes", &MouseMenuBars::notes},
    {"&Uplifts", &MouseMenuBars::uplifts},
    {"&Preferences", &MouseMenuBars::preferences},
    {"&Hours", &MouseMenuBars::hours},
};

} // namespace

QMenu* mouseMenu(const MouseMenuBars& b, QWidget* parent) {
    auto* m = new QMenu(parent);
    m->setObjectName(QStringLiteral("_mousemenu"));
    for (const Bar& bar : bars) {
        QAction* a = m->addAction(QString::fromLatin1(bar.prompt));
        a->setEnabled(bool(b.*bar.open));
    }
    return m;
}

void rmouse(const MouseMenuBars& b, const QPoint& globalPos, QWidget* parent) {
    std::unique_ptr<QMenu> m(mouseMenu(b, parent));
    QAction* chosen = m->exec(globalPos);
    if (!chosen) return;
    // The index is taken while the menu still owns its actions, and the menu is gone before a
    // dialog opens.
    const int i = int(m->actions().indexOf(chosen));
    m.reset();
    if (i >= 0 && i < int(std::size(bars)) && b.*bars[i].open) (b.*bars[i].open)();
}

} // namespace qv
