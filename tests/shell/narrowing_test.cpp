// Narrowing as one table: kind of user x "users may print" x the post right, the
// state of every bar the rights table names, as built and after the icon menu's
// Administration rebuild.
#include "menufixture.h"
#include "shell/iconmenu.h"
#include "shell/narrowing.h"

#include <QPushButton>

using namespace qv;

namespace {

using Narrow = test::MenuFixture;

enum Kind { A, C, CA, U };   // administrator, client administrator, both rights, other user

struct Named {
    const QString& popup;
    int number;
};

// The bars of the rights table (every other bar is on for everyone).
QList<Named> namedBars() {
    using namespace popup;
    QList<Named> b;
    for (int n : {1, 2, 3, 4, 6, 8, 9, 10, 12}) b.append({File, n});
    for (int n : {1, 3, 4, 5, 6}) b.append({Configuration, n});
    for (int n : {1, 2, 3, 4, 5, 7, 8, 9, 11, 12, 13}) b.append({Administration, n});
    for (int n : {1, 2, 3}) b.append({Budgets, n});
    for (int n : {1, 2, 3, 4}) b.append({Invoicing, n});
    for (int n : {1, 2, 3, 5, 6, 7, 8, 9, 10, 12, 14, 15, 16}) b.append({Utilities, n});
    return b;
}

// The state the table gives: written out from the rights table, not from the code.
bool expected(Kind kind, bool admin, bool userPrint, bool post, const QString& pop, int n) {
    const bool print = admin || userPrint;   // the bars' own condition: the administration right, not the kind
    if (pop == popup::File) {
        if (n == 6) return kind == A ? true : (kind == U ? false : post);
        if (n == 8 || n == 10) return print;
        return true;
    }
    if (pop == popup::Invoicing || kind == A) return true;
    if (kind == U) return false;
    if (pop == popup::Administration) return QList<int>{3, 5, 8, 11, 12, 13}.contains(n);
    return false;   // Configuration, Budgets and Utilities
}

TEST_F(Narrow, EveryKindByPrintAndPostRights) {
    fakeEveryScreen();   // the wiring, for screens built or not
    const struct {
        Kind kind;
        bool admin, clientAdmin;
        const char* name;
    } kinds[] = {{A, true, false, "administrator"},
                 {C, false, true, "client administrator"},
                 {CA, true, true, "client administrator with administration"},
                 {U, false, false, "other user"}};
    for (const auto& k : kinds)
        for (bool userPrint : {false, true})
            for (bool post : {false, true}) {
                rights(k.admin, k.clientAdmin, post, userPrint);
                const Kind kind = k.kind == CA ? C : k.kind;
                auto check = [&](const char* when) {
                    for (const Named& b : namedBars())
                        EXPECT_EQ(bars().isEnabled(b.popup, b.number), expected(kind, k.admin, userPrint, post, b.popup, b.number))
                            << k.name << ", users print " << userPrint << ", post " << post << ", " << when << ": "
                            << b.popup.toStdString() << " " << b.number;
                };
                menu.build();
                menu.narrow();
                check("after start-up");
                IconMenu icons(*s, menu, [] {});
                icons.button("Administration")->click();
                check("after the icon menu's Administration");
            }
}

TEST_F(Narrow, OffWinsOverAnEnabledBarAndSeparatorsAreLeftAlone) {
    rights(false, false, true, true);
    menu.build();
    menu.narrow();
    EXPECT_FALSE(bars().choose(popup::Utilities, 9));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(bars().isSeparator(popup::Utilities, 4));
    EXPECT_TRUE(bars().isEnabled(popup::Help, 6));
    EXPECT_TRUE(bars().isEnabled(popup::Edit, 4));
}

TEST_F(Narrow, PostRuleNeverEnablesABarWithoutItsScreen) {
    rights(false, true, true, false);
    ScreenOpeners none;
    MainMenu m(*s, win.menus(), none, &win, [] {});
    m.build();
    m.narrow();
    EXPECT_FALSE(bars().isEnabled(popup::File, 6));
}

TEST(NarrowRule, KindIsDecidedByTheClientAdministrationRightFirst) {
    EXPECT_EQ(userKind(true, true), UserKind::ClientAdministrator);
    EXPECT_EQ(userKind(false, true), UserKind::ClientAdministrator);
    EXPECT_EQ(userKind(true, false), UserKind::Administrator);
    EXPECT_EQ(userKind(false, false), UserKind::Other);
    EXPECT_TRUE(narrowedBars(UserKind::Administrator).isEmpty());
    EXPECT_EQ(barRule(UserKind::ClientAdministrator, popup::File, 6), BarRule::Post);
    EXPECT_EQ(barRule(UserKind::Other, popup::Edit, 4), BarRule::On);
}

TEST_F(Narrow, IconMenuReportsButtonFollowsTheRights) {
    fake("reports");   // the rule, with the report screen there
    for (bool admin : {false, true})
        for (bool userPrint : {false, true}) {
            rights(admin, false, true, userPrint);
            menu.build();
            IconMenu icons(*s, menu, [] {});
            EXPECT_EQ(icons.button("Reports")->isEnabled(), admin || userPrint) << admin << userPrint;
            EXPECT_TRUE(icons.button("Timesheets")->isEnabled());
        }
}

TEST_F(Narrow, IconMenuButtonsWithoutTheirScreenAreDisabled) {
    // over the program's own openers: a button is enabled exactly while its screen exists
    ScreenOpeners registered;
    registerScreenOpeners(registered);
    rights(true, false, true, true);
    menu.build();
    for (bool daily : {false, true}) {
        s->alias("config").replace("time_type", daily);
        IconMenu icons(*s, menu, [] {});
        const struct {
            const char* caption;
            const char* screen;
        } rows[] = {{"Timesheets", daily ? "de_time" : "timeshts"},
                    {"Expenses", daily ? "de_exps" : "expenses"},
                    {"Reports", "reports"}};
        for (const auto& r : rows)
            EXPECT_EQ(icons.button(r.caption)->isEnabled(), registered.has(QLatin1String(r.screen)))
                << r.caption << " daily " << daily;
        // every screen there: every button enabled, as the bars are
        for (const auto& r : rows) fake(QLatin1String(r.screen));
        icons.refreshButtons();
        for (const auto& r : rows) EXPECT_TRUE(icons.button(r.caption)->isEnabled()) << r.caption;
        openers = ScreenOpeners();
        for (const QString& name : test::everyScreen())
            if (registered.has(name)) fake(name);
    }
    EXPECT_TRUE(registered.has("timeshts"));
}

} // namespace
