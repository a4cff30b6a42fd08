/*
 * Decides which menu bars a user may choose and puts a skip condition on the restricted ones. Two
 * session rights give the user's kind; narrowedBars reads the rights table for that kind, and
 * apply turns each result into a condition on its bar. The menu must be built first. Nothing here
 * lifts a condition again, so a change of kind needs a freshly built menu.
 */
#include "shell/narrowing.h"

#include "platform/session.h"
#include "shell/mainmenu.h"

namespace qv {

namespace {

struct RightsRow {
    // A reference, so only names that live as long as the static table may stand here, as the
    // popup constants do.
    const QString& popup;
    int number;
    BarRule c, u;   // the client administrator's and the other user's rule
};

constexpr BarRule On = BarRule::On, Off = BarRule::Off, Print = BarRule::Print, Post = BarRule::Post;

// The rows of the rights table whose rule differs from "on" for some kind.
const QList<RightsRow>& rightsTable() {
    static const QList<RightsRow> rows = [] {
        QList<RightsRow> r = {
            {popup::File, 6, Post, Off},
            {popup::File, 8, Print, Print},
            {popup::File, 10, Print, Print},
            {popup::Administration, 1, Off, Off},
            {popup::Administration, 2, Off, Off},
            {popup::Administration, 3, On, Off},
            {popup::Administration, 4, Off, Off},
            {popup::Administration, 5, On, Off},
            {popup::Administration, 7, Off, Off},
            {popup::Administration, 8, On, Off},
            {popup::Administration, 9, Off, Off},
            {popup::Administration, 11, On, Off},
            {popup::Administration, 12, On, Off},
            {popup::Administration, 13, On, Off},
        };
        for (int n : {1, 3, 4, 5, 6}) r.append({popup::Configuration, n, Off, Off});
        for (int n : {1, 2, 3}) r.append({popup::Budgets, n, Off, Off});
        for (int n : {1, 2, 3, 5, 6, 7, 8, 9, 10, 12, 14, 15, 16}) r.append({popup::Utilities, n, Off, Off});
        return r;
    }();
    return rows;
}

void apply(Session& s, MenuBar& menus, const BarAvailable& available, UserKind kind) {
    for (const NarrowedBar& b : narrowedBars(kind)) {
        const QString pop = b.popup;
        const int n = b.number;
        const BarRule rule = b.rule;
        // True disables the bar. AllowPost and availability are looked up when the condition runs,
        // so s must outlive it. Under Post with AllowPost false, ruleAllows gives false and the
        // bar is skipped.
        menus.setSkip(pop, n, [&s, available, pop, n, rule] {
            if (available && !available(pop, n)) return true;
            return !ruleAllows(rule, false, s.AllowPost);
        });
    }
}

} // namespace

UserKind userKind(bool Administrator, bool allowclientadmin) {
    // A user holding both rights is a ClientAdministrator, so that menu is narrowed too.
    if (allowclientadmin) return UserKind::ClientAdministrator;
    return Administrator ? UserKind::Administrator : UserKind::Other;
}

UserKind userKind(const Session& s) { return userKind(s.Administrator, s.allowclientadmin); }

BarRule barRule(UserKind kind, const QString& pop, int number) {
    if (kind == UserKind::Administrator) return BarRule::On;
    for (const RightsRow& r : rightsTable())
        if (r.popup == pop && r.number == number) return kind == UserKind::ClientAdministrator ? r.c : r.u;
    return BarRule::On;
}

QList<NarrowedBar> narrowedBars(UserKind kind) {
    QList<NarrowedBar> out;
    if (kind == UserKind::Administrator) return out;
    for (const RightsRow& r : rightsTable()) {
        const BarRule rule = barRule(kind, r.popup, r.number);
        // Print rows are left out so that the bar keeps the print condition it was built with. A
        // client administrator gets 27 entries, the other user 33.
        if (rule == BarRule::Off || rule == BarRule::Post) out.append({r.popup, r.number, rule});
    }
    return out;
}

bool ruleAllows(BarRule rule, bool ownSkip, bool AllowPost) {
    switch (rule) {
    case BarRule::Off: return false;
    case BarRule::Post: return AllowPost;
    case BarRule::On:
    case BarRule::Print: break;
    }
    // Only On and Print get here; Off and Post have returned without looking at ownSkip.
    return !ownSkip;
}

void clientadmin_Menu(Session& s, MenuBar& menus, const BarAvailable& available) {
    apply(s, menus, available, UserKind::ClientAdministrator);
}

void User_Menu(Session& s, MenuBar& menus, const BarAvailable& available) {
    apply(s, menus, available, UserKind::Other);
}

void narrowMenu(Session& s, MenuBar& menus, const BarAvailable& available) {
    switch (userKind(s)) {
    case UserKind::ClientAdministrator: clientadmin_Menu(s, menus, available); break;
    case UserKind::Other: User_Menu(s, menus, available); break;
    case UserKind::Administrator: break;
    }
}

} // namespace qv
