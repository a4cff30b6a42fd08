/*
 * Builds the menu bar from named pads and numbered bars, and decides at the moment of use whether
 * a bar may run. Pop-ups live in one table by name and are created at first mention, so a pad or
 * parent bar may name one that is filled later. Opening a pop-up greys its bars from their holds,
 * conditions and edit target; closing it lifts the greying. A chosen bar is tested again, then
 * either does its edit function or runs its command under the error handlers. Holds are kept apart
 * from the pop-ups, so clearing the menu leaves them in force.
 */
#include "platform/ui/menu.h"

#include "platform/ui/editfunctions.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

namespace qv {

// Without "\<" the prompt comes back untouched, so a "&" in it still marks the access letter. With
// it, "R&D \<Exit" becomes "R&&D &Exit".
QString accessPrompt(const QString& prompt) {
    if (!prompt.contains(QLatin1String("\\<"))) return prompt;
    QString out;
    for (int i = 0; i < prompt.size(); ++i) {
        // The bounds test lets a backslash at the very end be copied as plain text.
        if (prompt.at(i) == QLatin1Char('\\') && i + 1 < prompt.size() &&
            prompt.at(i + 1) == QLatin1Char('<')) {
            out += QLatin1Char('&');
            ++i;
        } else if (prompt.at(i) == QLatin1Char('&')) {
            out += QLatin1String("&&");
        } else {
            out += prompt.at(i);
        }
    }
    return out;
}

// Escaping comes first, or the inserted mark would be doubled too. In "Save As" the letter 'A'
// gives "Save &As" and 'a' gives "S&ave As"; a letter found in neither case leaves the prompt
// without a mark.
QString withAccess(const QString& prompt, QChar letter) {
    QString escaped = prompt;
    escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
    int at = escaped.indexOf(letter, 0, Qt::CaseSensitive);
    if (at < 0) at = escaped.indexOf(letter, 0, Qt::CaseInsensitive);
    if (at < 0) return escaped;
    return escaped.insert(at, QLatin1Char('&'));
}

MenuBar::MenuBar(QMenuBar& bar, ErrorHandlers& errors, QObject* parent)
    : QObject(parent), bar_(bar), errors_(errors) {
    // The menu bar takes the focus while it is worked with the keyboard; the edit
    // bars act on the control that had it before.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // A null widget means the focus left the program; the last control is then kept. The
        // guarded pointer turns null by itself when that control is deleted.
        if (now && !qobject_cast<QMenuBar*>(now) && !qobject_cast<QMenu*>(now)) lastFocus_ = now;
    });
}

// Falls back on the remembered control when the focus is nowhere or in a menu; null when there is
// none either.
QWidget* MenuBar::editTarget() const {
    QWidget* f = QApplication::focusWidget();
    if (!f || qobject_cast<QMenuBar*>(f) || qobject_cast<QMenu*>(f)) f = lastFocus_;
    return f ? editTargetOf(f) : nullptr;
}

MenuBar::~MenuBar() = default;

void MenuBar::clear() {
    bar_.clear();
    // Second-level menus have the menu bar as parent too, not the menu that opens them, so each is
    // deleted once here. The records go afterwards, because the menus' slots hold raw pointers
    // into them.
    for (const auto& p : popups_) delete p->menu;
    popups_.clear();
    pads_.clear();
}

void MenuBar::run(const std::function<void()>& fn, const QString& module) {
    if (fn) runGuarded(errors_, fn, module);
}

void MenuBar::addPad(const QString& name, const QString& prompt, const QString& status,
                     const QString& popupName) {
    Popup& p = ensurePopup(popupName);
    p.menu->setTitle(accessPrompt(prompt));
    // This is the menu's own action, the one showPadHold() reaches through menuAction().
    QAction* a = bar_.addMenu(p.menu);
    // A hold taken before the pad was built, or kept over a rebuild, is applied here.
    a->setEnabled(!holds_.contains(popupName));
    a->setObjectName(name);
    a->setStatusTip(status);
    pads_.insert(name, a);
}

void MenuBar::addActionPad(const QString& name, const QString& prompt, const QString& status,
                           std::function<void()> action) {
    QAction* a = bar_.addAction(accessPrompt(prompt));
    a->setObjectName(name);
    a->setStatusTip(status);
    connect(a, &QAction::triggered, this, [this, name, action = std::move(action)] { run(action, name); });
    pads_.insert(name, a);
}

MenuBar::Popup& MenuBar::ensurePopup(const QString& name) {
    auto it = popups_.find(name);
    if (it != popups_.end()) return **it;
    // The record is on the heap behind a shared pointer, so the raw pointer caught by the slots
    // below stays good when the hash grows.
    auto p = std::make_shared<Popup>();
    p->name = name;
    p->menu = new QMenu(&bar_);
    p->menu->setObjectName(name);
    Popup* raw = p.get();
    connect(p->menu, &QMenu::aboutToShow, this, [this, raw] { onShow(*raw); });
    connect(p->menu, &QMenu::aboutToHide, this, [this, raw] { onHide(*raw); });
    popups_.insert(name, p);
    return *raw;
}

// Empties the pop-up but keeps its QMenu, so pads and bars that already open it stay connected.
void MenuBar::definePopup(const QString& name) {
    Popup& p = ensurePopup(name);
    p.menu->clear();
    p.bars.clear();
}

// An empty prompt wins over the other fields, then a sub-pop-up over an action. Hot keys are set
// just for bars of the last kind.
int MenuBar::addBar(const QString& popupName, BarDef def) {
    Popup& p = ensurePopup(popupName);
    auto b = std::make_shared<Bar>();
    b->def = std::move(def);
    b->current = b->def.skip;
    // Taken before the bar is appended: after a bar and a separator the next one is number 3, and
    // in pop-up "edit" its action is named "edit_3".
    const int number = int(p.bars.size()) + 1;
    b->number = number;
    if (b->def.prompt.isEmpty()) {
        b->action = p.menu->addSeparator();
    } else if (!b->def.subPopup.isEmpty()) {
        Popup& sub = ensurePopup(b->def.subPopup);
        sub.menu->setTitle(accessPrompt(b->def.prompt));
        b->action = p.menu->addMenu(sub.menu);
    } else {
        b->action = p.menu->addAction(accessPrompt(b->def.prompt));
        b->action->setShortcut(b->def.hotKey);
        Bar* raw = b.get();
        connect(b->action, &QAction::triggered, this, [this, raw, popupName] { runBar(*raw, popupName); });
    }
    b->action->setObjectName(QStringLiteral("%1_%2").arg(popupName).arg(number));
    b->action->setStatusTip(b->def.status);
    p.bars.push_back(std::move(b));
    return number;
}

int MenuBar::addSeparator(const QString& popup) { return addBar(popup, BarDef{}); }

MenuBar::Popup* MenuBar::popup(const QString& name) const {
    auto it = popups_.find(name);
    return it == popups_.end() ? nullptr : it->get();
}

// Numbers count from 1 and the list from 0; a number out of range or an unknown pop-up gives null,
// which the callers test.
MenuBar::Bar* MenuBar::bar(const QString& popupName, int number) const {
    Popup* p = popup(popupName);
    if (!p || number < 1 || number > p->bars.size()) return nullptr;
    return p->bars.at(number - 1).get();
}

bool MenuBar::hasPopup(const QString& name) const { return popup(name) != nullptr; }

int MenuBar::barCount(const QString& name) const {
    Popup* p = popup(name);
    return p ? int(p->bars.size()) : 0;
}

bool MenuBar::isSeparator(const QString& popup, int number) const {
    Bar* b = bar(popup, number);
    return b && b->def.prompt.isEmpty();
}

QAction* MenuBar::action(const QString& popup, int number) const {
    Bar* b = bar(popup, number);
    return b ? b->action : nullptr;
}

QAction* MenuBar::padAction(const QString& name) const { return pads_.value(name); }

QMenu* MenuBar::menu(const QString& name) const {
    Popup* p = popup(name);
    return p ? p->menu : nullptr;
}

// Changes the working condition and leaves def.skip alone, which is what restoreDefined() copies
// back. An empty condition enables the bar.
void MenuBar::setSkip(const QString& popup, int number, SkipCondition skip) {
    Bar* b = bar(popup, number);
    if (!b || b->def.prompt.isEmpty()) return;
    b->current = std::move(skip);
}

void MenuBar::restoreDefined() {
    for (const auto& p : popups_)
        for (const auto& b : p->bars) b->current = b->def.skip;
}

// Two holds need two releases: the count goes 1, 2, 1, and then the entry is removed. Since no
// zero or negative count is stored, contains() alone tells whether something is held.
void MenuBar::setHold(const QString& key, int by) {
    const int n = holds_.value(key) + by;
    if (n > 0) holds_.insert(key, n);
    else holds_.remove(key);
}

void MenuBar::showPadHold(const QString& name) {
    if (Popup* p = popup(name)) p->menu->menuAction()->setEnabled(!holds_.contains(name));
}

// Does not touch the action; the hold shows when the pop-up next opens and is tested when the bar
// is chosen.
void MenuBar::hold(const QString& popup, int number) { setHold(QStringLiteral("%1:%2").arg(popup).arg(number), 1); }

void MenuBar::release(const QString& popup, int number) {
    setHold(QStringLiteral("%1:%2").arg(popup).arg(number), -1);
}

void MenuBar::holdPopup(const QString& name) {
    setHold(name, 1);
    showPadHold(name);
}

void MenuBar::releasePopup(const QString& name) {
    setHold(name, -1);
    showPadHold(name);
}

// A hold on the pop-up covers all its bars. Number 0 asks about the pop-up alone.
bool MenuBar::isHeld(const QString& popup, int number) const {
    return holds_.contains(popup) || (number > 0 && holds_.contains(QStringLiteral("%1:%2").arg(popup).arg(number)));
}

// A held bar is refused before its condition is called. The condition returns true to disable,
// hence the negation.
bool MenuBar::isEnabled(const QString& popup, int number) const {
    Bar* b = bar(popup, number);
    if (!b || b->def.prompt.isEmpty() || isHeld(popup, number)) return false;
    return !(b->current && b->current());
}

// Greys as opening would, without showing the menu; the greying then stays until the pop-up next
// closes.
void MenuBar::refresh(const QString& name) {
    if (Popup* p = popup(name)) onShow(*p);
}

void MenuBar::onShow(Popup& p) {
    QWidget* target = editTarget();
    for (int i = 0; i < p.bars.size(); ++i) {
        Bar& b = *p.bars[i];
        if (b.def.prompt.isEmpty()) continue;
        bool on = isEnabled(p.name, i + 1);
        // Edit bars also depend on what the target control can do now; this is asked only of bars
        // that passed their holds and condition.
        if (on && b.def.edit != EditFunction::None) on = canEdit(b.def.edit, target);
        b.action->setEnabled(on);
    }
}

void MenuBar::onHide(Popup& p) {
    // Hot keys reach a bar while its pop-up is closed, and the bar's condition is
    // tested again when it is chosen; so the greying lasts only while shown.
    for (const auto& b : p.bars)
        if (!b->def.prompt.isEmpty()) b->action->setEnabled(true);
}

void MenuBar::runBar(Bar& b, const QString& popupName) {
    // Needed for hot keys, which arrive while the action is enabled whatever its condition says.
    if (!isEnabled(popupName, b.number)) return;
    if (b.def.edit != EditFunction::None) {
        editFunction(b.def.edit, editTarget());
        return;
    }
    run(b.def.action, b.action->text());
}

// The condition is evaluated here and again in runBar(), so it must bear being called twice. A bar
// that opens a sub-pop-up has no command to run and gives false.
bool MenuBar::choose(const QString& popup, int number) {
    Bar* b = bar(popup, number);
    if (!b || !isEnabled(popup, number) || !b->def.subPopup.isEmpty()) return false;
    runBar(*b, popup);
    return true;
}

} // namespace qv
