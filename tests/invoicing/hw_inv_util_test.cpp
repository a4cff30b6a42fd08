// The invoice utility: its start-up with the logon and the invoicing right, the
// invoice files made on a folder without them, and its menu.
#include "invoicefixture.h"
#include "data/password.h"
#include "invoicing/hw_inv_util.h"
#include "platform/ui/mainwindow.h"
#include "platform/ui/menu.h"
#include "shell/about.h"
#include "shell/invoiceutility.h"
#include "shell/quit.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

namespace qv::test {
namespace {

// Runs the utility's start-up against a folder that has no invoice files. The window takes the
// session's error object, so it must stay declared after the session; the session in turn needs
// the folder and the scripted user interface.
struct Utility : ::testing::Test {
    ProgramFolderFixture folder;
    ScriptedUi ui;
    std::unique_ptr<Session> s = folder.session(ui);
    MainWindow w{s->errors()};
    InvoiceUtilityParts parts = invoiceUtilityParts();
    int quits = 0;

    void SetUp() override {
        // The exit hook is cleared and the session gets a quit of the test's own. It still runs
        // the real exit routine, then counts the call so that a test can tell whether start-up
        // ended the program.
        parts.installExit = {};
        s->quit = [this] {
            quit(*s);
            ++quits;
        };
        s->showCaption = [this](const QString& c) { w.setWindowTitle(c); };
        // a data folder without invoice files, a clerk without the invoicing right
        auto setup = folder.session(ui);
        // A session of its own prepares the folder and is gone when SetUp returns, so the session
        // under test still starts unopened.
        opendata(*setup);
        setup->db().dropTable(Role::Data, InvPri);
        setup->db().dropTable(Role::Data, InvSec);
        WriteTransaction tx(setup->db());
        setup->db().exec(QStringLiteral("INSERT INTO data.employee (emp_code, emp_lname, password, inv_allow) "
                                        "VALUES ('CLERK','Clerk','PW',0)"));
        // ADMIN receives the invoicing right and CLERK was added without it. The two logons
        // therefore differ in that right and not in whether the password is accepted.
        setup->db().exec(QStringLiteral("UPDATE data.employee SET inv_allow = 1 WHERE emp_code = 'ADMIN'"));
        tx.commit();
    }
    void TearDown() override { ui.verify(); }
    void logOn(const QString& user, const QString& password) {
        // Must be called before hw_inv_start, which brings up the logon dialog. The lambda copies
        // the user and password because it runs after logOn has returned, when references to the
        // arguments would no longer be valid.
        ui.expectDialog([=](QDialog& d) {
            d.findChild<QLineEdit*>(QStringLiteral("txtUserID"))->setText(user);
            d.findChild<QLineEdit*>(QStringLiteral("txtPassword"))->setText(password);
            QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
            return d.result();
        });
    }
    // The user's access-log row, read by a session of its own (the exit routine closes this one).
    QString logRow(const QString& user) {
        ScriptedUi quiet;
        auto other = folder.session(quiet);
        opendata(*other);
        // A user's row reads "on" until date_off is filled in, which is how the tests see whether
        // the log was closed again.
        return other->db()
            .scalar(QStringLiteral("SELECT CASE WHEN date_off = '' THEN 'on' ELSE 'off' END FROM data.logfile "
                                   "WHERE username = ?"),
                    {user})
            .toString();
    }
    // The screen shown is closed by its own button.
    void expectScreen(const char* title, const char* closeButton) {
        // Queues the answer, so it has to precede the menu choice that opens the screen. Pressing
        // the screen's own button runs its normal closing, and the dialog's result is handed back
        // as that button left it.
        ui.expectDialog([=](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), QLatin1String(title));
            QTest::mouseClick(d.findChild<QPushButton*>(QLatin1String(closeButton)), Qt::LeftButton);
            return d.result();
        });
    }
};

TEST_F(Utility, LogsOnMakesTheInvoiceFilesAndOffersBothScreensInAnyOrder) {
    logOn(QStringLiteral("ADMIN"), QString::fromLatin1(DefaultAdminPassword));
    // Start-up logs on, makes the missing invoice files and shows the window, but leaves those
    // files closed: they exist in the folder while the session has no alias for them.
    ASSERT_TRUE(hw_inv_start(*s, w, parts, 0));
    EXPECT_EQ(s->lockRetryMs, 3000);
    EXPECT_TRUE(s->errors().hasSessionHandler());
    EXPECT_EQ(logRow(QStringLiteral("ADMIN")), QStringLiteral("on"));   // seen by maintenance and the import
    EXPECT_TRUE(s->db().tableExists(Role::Data, InvPri));
    EXPECT_TRUE(s->db().tableExists(Role::Data, InvSec));
    EXPECT_FALSE(s->hasAlias(InvPri));
    EXPECT_TRUE(w.isVisible());

    WriteTransaction tx(s->db());
    // One line of 2 x 10, worth 20, with its client and project. It is booked after start-up, so
    // the first opening of the invoice screen has to pick it up.
    s->db().exec(QStringLiteral("INSERT INTO data.time_sec (emp_code, tim_wedate, clt_code, prj_code, act_code, "
                                "tim_ccode, tim_mon, tim_chg) VALUES ('ADMIN','2025-03-09','ACME','P1','L01','C',2,10)"));
    s->db().exec(QStringLiteral("INSERT INTO data.client (clt_code, clt_name) VALUES ('ACME','Acme Ltd')"));
    s->db().exec(QStringLiteral("INSERT INTO data.project (clt_code, prj_code, prj_desc) VALUES ('ACME','P1','Roof')"));
    tx.commit();
    int exits = 0;
    // The exit callback only counts, so choosing Exit can be checked without ending the session.
    hw_inv_menu(*s, w.menus(), &w, parts, [&] { ++exits; });
    EXPECT_TRUE(w.menuBar()->isVisible());
    // Printing comes first, when no header has been prepared yet, and again after the invoice
    // screen. The second round shows that neither screen leaves something behind that stops the
    // other.
    for (int round = 0; round < 2; ++round) {
        expectScreen("Print Invoices", "cmdClose");
        EXPECT_TRUE(w.menus().choose(invpad::File, 2));
        expectScreen("Quorvella Invoice Module", "cmdExit");
        EXPECT_TRUE(w.menus().choose(invpad::File, 1));
        // Checked within the round, so a screen that failed to appear is reported in the round
        // where it happened.
        ui.verify();
        EXPECT_FALSE(s->hasAlias(InvPri));
        EXPECT_FALSE(s->hasAlias(InvSec));
    }
    // The invoice screen was opened twice, yet the single client and project still have one
    // header.
    EXPECT_EQ(s->db().scalar(QStringLiteral("SELECT COUNT(*) FROM data.inv_pri")).toInt(), 1);
    EXPECT_TRUE(w.menus().choose(invpad::File, 4));
    EXPECT_EQ(exits, 1);

    // the main program finds the files the utility made, and uses them
    ScriptedUi mainUi;
    auto main = folder.session(mainUi);
    opendata(*main);
    InvoicePrep prep(*main);
    // The same order as the fixture's open(): both files, then OpenInvoice, then UpdateFiles.
    OpenFile(*main, InvPri);
    OpenFile(*main, InvSec);
    OpenInvoice(*main);
    prep.UpdateFiles();
    // This is the third preparation of the same line. The amount is still 2 x 10, so the line has
    // not been counted again.
    EXPECT_DOUBLE_EQ(prep.Amount(), 20);
    prep.Down_Load();
    mainUi.verify();
}

// The password is right and the logon is recorded; it is the invoicing right that stops the start.
// The quit routine runs once and closes the log row, which is then read through another session.
TEST_F(Utility, ALogonWithoutTheInvoicingRightEndsIt) {
    logOn(QStringLiteral("CLERK"), QStringLiteral("PW"));
    ui.expect(QStringLiteral("You are not authorised to run Invoicing"), Button::Ok,
              QStringLiteral("Please contact the system administrator"), Icon::Stop);
    EXPECT_FALSE(hw_inv_start(*s, w, parts, 0));
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(logRow(QStringLiteral("CLERK")), QStringLiteral("off"));
    EXPECT_FALSE(s->db().tableExists(Role::Data, InvPri));
}

TEST_F(Utility, AFailingCommandIsShownAndAbandoned) {
    logOn(QStringLiteral("ADMIN"), QString::fromLatin1(DefaultAdminPassword));
    // Start-up has to come first, since it installs the session handler that shows the failure
    // under the utility's title.
    ASSERT_TRUE(hw_inv_start(*s, w, parts, 0));
    ui.expect(QStringLiteral("The disk is full"), Button::Ok, QStringLiteral("Quorvella Invoice Utility"), Icon::Stop);
    bool after = false;
    runGuarded(s->errors(), [&] {
        // The handler shows the message and the rest of the guarded block is dropped, so the line
        // after this one is not reached. runGuarded itself returns normally.
        s->errors().run(QStringLiteral("a step"), [] { throw StoreError(err::SqlError, QStringLiteral("The disk is full")); });
        after = true;
    });
    EXPECT_FALSE(after);
}

TEST_F(Utility, MenuBarsAsATable) {
    hw_inv_menu(*s, w.menus(), &w, parts, [] {});
    MenuBar& m = w.menus();
    const struct {
        // The popup names are held by reference, so each row refers to the menu's own constant and
        // not to a copy.
        const QString& popup;
        int number;
        const char* text;
        const char* key;
        const char* status;
    } rows[] = {
        {invpad::File, 1, "&Invoice Screen", "", ""},
        {invpad::File, 2, "&Print Invoices", "Ctrl+I", "Prepare invoices from selected records"},
        {invpad::File, 3, "", "", ""},
        {invpad::File, 4, "E&xit", "", "Leave Harnwick Invoice Utility"},
        {invpad::Edit, 1, "&Undo", "Ctrl+Z", ""},
        {invpad::Edit, 2, "&Redo", "Ctrl+R", ""},
        {invpad::Edit, 3, "", "", ""},
        {invpad::Edit, 4, "Cu&t", "Ctrl+X", ""},
        {invpad::Edit, 5, "&Copy", "Ctrl+C", ""},
        {invpad::Edit, 6, "&Paste", "Ctrl+V", ""},
        {invpad::Edit, 7, "Cle&ar", "", ""},
        {invpad::Edit, 8, "", "", ""},
        {invpad::Edit, 9, "Select &All", "Ctrl+A", ""},
        {invpad::Help, 1, "&Contents", "", ""},
        {invpad::Help, 2, "&Search for help on ...", "", ""},
        {invpad::Help, 3, "", "", ""},
        {invpad::Help, 4, "&About Quorvella", "", ""},
    };
    for (const auto& r : rows) {
        // Names the popup and bar in a failure message, as the checks below are shared by the
        // whole table.
        SCOPED_TRACE((r.popup + QLatin1Char(' ') + QString::number(r.number)).toStdString());
        // Bar numbers count separators too, which is why Exit is number 4 after a separator at 3.
        // A row without text stands for a separator and is done after this check, as it has no
        // caption or key to compare.
        EXPECT_EQ(m.isSeparator(r.popup, r.number), !*r.text);
        if (!*r.text) continue;
        QAction* a = m.action(r.popup, r.number);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), QString::fromLatin1(r.text));
        EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(r.key)));
        EXPECT_EQ(a->statusTip(), QString::fromLatin1(r.status));
    }
    // The table can only find wrong or missing bars. The counts also catch a bar added beyond it.
    EXPECT_EQ(m.barCount(invpad::File), 4);
    EXPECT_EQ(m.barCount(invpad::Edit), 9);
    EXPECT_EQ(m.barCount(invpad::Help), 4);
    const struct {
        const QString& pad;
        const char* text;
        const char* status;
    } pads[] = {{invpad::File, "&File", "Access to Timesheets, Expense Forms and Quit option"},
                {invpad::Edit, "&Edit", "Editing options - cut/copy/paste"},
                {invpad::Help, "&Help", "Help options"}};
    QStringList shown;
    // The captions are read from the real menu bar, so this checks the left-to-right order of the
    // pads as well.
    for (QAction* a : w.menuBar()->actions()) shown << a->text();
    EXPECT_EQ(shown, (QStringList{"&File", "&Edit", "&Help"}));
    for (const auto& p : pads) {
        ASSERT_NE(m.padAction(p.pad), nullptr);
        EXPECT_EQ(m.padAction(p.pad)->statusTip(), QString::fromLatin1(p.status));
    }
    // About opens the About box
    ui.expectDialog([](QDialog& d) {
        EXPECT_NE(qobject_cast<AboutQvl*>(&d), nullptr);
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(m.choose(invpad::Help, 4));
}

} // namespace
} // namespace qv::test
