/*
 * Drives the configuration form as a user would and compares three places that can disagree: the
 * widgets, the config record in the database, and the date settings held by the session. Each form
 * test starts from a fresh program folder and an opened database, puts its values in the config
 * record, and then opens the form on a page. Dialogs and alerts are answered by a scripted ui,
 * whose answers must be queued before the click that needs them. Two plain tests cover the date
 * format letters and the weekday rule without a form.
 */
#include "config/hwconfig.h"
#include "data/opendata.h"
#include "data/programfolderfixture.h"
#include "support/scriptedui.h"
#include "support/tempfolder.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace qv;

namespace {

const QString Incompatible = QStringLiteral("The day of the week and start date\nare not compatible.  Please change");

// The members are destroyed in reverse order of declaration, so the form goes before the session
// it was built on, and the session before the ui and the folder it was made from. Keep that order
// when adding members.
class Configuration : public ::testing::Test {
protected:
    void SetUp() override {
        s = folder.session(ui);
        opendata(*s);
    }
    // Replaces a form opened earlier in the same test. It waits for the window to become active
    // because Qt gives keyboard focus to widgets of the active window, and the focus checks and
    // typing below depend on that. A failed wait returns from this helper, not from the calling
    // test.
    void open(int page) {
        form = std::make_unique<HwConfig>(*s, page);
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    Alias& cfg() { return s->alias(QStringLiteral("config")); }
    // The record as another reader sees it.
    QVariant stored(const QString& field) {
        // Read with a query of its own instead of through the alias, so a value still held in a
        // widget or in the alias does not count as stored.
        return s->db().scalar(QStringLiteral("SELECT %1 FROM main.config").arg(quoteIdent(field)));
    }
    template <typename W>
    W* find(const char* name) {
        W* w = form->findChild<W*>(QString::fromLatin1(name));
        // A missing widget is reported with its name, but the null pointer is still returned, so a
        // caller that uses it at once will crash after the message.
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void click(const char* name) { find<QPushButton>(name)->click(); }
    // Types into a box and leaves it, as a user does.
    void type(const char* box, const QString& text) {
        QLineEdit* e = find<QLineEdit>(box);
        // Selecting the old text makes the keys replace it instead of adding to it. Moving the
        // focus to the Help button then makes the box lose it, and that is the moment at which the
        // form stores the value.
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
        find<QPushButton>("cmdHelp")->setFocus();
        QCoreApplication::processEvents();
    }

    test::ProgramFolderFixture folder;
    test::ScriptedUi ui;
    std::unique_ptr<Session> s;
    std::unique_ptr<HwConfig> form;
};

TEST(ConfigurationRules, DateFormatTextOfTheStoredLetter) {
    // A blank or unknown letter reads as dd/mm/yy, the same as B. That makes the mapping one-way
    // for such letters, so the round trip from code to text and back is checked for B, A and J
    // alone.
    const struct {
        const char* code;
        const char* text;
    } cases[] = {{"B", "dd/mm/yy"}, {"", "dd/mm/yy"}, {"X", "dd/mm/yy"}, {"A", "mm/dd/yy"}, {"J", "yy/mm/dd"}};
    for (const auto& c : cases) EXPECT_EQ(dateFormatText(QLatin1String(c.code)), QLatin1String(c.text)) << c.code;
    for (const char* code : {"B", "A", "J"}) EXPECT_EQ(dateFormatCode(dateFormatText(QLatin1String(code))), code);
}

TEST(ConfigurationRules, WeekdayOfTheFirstPeriodDate) {
    // 2 March 2026 is a Monday. Letter case and trailing blanks in the stored name must not
    // matter, and an invalid date does not agree even with the right name.
    const QDate monday(2026, 3, 2);
    EXPECT_TRUE(weekdayAgrees(monday, QStringLiteral("monday   ")));
    EXPECT_TRUE(weekdayAgrees(monday, QStringLiteral("MONDAY")));
    EXPECT_FALSE(weekdayAgrees(monday, QStringLiteral("Tuesday")));
    EXPECT_FALSE(weekdayAgrees(QDate(), QStringLiteral("Monday")));
}

TEST_F(Configuration, OpensOnTheGivenPageWithEveryPageReachable) {
    open(HwConfig::DataPaths);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Configuration"));
    EXPECT_TRUE(form->isModal());
    EXPECT_FALSE(form->windowFlags() & Qt::WindowCloseButtonHint);
    auto* pages = find<QTabWidget>("pgfConfig");
    ASSERT_EQ(pages->count(), 4);
    EXPECT_EQ(pages->tabText(pages->currentIndex()), QStringLiteral("Data Paths"));
    EXPECT_TRUE(find<QPushButton>("cmdOK")->isDefault());
    QSignalSpy help(form.get(), &HwConfig::helpRequested);
    const QStringList topics = {"Company Information", "System-wide parameters", "Data Paths", "Charge Classes"};
    // Pages are numbered from 1 and tabs from 0, hence the page - 1. Taking the first signal off
    // the spy each time leaves it empty for the next page, so a click that sent nothing would not
    // be hidden by an earlier one.
    for (int page = 1; page <= 4; ++page) {
        pages->setCurrentIndex(page - 1);
        click("cmdHelp");
        EXPECT_EQ(help.takeFirst().at(0).toString(), topics.at(page - 1));
    }
    // the Misc Config captions carry the vocabulary's terms
    s->vocab[2] = QStringLiteral("Customer").leftJustified(15);
    open(HwConfig::MiscConfig);
    // The vocabulary term is padded to 15 characters, so this also shows that the padding is cut
    // off before the rest of the caption is added. The other two captions keep their default
    // terms.
    EXPECT_EQ(find<QCheckBox>("chkshow_clt")->text(), QStringLiteral("Show Customer code on timesheet"));
    EXPECT_EQ(find<QCheckBox>("chkshow_act")->text(), QStringLiteral("Show Activity on timesheet"));
    EXPECT_EQ(find<QCheckBox>("chkshow_sub")->text(), QStringLiteral("Show Sub-Activity code on timesheet"));
}

TEST_F(Configuration, OkChecksTheWeekdayAndAppliesTheCenturyEitherWay) {
    // The first date is a Monday in each case, so both spellings of Monday let the form close and
    // Tuesday holds it open. The century flag is varied independently of that, because OK must
    // apply it even when it refuses to close.
    const struct {
        const char* start;
        bool century;
        bool closes;
    } cases[] = {{"monday   ", false, true}, {"Tuesday", true, false}, {"Tuesday", false, false}, {"Monday", true, true}};
    for (const auto& c : cases) {
        cfg().replace({{QStringLiteral("cfg_first"), QDate(2026, 3, 2)},
                       {QStringLiteral("cfg_start"), QLatin1String(c.start)},
                       {QStringLiteral("cfg_cent"), c.century}});
        // The session starts with the opposite setting, so the later comparison can pass just when
        // OK has really copied the stored flag.
        s->dates.century = !c.century;
        open(HwConfig::Company);
        if (!c.closes) ui.expect(Incompatible, Button::Ok, QStringLiteral("Harnwick Alert"), Icon::Stop);
        click("cmdOK");
        ui.verify();
        EXPECT_EQ(form->isVisible(), !c.closes) << c.start;
        EXPECT_EQ(s->dates.century, c.century) << c.start;
        // After the alert the user is taken from the first page to the Dates page, with the focus
        // in the weekday list. Pending events are run first so that the focus change has taken
        // effect.
        if (!c.closes) {
            EXPECT_EQ(form->currentPage(), int(HwConfig::Dates));
            QCoreApplication::processEvents();
            EXPECT_EQ(QApplication::focusWidget(), find<QComboBox>("cbocfg_start"));
        }
    }
}

// Cancel undoes field by field. The name and the date format letter go back to their old values,
// while the logo, the session's date format and a counter changed elsewhere stay as they are.
TEST_F(Configuration, CancelWritesBackWhatTheFormChangedButKeepsTheLogoAndTheSessionDateFormat) {
    const QString name = stored(QStringLiteral("cfg_name")).toString();
    cfg().replace(QStringLiteral("cfg_datt"), QStringLiteral("B"));
    open(HwConfig::Company);
    type("txtcfg_name", QStringLiteral("Changed Ltd"));
    EXPECT_EQ(stored(QStringLiteral("cfg_name")).toString(), QStringLiteral("Changed Ltd"));   // written as left

    auto* format = find<QComboBox>("cboDateFormat");
    EXPECT_EQ(format->currentText(), QStringLiteral("dd/mm/yy"));
    // Setting the index from code does not send textActivated, which Qt keeps for a choice made by
    // the user, so the test sends it by hand.
    format->setCurrentIndex(1);
    Q_EMIT format->textActivated(format->currentText());
    EXPECT_EQ(stored(QStringLiteral("cfg_datt")).toString(), QStringLiteral("A"));
    EXPECT_EQ(s->dates.format, DateFormat::American);

    test::TempFolder dir;
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(dir.file(QStringLiteral("logo.bmp")), "BMP"));
    // The answer for the file dialog is queued before the click, since the dialog is asked for
    // during it.
    ui.expectFile(dir.file(QStringLiteral("logo.bmp")));
    click("cmdFindLogo");
    ui.verify();
    EXPECT_FALSE(find<QLabel>("imgcmp_logo")->pixmap().isNull());

    // invoicing in another session moves the counter meanwhile
    Database other;
    // A second connection to the same folder stands for the other session. The form opened before
    // this update and so knows nothing of the new value.
    other.openProgram(folder.path());
    other.exec(QStringLiteral("UPDATE main.config SET cfg_invl = 41"));
    other.close();

    click("cmdCancel");
    EXPECT_FALSE(form->isVisible());
    // Writing the whole old record back would return the invoice counter to its earlier value and
    // lose the 41. This is why Cancel must touch just the fields the form itself changed.
    EXPECT_EQ(stored(QStringLiteral("cfg_invl")).toLongLong(), 41);
    EXPECT_EQ(stored(QStringLiteral("cfg_name")).toString(), name);
    EXPECT_EQ(stored(QStringLiteral("cfg_datt")).toString(), QStringLiteral("B"));
    // The stored letter is B again, yet the session goes on with the American format picked in the
    // form.
    EXPECT_EQ(s->dates.format, DateFormat::American);
    EXPECT_FALSE(stored(QStringLiteral("cmp_logo")).toByteArray().isEmpty());
}

TEST_F(Configuration, TheFirstDateIsRedrawnInANewFormatAndPassingThroughItStoresNothing) {
    cfg().replace({{QStringLiteral("cfg_datt"), QStringLiteral("B")},
                   {QStringLiteral("cfg_first"), QDate(2026, 3, 2)},
                   {QStringLiteral("cfg_start"), QStringLiteral("Monday")}});
    // The session's format and century are set before the form opens, because the box is drawn
    // from them: 2 March 2026 shows as 02/03/26.
    s->dates.format = DateFormat::British;
    s->dates.century = false;
    open(HwConfig::Dates);
    auto* first = find<QLineEdit>("txtcfg_first");
    EXPECT_EQ(first->text(), QStringLiteral("02/03/26"));
    auto* format = find<QComboBox>("cboDateFormat");
    format->setCurrentText(QStringLiteral("mm/dd/yy"));
    Q_EMIT format->textActivated(format->currentText());
    EXPECT_EQ(first->text(), QStringLiteral("03/02/26"));   // redrawn at once
    // passing through the box leaves the date as it was
    first->setFocus();
    find<QPushButton>("cmdHelp")->setFocus();
    QCoreApplication::processEvents();
    // The box now shows 03/02/26. Reading that day first on leaving would have stored 3 February,
    // so this catches a redraw and a read that use different formats.
    EXPECT_EQ(stored(QStringLiteral("cfg_first")).toString(), QStringLiteral("2026-03-02"));
    // a date typed in the new format is read in it
    type("txtcfg_first", QStringLiteral("03/09/26"));
    // 9 March 2026 is also a Monday, so it still agrees with the stored weekday and the OK at the
    // end raises no alert.
    EXPECT_EQ(stored(QStringLiteral("cfg_first")).toString(), QStringLiteral("2026-03-09"));
    // the century shown in every box once it changes: the box keeps its value
    s->dates.century = true;
    // The century was switched in the session behind the form's back, so the box is redrawn when
    // the focus passes through it. The stored date must not change with the longer text.
    first->setFocus();
    find<QPushButton>("cmdHelp")->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(first->text(), QStringLiteral("03/09/2026"));
    EXPECT_EQ(stored(QStringLiteral("cfg_first")).toString(), QStringLiteral("2026-03-09"));
    click("cmdOK");
}

TEST_F(Configuration, ALogoThatCannotBeLoadedIsReportedAndTheStoredOneStays) {
    // The bytes are no picture at all; they serve as a marker that shows whether the stored logo
    // was overwritten.
    cfg().replace(QStringLiteral("cmp_logo"), QByteArray("old"));
    test::TempFolder dir;
    QFile junk(dir.file(QStringLiteral("junk.bmp")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("no picture");
    junk.close();
    open(HwConfig::Company);
    // One file exists but holds no image, the other does not exist. Both must lead to the same
    // alert, leave the stored logo alone and keep the form open.
    for (const QString& file : {dir.file(QStringLiteral("junk.bmp")), dir.file(QStringLiteral("missing.bmp"))}) {
        ui.expectFile(file).expect(QStringLiteral("An error has occurred loading your company logo.\n"
                                                  "Please ensure you have full rights to the logo bitmap"),
                                   Button::Ok, QStringLiteral("Quorvella Error Message"), Icon::Stop);
        click("cmdFindLogo");
        ui.verify();
        EXPECT_EQ(stored(QStringLiteral("cmp_logo")).toByteArray(), QByteArray("old"));
        EXPECT_TRUE(form->isVisible());
    }
}

TEST_F(Configuration, TheSubActivitySwitchFollowsTheActivitySwitch) {
    cfg().replace({{QStringLiteral("show_act"), true}, {QStringLiteral("show_sub"), true}});
    open(HwConfig::MiscConfig);
    auto* act = find<QCheckBox>("chkshow_act");
    auto* sub = find<QCheckBox>("chkshow_sub");
    EXPECT_TRUE(sub->isEnabled());
    // Switching the activity off also clears and disables the sub-activity box, and both fields
    // are stored as false straight away.
    act->click();
    EXPECT_FALSE(sub->isChecked());
    EXPECT_FALSE(sub->isEnabled());
    EXPECT_FALSE(stored(QStringLiteral("show_act")).toBool());
    EXPECT_FALSE(stored(QStringLiteral("show_sub")).toBool());
    // Switching it on again makes the sub-activity box usable but does not bring its earlier tick
    // back, neither on screen nor in the record.
    act->click();
    EXPECT_TRUE(sub->isEnabled());
    EXPECT_FALSE(sub->isChecked());
    EXPECT_TRUE(stored(QStringLiteral("show_act")).toBool());
    EXPECT_FALSE(stored(QStringLiteral("show_sub")).toBool());
}

TEST_F(Configuration, FolderButtonsAndYesNoListsWriteTheirFields) {
    open(HwConfig::DataPaths);
    ui.expectDir(QStringLiteral("/srv/Quorvella/Archive"));
    click("cmdArchDir");
    EXPECT_EQ(find<QLineEdit>("txtcfg_arch")->text(), QStringLiteral("/srv/Quorvella/Archive"));
    EXPECT_EQ(stored(QStringLiteral("cfg_arch")).toString(), QStringLiteral("/srv/Quorvella/Archive"));
    // The dialog returns an empty path here. The check is that the box and the field still agree,
    // so neither may be changed without the other.
    ui.expectDir(QString());
    click("cmdVandryPath");
    EXPECT_EQ(stored(QStringLiteral("vandry")).toString(), find<QLineEdit>("txtVandryPath")->text());
    EXPECT_EQ(ui.dialogPrompts, (QStringList{"Archive Directory", "Temporary Folder"}));
    ui.verify();

    auto* bil = find<QComboBox>("cboBil");
    // The first entry of the list stands for true and the second for false, so index 0 is stored
    // as true. The activated signal is sent by hand because setCurrentIndex does not send it.
    for (int choice : {0, 1}) {
        bil->setCurrentIndex(choice);
        Q_EMIT bil->activated(choice);
        EXPECT_EQ(stored(QStringLiteral("cfg_bil")).toBool(), choice == 0);
    }
}

} // namespace
