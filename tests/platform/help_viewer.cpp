// The help: topics to pages, the contents fallback, the search, the viewer and F1.
#include "platform/desktop/helpviewer.h"
#include "platform/session.h"

#include "support/scriptedui.h"
#include "support/tempfolder.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// ASSERT_TRUE leaves only this function, so a caller goes on after a failed open. The file is
// closed when f is destroyed, so its content is on disk before a HelpFolder reads it.
void write(const QString& path, const QByteArray& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// The title goes in as it stands, so callers write entities themselves, as in "Clients &amp;
// Projects". It appears in the heading too and is therefore part of the text of the page.
QByteArray page(const QByteArray& title, const QByteArray& body) {
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title + "</title></head>\n<body><h1>" +
           title + "</h1>\n" + body + "\n</body></html>\n";
}

// A program folder with a small help folder.
class Help : public ::testing::Test {
protected:
    void SetUp() override {
        help = tmp.sub(QStringLiteral("help"));
        // The contents page names Employee Details in a link, so a search for "employee" finds it
        // besides the page itself.
        write(help + "/index.html",
              page("Quorvella Help", "<ul><li><a href=\"timesheets.html\">Entering Timesheets</a></li>"
                                     "<li><a href=\"staff.html\">Employee Details</a></li></ul>"));
        write(help + "/timesheets.html",
              page("Entering Timesheets", "<p>Type the <b>hours</b> of each day. See <a href=\"staff.html\">staff"
                                          "</a>.</p>"));
        write(help + "/staff.html", page("Employee Details", "<p>Every member of staff is a user with rights.</p>"));
        write(help + "/import-a.html", page("importing data", "<p>Choose a definition.</p>"));
        write(help + "/import-b.html", page("Importing Data", "<p>Select the fields.</p>"));
        write(help + "/amp.html", page("Clients &amp; Projects", "<p>Hours &lt;b&gt; are not a tag here.</p>"));
        // A line is a topic, an equals sign and a file; blank lines and those starting with # are
        // passed over. The last three entries are for special cases: a file outside the folder,
        // one that does not exist, and a topic that is also the title of another page.
        write(help + "/topics.txt", "# names of screens\n"
                                    "Standard Timesheet = timesheets.html\n"
                                    "\n"
                                    "  Configuration   =   staff.html  \n"
                                    "Outside = ../secret.html\n"
                                    "Gone = missing.html\n"
                                    "Employee Details = timesheets.html\n");
        write(tmp.file("secret.html"), page("Secret", "<p>not help</p>"));
        s.programFolder = tmp.path();
    }
    void TearDown() override {
        // A viewer outlives the call that opened it, so one left here would be found by the next
        // test. topLevelWidgets() returns a list of its own, so deleting during the loop does not
        // disturb it.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<HelpViewer*>(w)) delete w;
    }

    // An empty path stays empty, so no page and a wrong page can be told apart. The folder is read
    // again on each call, and only the file name is returned because the temporary path differs
    // from run to run.
    QString file(const QString& topic) const {
        const QString p = HelpFolder::ofProgram(tmp.path()).pageFor(topic);
        return p.isEmpty() ? QString() : QFileInfo(p).fileName();
    }

    test::TempFolder tmp;
    QString help;
    // The session is built from ui, so ui has to be declared before it: members are created in
    // this order and destroyed in reverse.
    test::ScriptedUi ui;
    Session s{ui};
};

TEST_F(Help, TopicsFindTheirPages) {
    // The cases fix the order of the search: topics.txt first, then a title with the same
    // spelling, then a title ignoring case and surplus blanks, and last the contents page.
    // "IMPORTING DATA" matches two titles only without regard to case, and import-a.html is taken.
    const struct {
        const char* topic;
        const char* file;
    } cases[] = {
        {"Entering Timesheets", "timesheets.html"},   // a page's title
        {"entering  timesheets ", "timesheets.html"}, // case and blanks ignored
        {"Standard Timesheet", "timesheets.html"},    // a screen's caption from topics.txt
        {"configuration", "staff.html"},              // topics.txt, blanks around both sides
        {"Employee Details", "timesheets.html"},      // topics.txt comes before the titles
        {"importing data", "import-a.html"},          // an exact match wins over a caseless one
        {"Importing Data", "import-b.html"},
        {"IMPORTING DATA", "import-a.html"},
        {"Clients & Projects", "amp.html"},           // entities of the title read as text
        {"Quorvella Help", "index.html"},
        // the contents page for the rest
        {"No Such Screen", "index.html"},
        {"", "index.html"},
        {"Outside", "index.html"},                    // a topics.txt line leaving the folder
        {"Gone", "index.html"},                       // a topics.txt line naming a missing page
        {"../secret", "index.html"},
    };
    for (const auto& c : cases) EXPECT_EQ(file(QString::fromUtf8(c.topic)), QString::fromLatin1(c.file)) << c.topic;
}

TEST_F(Help, PagesListTheContentsFirstThenByTitle) {
    QStringList titles;
    for (const HelpPage& p : HelpFolder::ofProgram(tmp.path()).pages()) titles << p.title;
    // The titles are sorted without regard to case. Sorted by character code, "Importing Data"
    // would come before "importing data".
    EXPECT_EQ(titles, (QStringList{"Quorvella Help", "Clients & Projects", "Employee Details", "Entering Timesheets",
                                   "importing data", "Importing Data"}));
}

TEST_F(Help, SearchFindsPagesHoldingEveryWord) {
    const HelpFolder folder = HelpFolder::ofProgram(tmp.path());
    // The files are listed in the order search returns them, which the checks rely on: it is the
    // order of pages(), so amp.html, titled "Clients & Projects", comes before timesheets.html.
    const auto files = [&](const char* words) {
        QStringList f;
        for (const HelpPage& p : folder.search(QString::fromUtf8(words))) f << p.file;
        return f;
    };
    EXPECT_EQ(files("HOURS"), (QStringList{"amp.html", "timesheets.html"}));
    EXPECT_EQ(files("hours  day"), QStringList{"timesheets.html"});   // every word, anywhere on the page
    EXPECT_EQ(files("staff rights"), QStringList{"staff.html"});
    EXPECT_EQ(files("employee"), (QStringList{"index.html", "staff.html"}));   // link texts count
    EXPECT_EQ(files("<b>"), QStringList{"amp.html"});                 // the text, not the markup
    // The word occurs only inside tags, which are not searched.
    EXPECT_EQ(files("href"), QStringList{});
    EXPECT_EQ(files("hours rights"), QStringList{});
    // A search without words finds nothing rather than all the pages.
    EXPECT_EQ(files("   "), QStringList{});
}

TEST_F(Help, NoHelpFolderMeansNothingAtAll) {
    test::TempFolder bare;
    // openHelp takes the folder from the session, so the session has to point to the bare folder
    // too, not only the direct HelpFolder calls.
    s.programFolder = bare.path();
    EXPECT_FALSE(HelpFolder::ofProgram(bare.path()).exists());
    EXPECT_EQ(HelpFolder::ofProgram(bare.path()).pageFor(QStringLiteral("Employee Details")), QString());
    EXPECT_TRUE(HelpFolder::ofProgram(bare.path()).pages().isEmpty());
    EXPECT_EQ(openHelp(s, QStringLiteral("Employee Details")), nullptr);
    EXPECT_EQ(openHelpSearch(s), nullptr);
    // a help folder without its contents page is no help either
    write(QDir(bare.sub(QStringLiteral("help"))).filePath(QStringLiteral("staff.html")), page("Employee Details", ""));
    EXPECT_EQ(openHelp(s, QStringLiteral("Employee Details")), nullptr);
    // Even a hidden viewer would count here: no window may be created when there is nothing to
    // show.
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(qobject_cast<HelpViewer*>(w));
    ui.verify();   // and no message
}

TEST_F(Help, OneViewerShowsTopicsWithBackAndForward) {
    HelpViewer* v = openHelp(s, QStringLiteral("Standard Timesheet"));
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->isVisible());
    EXPECT_EQ(v->currentFile(), QStringLiteral("timesheets.html"));
    // The list holds the six pages of the folder, the contents page included; neither topics.txt
    // nor the page outside is counted.
    EXPECT_EQ(v->findChild<QListWidget*>(QStringLiteral("lstContents"))->count(), 6);

    // The same pointer must come back: a further topic changes the page of the open viewer instead
    // of opening a second one.
    EXPECT_EQ(openHelp(s, QStringLiteral("Configuration")), v);
    EXPECT_EQ(v->currentFile(), QStringLiteral("staff.html"));
    // An empty topic leads to the contents page.
    EXPECT_EQ(openHelp(s, {}), v);
    EXPECT_EQ(v->currentFile(), QStringLiteral("index.html"));

    auto* back = v->findChild<QPushButton*>(QStringLiteral("cmdBack"));
    auto* forward = v->findChild<QPushButton*>(QStringLiteral("cmdForward"));
    // The history is now timesheets, staff, index, with the last one shown, so there is a way back
    // but none forward.
    EXPECT_TRUE(back->isEnabled());
    EXPECT_FALSE(forward->isEnabled());
    back->click();
    EXPECT_EQ(v->currentFile(), QStringLiteral("staff.html"));
    EXPECT_TRUE(forward->isEnabled());
    forward->click();
    EXPECT_EQ(v->currentFile(), QStringLiteral("index.html"));

    // a link to a page of the folder is followed
    auto* browser = v->findChild<QTextBrowser*>(QStringLiteral("txtPage"));
    // The signal is emitted directly, which spares finding the link's place on the screen. The
    // address is relative, as it stands in the pages.
    Q_EMIT browser->anchorClicked(QUrl(QStringLiteral("timesheets.html")));
    EXPECT_EQ(v->currentFile(), QStringLiteral("timesheets.html"));
    // one leaving the folder is not shown; a web link goes to the desktop
    QList<QUrl> external;
    // The replacement only records addresses, so the test starts no web browser. It is set before
    // the next link so that anything handed to the desktop is seen.
    v->setExternalOpener([&](const QUrl& u) { external << u; });
    Q_EMIT browser->anchorClicked(QUrl(QStringLiteral("../secret.html")));
    EXPECT_EQ(v->currentFile(), QStringLiteral("timesheets.html"));
    Q_EMIT browser->anchorClicked(QUrl(QStringLiteral("https://example.org/faq.htm")));
    // Exactly one address is recorded, which also shows that the link to ../secret.html was not
    // handed to the desktop.
    EXPECT_EQ(external, QList<QUrl>{QUrl(QStringLiteral("https://example.org/faq.htm"))});
    EXPECT_EQ(v->currentFile(), QStringLiteral("timesheets.html"));
}

TEST_F(Help, TheSearchPageListsWhatItFinds) {
    HelpViewer* v = openHelpSearch(s);
    ASSERT_TRUE(v);
    auto* box = v->findChild<QLineEdit*>(QStringLiteral("txtSearch"));
    auto* found = v->findChild<QListWidget*>(QStringLiteral("lstFound"));
    auto* label = v->findChild<QLabel*>(QStringLiteral("lblFound"));
    EXPECT_EQ(v->currentFile(), QStringLiteral("index.html"));
    // Typing and then Return go through the real key handling of the search box.
    QTest::keyClicks(box, QStringLiteral("staff"));
    QTest::keyClick(box, Qt::Key_Return);
    // The second page is found through its link text "staff". The contents page has the word only
    // in a link's address and is not found. A wrong count has to stop the test, because the items
    // are used next.
    ASSERT_EQ(found->count(), 2);
    EXPECT_EQ(found->item(0)->text(), QStringLiteral("Employee Details"));
    EXPECT_EQ(found->item(1)->text(), QStringLiteral("Entering Timesheets"));
    EXPECT_EQ(label->text(), QStringLiteral("2 topic(s) found"));
    // The signal stands in for a double click or Return on the entry.
    Q_EMIT found->itemActivated(found->item(0));
    EXPECT_EQ(v->currentFile(), QStringLiteral("staff.html"));

    // showSearch runs the search at once, without a key press. It works in the same viewer, so the
    // pointers to the list and the label stay valid and the former results must be gone.
    v->showSearch(QStringLiteral("nothing-like-it"));
    EXPECT_EQ(found->count(), 0);
    EXPECT_EQ(label->text(), QStringLiteral("No topics found"));
}

// A screen asking for help by signal, as the screens with a Help button do.
class Asker : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
Q_SIGNALS:
    // This class exists only in the test, so connectHelp has to find the signal by name at run
    // time; its name and its argument are what a screen must provide.
    void helpRequested(const QString& topic);
};

// A control or window that gives F1 a meaning of its own, taking the key as
// handlers do by leaving the event accepted.
template <typename Base>
class OwnF1 : public Base {
public:
    using Base::Base;
    // Counts the F1 presses this object has taken, so a test can see that the key arrived here and
    // not at the help.
    int presses = 0;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_F1) {
            ++presses;
            return;
        }
        // Other keys keep the behaviour of the base class, such as typing in a line edit.
        Base::keyPressEvent(e);
    }
};

// Hidden viewers are skipped, so a null result means that none is on the screen. Callers ask again
// after each step instead of keeping a pointer.
HelpViewer* openViewer() {
    for (QWidget* w : QApplication::allWidgets())
        if (auto* v = qobject_cast<HelpViewer*>(w); v && v->isVisible()) return v;
    return nullptr;
}

TEST_F(Help, HelpRequestedSignalsOpenTheirTopic) {
    QLineEdit plain;   // no such signal: nothing connected, nothing broken
    connectHelp(s, &plain);
    Asker screen;
    connectHelp(s, &screen);
    connectHelp(s, &screen);
    // The connection is held by one child object of the screen, and the second call must not add
    // another, or one signal would open the topic twice.
    EXPECT_EQ(screen.findChildren<QObject*>().size(), 1);   // connected once
    // topics.txt sends this topic to timesheets.html although staff.html has the title.
    Q_EMIT screen.helpRequested(QStringLiteral("Employee Details"));
    ASSERT_TRUE(openViewer());
    EXPECT_EQ(openViewer()->currentFile(), QStringLiteral("timesheets.html"));
}

TEST_F(Help, F1OpensTheTopicOfTheScreenInFront) {
    QObject owner;
    installHelpKey(s, &owner);

    QMainWindow main;
    auto* mdi = new QMdiArea;
    main.setCentralWidget(mdi);
    auto* sheet = new QWidget;
    sheet->setWindowTitle(QStringLiteral("Standard Timesheet"));
    auto* box = new QLineEdit(sheet);
    auto* own = new OwnF1<QLineEdit>(sheet);
    auto* page = new QWidget(sheet);
    // The topic belongs to the container, not to the field in it, so the search has to climb from
    // the focused widget. From onPage it meets "Configuration" first; from box it gets to the
    // title of sheet.
    setHelpTopic(page, QStringLiteral("Configuration"));
    auto* onPage = new QLineEdit(page);
    mdi->addSubWindow(sheet)->show();
    main.show();
    // The main window is made active so that setFocus on its fields takes effect.
    QApplication::setActiveWindow(&main);

    const struct {
        QWidget* focus;
        const char* file;
    } cases[] = {
        {box, "timesheets.html"},      // the screen's caption
        {onPage, "staff.html"},        // the topic given to a container
    };
    for (const auto& c : cases) {
        c.focus->setFocus();
        QTest::keyClick(c.focus, Qt::Key_F1);
        ASSERT_TRUE(openViewer()) << c.file;
        EXPECT_EQ(openViewer()->currentFile(), QString::fromLatin1(c.file));
        // Going back to the contents makes the next key press change the page; otherwise a page
        // left from the case before could pass for the answer.
        openViewer()->showContents();
    }
    // a control that takes F1 keeps it
    QTest::keyClick(own, Qt::Key_F1);
    // The count shows that the control got the key, and the unchanged contents page that the help
    // did not act on it as well.
    EXPECT_EQ(own->presses, 1);
    EXPECT_EQ(openViewer()->currentFile(), QStringLiteral("index.html"));
    OwnF1<QDialog> ownWindow;
    auto* inOwn = new QLineEdit(&ownWindow);
    ownWindow.show();
    // The key is sent to the line edit, which has no use for F1, and goes on to its window. A
    // window above the focused control can therefore keep the key too.
    QTest::keyClick(inOwn, Qt::Key_F1);
    EXPECT_EQ(ownWindow.presses, 1);
    EXPECT_EQ(openViewer()->currentFile(), QStringLiteral("index.html"));
    ownWindow.hide();
    // Shift+F1 is not the help key
    QTest::keyClick(box, Qt::Key_F1, Qt::ShiftModifier);
    EXPECT_EQ(openViewer()->currentFile(), QStringLiteral("index.html"));

    // over a modal screen the viewer blocks nothing: it is a window of that screen's,
    // which stays shown and modal; it outlives the screen, back on the main window
    QDialog dlg(&main);
    dlg.setWindowTitle(QStringLiteral("Employee Details"));
    auto* inDialog = new QLineEdit(&dlg);
    // The starting values are the opposite of what is expected, so the checks fail if the timer's
    // function never gets to set them.
    Qt::WindowModality overDialog = Qt::ApplicationModal;
    QWidget* viewerParent = nullptr;
    QWidget* modalWithViewer = nullptr;
    bool dialogShown = false;
    // exec() below does not return until the dialog closes, so the key press has to be queued
    // beforehand; the zero timer fires once the dialog's own event loop is running.
    QTimer::singleShot(0, &dlg, [&] {
        inDialog->setFocus();
        QTest::keyClick(inDialog, Qt::Key_F1);
        if (openViewer()) {
            overDialog = openViewer()->windowModality();
            viewerParent = openViewer()->parentWidget();
        }
        // This is read while the viewer is open and before reject(), since no modal window is left
        // afterwards.
        modalWithViewer = QApplication::activeModalWidget();
        dialogShown = dlg.isVisible();
        // Without this exec() would never return and the test would hang.
        dlg.reject();
    });
    dlg.exec();
    ASSERT_TRUE(openViewer());
    EXPECT_EQ(overDialog, Qt::NonModal);
    EXPECT_EQ(viewerParent, &dlg);
    EXPECT_EQ(modalWithViewer, &dlg);
    EXPECT_TRUE(dialogShown);
    // The dialog object still exists here but is closed. The viewer must already have moved to the
    // main window, because Qt deletes children together with their parent.
    EXPECT_EQ(openViewer()->parentWidget(), &main);
    // The dialog's title is the topic, and topics.txt sends "Employee Details" to timesheets.html.
    EXPECT_EQ(openViewer()->currentFile(), QStringLiteral("timesheets.html"));
    // and no longer modal once opened from the main window again
    box->setFocus();
    QTest::keyClick(box, Qt::Key_F1);
    EXPECT_EQ(openViewer()->windowModality(), Qt::NonModal);
    EXPECT_EQ(openViewer()->parentWidget(), &main);
    ui.verify();
}

} // namespace

#include "help_viewer.moc"
