// The menu's procedures: the mail link, the invoicing right, the reset question,
// the report criteria and orders put back, the working-time query and the
// client screen's filter.
#include "menufixture.h"
#include "platform/ui/grid.h"
#include "screens/adm_form.h"
#include "screens/budgets.h"
#include "shell/iconmenu.h"
#include "shell/menuprocs.h"

#include <QDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

using namespace qv;

namespace {

using Procs = test::MenuFixture;

// Needs no fixture, since the link is made from the address alone. In a mailto link "?" starts the
// headers and "&" separates them, so an address holding either could bring in a bcc or a second
// subject. They must come out as %3F and %26, and "=" as %3D, while "@" stays readable and
// trailing blanks are dropped.
TEST(MailLink, EncodedSoAnAddressCannotAddHeaders) {
    // The same for each case, even for an empty address, which gives a link with no recipient. A
    // change to the reminder's wording has to be repeated here in its encoded form, with %20 for
    // each blank.
    const QString tail = QStringLiteral("?CC=&Subject=Timesheets&Body=Please%20complete%20timesheets%20for%20this%20week.%20Thanks.");
    const struct {
        const char* email;
        const char* to;
    } cases[] = {{"office@firm.example", "office@firm.example"},
                 {"", ""},
                 {"office@firm.example   ", "office@firm.example"},
                 {"a&b@firm.example", "a%26b@firm.example"},
                 {"x@firm.example?bcc=all@firm.example", "x@firm.example%3Fbcc%3Dall@firm.example"},
                 {"x@firm.example&Subject=Hi", "x@firm.example%26Subject%3DHi"}};
    for (const auto& c : cases)
        EXPECT_EQ(mailReminderLink(QString::fromLatin1(c.email)), QStringLiteral("mailto:") + c.to + tail) << c.email;
}

// Replaces the desktop's opener with one that records the link and answers as mailProgram says. It
// is captured by reference, so switching the flag later makes the same function report failure.
TEST_F(Procs, MailReminderHandsTheConfiguredAddressToTheDesktop) {
    QStringList links;
    bool mailProgram = true;
    s->shellOpen = [&](const QString& url) {
        links << url;
        return mailProgram;
    };
    s->alias("config").replace("email", QStringLiteral("staff@firm.example"));
    menu.build();
    // This pad has no popup, so there is no bar to choose and its action is triggered directly.
    bars().padAction(MailReminderPad)->trigger();
    // links[0] is read next, so an empty list has to end the test here.
    ASSERT_EQ(links.size(), 1);
    EXPECT_TRUE(links[0].startsWith(QStringLiteral("mailto:staff@firm.example?CC=&Subject=Timesheets&Body=")));
    ui.verify();
    // a desktop without a mail program says so
    mailProgram = false;
    // Queued before the trigger, because the message is answered while the action runs.
    ui.expect(QStringLiteral("No mail program is set up on this computer to send the reminder to "
                             "staff@firm.example."),
              Button::Ok, QStringLiteral("Mail Reminder"), Icon::Information);
    bars().padAction(MailReminderPad)->trigger();
    // A second link shows that the desktop was tried again before the user was told, so the
    // message reports an actual failure.
    EXPECT_EQ(links.size(), 2);
    ui.verify();
}

// Invoicing bars are not narrowed, even for a user without administration rights. The refusal
// comes when one of the first three is chosen, while the fourth, the list, opens without the
// invoicing right.
TEST_F(Procs, InvoicingRefusedWithoutTheRightButTheListServesEveryone) {
    fakeEveryScreen();   // the wiring, for screens built or not
    rights(false, false, true, false);
    menu.build();
    menu.narrow();
    s->allowinvoicing = false;
    for (int n : {1, 2, 3}) {
        ui.expect(QStringLiteral("You are not authorised to run Invoicing"), Button::Ok,
                  QStringLiteral("Please contact the system administrator"), Icon::Stop);
        bars().choose(popup::Invoicing, n);
        ui.verify();
    }
    // The refusal must come before the opener: a message followed by the screen would leave a name
    // here.
    EXPECT_TRUE(opened.isEmpty());
    bars().choose(popup::Invoicing, 4);
    EXPECT_EQ(opened, QStringList{"inv_list"});
    // Granted without a new build, so the right must be read at each choice.
    s->allowinvoicing = true;
    opened.clear();
    for (int n : {1, 2, 3}) bars().choose(popup::Invoicing, n);
    EXPECT_EQ(opened, QStringList({"qvl_inv", "edt_inv", "inv_prnt"}));
}

// Goes through both answers to the question and looks at the openings only at the end.
TEST_F(Procs, ResetAsksFirstAndNoChangesNothing) {
    fakeEveryScreen();   // the wiring, for screens built or not
    rights(true, false, true, false);
    menu.build();
    for (Button answer : {Button::No, Button::Yes}) {
        ui.expect(QStringLiteral("Are you sure you want to Reset Invoices"), answer, QStringLiteral("Reset Invoices"),
                  Icon::Question, Button::No);
        bars().choose(popup::Utilities, 8);
        ui.verify();
    }
    // One entry after two questions: Yes opened the screen and No opened nothing.
    EXPECT_EQ(opened, QStringList{"reset"});
}

// Follows three ways into the report screen: File 10, Utilities 14 and the icon menu's Reports
// button. The fake screen notes the criteria it finds and then disturbs them, so the values
// checked afterwards show what each entry restores and what it leaves changed.
TEST_F(Procs, ReportEntriesSetTheCriteriaAndPutTheOrdersBack) {
    const QDate from(2026, 1, 5), to(2026, 1, 11);
    QStringList seen;
    // Replaces the fixture's plain recorder. The extra function runs after the name is added to
    // opened, so opened.last() already tells it which entry it was called from.
    fake("reports", [&] {
        seen << QStringLiteral("%1|%2|%3|%4").arg(s->mRepName, s->mdayscale, s->mFromDate.toString(Qt::ISODate),
                                                  s->mToDate.toString(Qt::ISODate));
        // a report run leaves orders of its own behind, and the printing entry's dates
        s->mRepName = QStringLiteral("Hours");
        // Only the "reports:File" runs disturb the date. With Utilities 14 a changed mFromDate is
        // therefore the menu entry's own doing.
        if (opened.last().endsWith(QLatin1String("File"))) s->mFromDate = QDate(2020, 1, 1);
        for (const char* a : {"client", "project", "activity", "job", "employee", "department"}) s->alias(a).setOrder(2);
    });
    auto orders = [&] {
        QList<int> o;
        for (const char* a : {"client", "project", "activity", "job", "employee", "department"}) o << s->alias(a).order();
        return o;
    };
    rights(true, false, true, false);
    menu.build();
    // Values the entries do not set themselves, so that a restored criterion can be told from one
    // that was merely reset, such as "Weekly".
    s->mRepName = QStringLiteral("Before");
    s->mdayscale = QStringLiteral("Monthly");
    s->mFromDate = from;
    s->mToDate = to;
    bars().choose(popup::File, 10);
    EXPECT_EQ(opened, QStringList{"reports:File"});
    // The four criteria as the screen saw them: no report name, the Weekly scale, and two invalid
    // dates, which toString() turns into empty strings.
    EXPECT_EQ(seen.last(), QStringLiteral("|Weekly||"));
    EXPECT_EQ(s->mRepName, QStringLiteral("Before"));
    // The fake screen had set 2020-01-01, so this date can only have been put back afterwards.
    EXPECT_EQ(s->mFromDate, from);
    EXPECT_EQ(s->mToDate, to);
    // The third figure is the activity table: this entry leaves it in order 3 and the others in
    // order 1, whereas the fake had put them all in order 2.
    EXPECT_EQ(orders(), (QList<int>{1, 1, 3, 1, 1, 1}));

    bars().choose(popup::Utilities, 14);
    EXPECT_EQ(opened.last(), QStringLiteral("reports:Utility"));
    EXPECT_EQ(seen.last(), QStringLiteral("|Weekly||"));
    EXPECT_EQ(s->mRepName, QStringLiteral("Before"));
    EXPECT_EQ(s->mdayscale, QStringLiteral("Monthly"));
    EXPECT_FALSE(s->mFromDate.isValid());   // the templates entry empties the session's own dates
    // Here activity goes to order 1 like the rest, unlike after File 10.
    EXPECT_EQ(orders(), (QList<int>{1, 1, 1, 1, 1, 1}));

    IconMenu icons(*s, menu, [] {});
    // Set again because the templates entry has just emptied it; otherwise there would be no date
    // to see restored.
    s->mFromDate = from;
    icons.button("Reports")->click();
    EXPECT_EQ(opened.last(), QStringLiteral("reports:File"));
    EXPECT_EQ(s->mFromDate, from);
    // The button passes the same argument as File 10 but leaves activity in order 1, not 3, so the
    // two entries cannot simply share one way of putting orders back.
    EXPECT_EQ(s->alias("activity").order(), 1);
}

TEST_F(Procs, IconMenuSheetsFollowTheConfiguredKindAndExitEndsTheSession) {
    fake("de_time");
    fake("de_exps");
    menu.build();
    int ended = 0;
    IconMenu icons(*s, menu, [&] { ++ended; });
    s->alias("config").replace("time_type", true);
    // The configuration changed after the icon menu was made, so its buttons are brought up to
    // date before they are clicked.
    icons.refreshButtons();
    icons.button("Timesheets")->click();
    icons.button("Expenses")->click();
    EXPECT_EQ(opened, QStringList({"de_time", "de_exps"}));
    // close() answers whether the widget really closed. The count of 1 below also shows that this
    // refused attempt did not end the session.
    EXPECT_FALSE(icons.close());   // only Exit closes it
    icons.button("Exit")->click();
    EXPECT_EQ(ended, 1);
}

// One code is the beginning of the other and their settings differ, so a comparison by prefix
// would give JOANNA the answer of JOAN's row. The user name may carry trailing blanks, which must
// not spoil the match.
TEST_F(Procs, IconMenuOpensForTheUserWhoseOwnRowAsksForIt) {
    s->alias("employee").append({{"emp_code", QStringLiteral("JOAN")}, {"iconmenu", true}});
    s->alias("employee").append({{"emp_code", QStringLiteral("JOANNA")}, {"iconmenu", false}});
    s->main_user = QStringLiteral("JOAN      ");
    EXPECT_TRUE(wantsIconMenu(*s));
    s->main_user = QStringLiteral("JOANNA");
    EXPECT_FALSE(wantsIconMenu(*s));
}

TEST_F(Procs, WorkingTimeQueryGroupsByEmployeeAndPeriod) {
    // Entered out of order on purpose of the sort, with two rows for BOB in the period ending 11
    // January (7.5 + 2.25 = 9.75) and a zero total for ANN, which must still get its line.
    s->db().exec(QStringLiteral(
        "INSERT INTO data.time_sec (emp_code, tim_wedate, tim_tothrs) VALUES ('BOB','2026-01-11',7.5), "
        "('ANN','2026-01-11',4), ('BOB','2026-01-04',8), ('BOB','2026-01-11',2.25), ('ANN','2026-01-04',0)"));
    s->db().noteWrite();
    QList<QStringList> shown;
    ui.expectDialog([&](QDialog& d) {
        auto* grid = d.findChild<QTableWidget*>("grdQry");
        // Without a grid of that name the loop does not run, shown stays empty and the comparison
        // at the end fails, instead of a null pointer being followed.
        for (int r = 0; grid && r < grid->rowCount(); ++r)
            shown << QStringList{grid->item(r, 0)->text(), grid->item(r, 1)->text(), grid->item(r, 2)->text()};
        return int(QDialog::Accepted);
    });
    menu.build();
    bars().choose(popup::Queries, 1);
    ui.verify();
    EXPECT_EQ(shown, (QList<QStringList>{{"ANN", "04/01/2026", "0.00"},
                                         {"ANN", "11/01/2026", "4.00"},
                                         {"BOB", "04/01/2026", "8.00"},
                                         {"BOB", "11/01/2026", "9.75"}}));
}

// Looks at the tables while each screen is up and again after it has closed, because the screens
// work through the session's shared aliases and some of what they set there remains.
TEST_F(Procs, ClientScreenHidesPlaceholdersAndGlobalActivitiesKeepTheirFilter) {
    // Enabled instead of faked: the dialogs themselves must appear here so that their captions and
    // rows can be read.
    openers.enable("clt_list");
    openers.enable("act_list");
    // The placeholder's code is bound as a parameter and consists of the mark plus "X". The two
    // ordinary clients go in as B1 before A1, so finding A1 first shows the order and a count of 2
    // shows the filter.
    s->db().exec(QStringLiteral("INSERT INTO data.client (clt_code, clt_name) VALUES ('B1','Beta'), (?, 'Placeholder'), "
                                "('A1','Alpha')"),
                 {QString(PlaceholderMark) + QStringLiteral("X")});
    s->db().exec(QStringLiteral("INSERT INTO data.activity (clt_code, prj_code, act_code, act_desc, act_global) VALUES "
                                "('','','G1','Holiday',1), ('A1','P1','D1','Design',0)"));
    s->db().noteWrite();
    rights(true, false, true, false);
    menu.build();
    QString caption, first, exitCaption;
    qint64 rows = 0;
    ui.expectDialog([&](QDialog& d) {
        caption = d.windowTitle();
        first = s->alias("client").text("clt_code");
        rows = s->alias("client").count();
        return int(QDialog::Accepted);
    });
    bars().choose(popup::Administration, 3);
    ui.verify();
    EXPECT_EQ(caption, QStringLiteral("Client Details"));
    EXPECT_EQ(first, QStringLiteral("A1"));
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(s->alias("client").orderTag(), QStringLiteral("clt_code"));

    ui.expectDialog([&](QDialog& d) {
        caption = d.windowTitle();
        // The cast relies on this screen being an AdmForm; a bar opening another kind of dialog
        // would make it invalid.
        exitCaption = static_cast<AdmForm&>(d).okButton()->text();
        return int(QDialog::Accepted);
    });
    bars().choose(popup::Administration, 4);
    ui.verify();
    EXPECT_EQ(caption, QStringLiteral("Global Activities"));
    EXPECT_EQ(exitCaption, QStringLiteral("E&xit"));
    EXPECT_EQ(s->alias("activity").count(), 1);   // the filter stays after the screen closes
}

// Starts with values left from an earlier hand-off. The opener is only a recorder, so it must be
// the menu entry that clears them, not the new_dir screen.
TEST_F(Procs, NewDatabaseDeclaresTheHandOffAfresh) {
    s->cNewPath = QStringLiteral("/old");
    s->bUseAsDefault = true;
    rights(true, false, true, false);
    menu.build();
    bars().choose(popup::Utilities, 10);
    EXPECT_EQ(opened, QStringList{"new_dir"});
    EXPECT_TRUE(s->cNewPath.isEmpty());
    EXPECT_FALSE(s->bUseAsDefault);
}

// Opens the charging and summary screens over the same data and checks their headings, the rows
// that follow the chosen project, and which page allows rows to be added or deleted.
TEST_F(Procs, BudgetScreensBindTheirColumnsAndFollowTheProject) {
    for (const char* name : {"bud_list", "cst_list", "sum_list"}) openers.enable(name);
    s->db().exec(QStringLiteral("INSERT INTO data.project (clt_code, prj_code, prj_desc) VALUES ('A1','P1','One'), "
                                "(?, 'P0', 'Placeholder'), ('A1','P2','Two')"),
                 {QString(PlaceholderMark)});
    // Two months for P1 and one for P2, so the row count of the second page alone tells which
    // project it is following.
    s->db().exec(QStringLiteral("INSERT INTO data.proj_sec (clt_code, prj_code, bud_seq, bud_year, bud_month) VALUES "
                                "('A1','P1',1,'2026',3), ('A1','P1',2,'2026',4), ('A1','P2',1,'2026',11)"));
    // Applies to every row, so "Exp Invoiced" must come to 12.5 + 30 = 42.5 wherever it is read.
    s->db().exec(QStringLiteral("UPDATE data.proj_sec SET bud_cos = 12.5, bud_invoic = 30"));
    s->db().noteWrite();
    rights(true, false, true, false);
    menu.build();
    const struct {
        int bar;
        const char* title;
        QStringList page1, page2;
    } screens[] = {
        {1, "Budgets - Charging Information",
         {"Client", "Project", "Budget", "Time Charge", "Expenses", "Total Charge", "Variation", "Invoiced"},
         {"Year", "Month", "Budget", "Time Charge", "Expenses", "Total Charge", "Exp. invcd", "Exp Invoiced",
          "Time invcd"}},
        {3, "Budgets - Summary Information",
         {"Client", "Project", "Budget Chg", "Chgs to Date", "Budget Cost", "Cost to Date", "Budget Hours", "Hours to Date"},
         {"Year", "Month", "Budget", "Actual Charge", "Budget Cost", "Actual Cost", "Budget Hours", "Actual Hours"}},
    };
    for (const auto& sc : screens) {
        ui.expectDialog([&](QDialog& d) {
            auto& b = static_cast<Budgets&>(d);
            EXPECT_EQ(b.windowTitle(), QString::fromLatin1(sc.title));
            // grid() counts its pages from 1, while the tab widget used further down counts from
            // 0: grid(2) is on tab 1.
            for (int page = 1; page <= 2; ++page) {
                QStringList headers;
                for (int c = 0; c < b.grid(page)->model()->columnCount(); ++c)
                    headers << b.grid(page)->model()->headerData(c, Qt::Horizontal).toString();
                EXPECT_EQ(headers, page == 1 ? sc.page1 : sc.page2);
            }
            EXPECT_EQ(s->alias("project").count(), 2);   // no placeholder
            EXPECT_EQ(b.grid(2)->model()->rowCount(), 2);
            // Column 1 is the month, padded to two characters: 3 reads " 3" and 11 reads "11".
            EXPECT_EQ(b.grid(2)->model()->index(0, 1).data().toString(), QStringLiteral(" 3"));
            if (sc.bar == 1) {   // "Exp Invoiced": expenses and time invoiced, not typed into
                const QModelIndex sum = b.grid(2)->model()->index(0, 7);
                EXPECT_DOUBLE_EQ(sum.data().toDouble(), 42.5);
                EXPECT_FALSE(b.grid(2)->model()->flags(sum) & Qt::ItemIsEditable);
            }
            // Rows may be added and deleted only on the monthly page. Both buttons have to follow
            // each change of tab, in either direction.
            EXPECT_FALSE(b.addRowButton()->isEnabled());
            b.pages()->setCurrentIndex(1);
            EXPECT_TRUE(b.addRowButton()->isEnabled());
            EXPECT_TRUE(b.deleteRowButton()->isEnabled());
            b.pages()->setCurrentIndex(0);
            EXPECT_FALSE(b.deleteRowButton()->isEnabled());
            // Moves to P2 while the first tab is in front, so the monthly grid must follow the
            // project even when it is not the page shown.
            b.grid(1)->setCurrentIndex(b.grid(1)->model()->index(1, 0));   // the second project
            EXPECT_EQ(b.grid(2)->model()->rowCount(), 1);
            EXPECT_EQ(b.grid(2)->model()->index(0, 1).data().toString(), QStringLiteral("11"));
            return int(QDialog::Accepted);
        });
        bars().choose(popup::Budgets, sc.bar);
        ui.verify();
    }
}

} // namespace
