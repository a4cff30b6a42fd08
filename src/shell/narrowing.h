#pragma once
// Narrowing the main menu to the logged-on user's kind: bars are disabled, never
// hidden. The rule is plain data, so it is tested without a menu.
#include "platform/ui/menu.h"

#include <QList>
#include <QString>
#include <functional>

namespace qv {

class Session;

enum class UserKind { Administrator, ClientAdministrator, Other };
// The client administration right decides first, whatever the administration right.
UserKind userKind(bool Administrator, bool allowclientadmin);
UserKind userKind(const Session& s);

enum class BarRule {
    On,      // keeps the bar's own condition
    Off,     // disabled for the session
    Print,   // the bar's own print condition
    Post     // enabled while the user holds the post right
};

// The rule of the rights table for a bar of a pop-up; On for bars the table leaves out.
BarRule barRule(UserKind kind, const QString& popup, int number);

struct NarrowedBar {
    QString popup;
    int number;
    BarRule rule;
};
// The bars a kind's narrowing sets (rule Off or Post); none for an administrator.
QList<NarrowedBar> narrowedBars(UserKind kind);

// Whether the rule lets the bar be chosen by a user with these rights, given the
// bar's own condition (true: the bar's own condition disables it).
bool ruleAllows(BarRule rule, bool ownSkip, bool AllowPost);

// available(popup, number) is false while a bar's screen does not exist yet: such a
// bar stays disabled whatever the narrowing says.
using BarAvailable = std::function<bool(const QString& popup, int number)>;

// Sets column C's and column U's rules in place of the bars' own conditions.
void clientadmin_Menu(Session& s, MenuBar& menus, const BarAvailable& available);
void User_Menu(Session& s, MenuBar& menus, const BarAvailable& available);
// Runs the narrowing for the user's kind; an administrator's menu stays as built.
void narrowMenu(Session& s, MenuBar& menus, const BarAvailable& available);

} // namespace qv
