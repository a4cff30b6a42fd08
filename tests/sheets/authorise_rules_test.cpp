// Authorise and Re-open on the sheet's header and lock, Copy Row's line and totals,
// and the system-lock warning's timing.
#include "sheets/authorise.h"

#include "data/syslock.h"
#include "platform/store/alias.h"
#include "sheetfixture.h"

#include <QTimer>

using namespace qv;
using qv::test::ymd;

namespace {

// Checks the rules behind the sheet's buttons without a form, by calling them on a WeeklySheet, an
// Alias or a SysLockWarning. A sheet is opened for an employee and period, authoriseClick moves it
// between states, and the header row and its lock are then read from the store. The two go
// together: an editable sheet holds the header's lock, while an authorised one holds none and must
// obtain it to be re-opened. Copied lines are judged by their fields and by the totals they leave
// on the header.
const QDate Today = ymd(2003, 1, 11);
const QDate P0 = ymd(2003, 1, 17);
const QString Held = QStringLiteral("This timesheet is being modified by another user.\nYou may not amend it at this time.");

class Authorise : public test::SheetFixture {
protected:
    void SetUp() override {
        SheetFixture::SetUp();
        s->setClock([] { return QDateTime(Today, QTime(9, 0)); });
        db().exec(QStringLiteral("UPDATE data.employee SET post_them = 1, dep_code = 'D1' WHERE emp_code = 'JB'"));
        // AB belongs to another department than JB, so a copied line shows whose department it was
        // given.
        addStaff(QStringLiteral("AB"), {{"dep_code", "D2"}});
    }
    // Finds and reads the header again on each call, so the checks see what was stored and not
    // what the sheet remembers.
    QVariantMap header() { return row(QStringLiteral("time_pri"), findHeader(db(), QStringLiteral("JB"), P0)); }
    QString holder(const WeeklySheet& sheet) { return db().lockHolder(headerLock(sheet.header())); }
};

TEST_F(Authorise, AuthoriseThenReopenWritesTheHeaderAndMovesTheLock) {
    const qint64 h = add(QStringLiteral("time_pri"), {{"emp_code", "JB"}, {"tim_wedate", P0}});
    add(QStringLiteral("time_sec"), {{"emp_code", "JB"}, {"tim_wedate", P0}, {"tim_mon", 8}, {"tim_tothrs", 8}});
    WeeklySheet sheet(*s);
    ASSERT_EQ(sheet.open(QStringLiteral("JB"), P0), SheetState::Editable);

    EXPECT_EQ(authoriseClick(*s, sheet, AuthoriseTerm::Authorise), SheetState::Authorised);
    EXPECT_EQ(header().value("tim_complt"), QStringLiteral("C"));
    EXPECT_EQ(header().value("authorised"), QStringLiteral("JB"));
    EXPECT_EQ(header().value("tim_comdat").toDate(), Today);
    EXPECT_TRUE(sheet.readOnly());
    EXPECT_TRUE(holder(sheet).isEmpty());   // held by nobody, like any authorised sheet
    // Only the header carries the mark. The line's own tim_complt stays empty.
    EXPECT_EQ(count(QStringLiteral("time_sec"), QStringLiteral("tim_complt = ''")), 1);   // lines untouched

    // Plants a wrong total while the sheet is authorised. The 8.0 expected after re-opening can
    // then only come from adding up the line again.
    db().exec(QStringLiteral("UPDATE data.time_pri SET tim_hrs = 99"));
    EXPECT_EQ(authoriseClick(*s, sheet, AuthoriseTerm::Reopen), SheetState::Editable);
    EXPECT_EQ(header().value("tim_complt"), QString());
    EXPECT_EQ(header().value("authorised"), QString());
    EXPECT_FALSE(header().value("tim_comdat").toDate().isValid());
    // The date is read a second time as plain text, because an unreadable value would also give an
    // invalid QDate. Here the stored field itself has to be empty.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT tim_comdat FROM data.time_pri WHERE _recno = ?"), {h}).toString(),
              QString());
    EXPECT_EQ(header().value("tim_hrs").toDouble(), 8.0);   // recomputed once the lock is taken
    EXPECT_TRUE(sheet.mayWrite());
}

TEST_F(Authorise, ReopenIsRefusedWhileAnotherSessionHoldsTheLock) {
    const qint64 h = add(QStringLiteral("time_pri"),
                         {{"emp_code", "JB"}, {"tim_wedate", P0}, {"tim_complt", "C"}, {"authorised", "AB"}});
    WeeklySheet sheet(*s);
    ASSERT_EQ(sheet.open(QStringLiteral("JB"), P0), SheetState::Authorised);
    EXPECT_TRUE(holder(sheet).isEmpty());   // opened authorised: not locked

    test::ScriptedUi ui2;
    // A second session on the same folder makes the conflict a real one between two lock holders.
    // It has a Ui of its own, so its messages cannot be mistaken for those of the first.
    auto other = folder.session(ui2);
    opendata(*other);
    ASSERT_TRUE(other->db().tryLock(headerLock(h), 0));
    // Keeps the wait for the held lock short, so that the refusal comes quickly.
    s->lockRetryMs = 50;
    ui.expect(Held, Button::Ok, QStringLiteral("Quorvella"), Icon::Information, Button::Ok);
    // A refusal leaves everything as it was: the sheet stays authorised, and the header keeps both
    // its mark and AB's name.
    EXPECT_EQ(authoriseClick(*s, sheet, AuthoriseTerm::Reopen), SheetState::Authorised);
    EXPECT_EQ(header().value("tim_complt"), QStringLiteral("C"));
    EXPECT_EQ(header().value("authorised"), QStringLiteral("AB"));
    ui.verify();

    // With the lock free the same click succeeds, so the refusal left nothing behind in the sheet.
    // This session is now the holder.
    other->db().unlock(headerLock(h));
    EXPECT_EQ(authoriseClick(*s, sheet, AuthoriseTerm::Reopen), SheetState::Editable);
    EXPECT_EQ(holder(sheet), db().sessionId());
    ui2.verify();
}

TEST_F(Authorise, NothingIsWrittenWithoutTheLock) {
    add(QStringLiteral("time_pri"), {{"emp_code", "JB"}, {"tim_wedate", P0}});
    WeeklySheet sheet(*s);
    ASSERT_EQ(sheet.open(QStringLiteral("JB"), P0), SheetState::Editable);
    // The sheet still believes it is editable. authoriseClick therefore has to check the lock
    // itself before writing, and it reports HeldElsewhere although no other session has taken it.
    db().unlock(headerLock(sheet.header()));   // lost, as when the store was reopened
    ui.expect(Held, Button::Ok, QStringLiteral("Quorvella"), Icon::Information, Button::Ok);
    EXPECT_EQ(authoriseClick(*s, sheet, AuthoriseTerm::Authorise), SheetState::HeldElsewhere);
    EXPECT_TRUE(sheet.readOnly());
    EXPECT_EQ(header().value("tim_complt"), QString());
    ui.verify();
}

TEST_F(Authorise, TheTermShownFollowsTheState) {
    db().exec(QStringLiteral("UPDATE data.vocab SET voc_curr = 'Approve' WHERE _recno = 15"));
    // An ampersand in a button caption marks the shortcut letter. The one inside the term must be
    // doubled to appear as a character, and the caption adds its own in front: Un&do becomes
    // &Un&&do.
    db().exec(QStringLiteral("UPDATE data.vocab SET voc_curr = 'Un&do' WHERE _recno = 16"));
    opendata(*s);
    EXPECT_EQ(authoriseTermFor(SheetState::Authorised), AuthoriseTerm::Reopen);
    for (SheetState st : {SheetState::Editable, SheetState::HeldElsewhere, SheetState::NoSheet})
        EXPECT_EQ(authoriseTermFor(st), AuthoriseTerm::Authorise);
    EXPECT_EQ(authoriseCaption(*s, AuthoriseTerm::Authorise), QStringLiteral("&Approve"));
    EXPECT_EQ(authoriseCaption(*s, AuthoriseTerm::Reopen), QStringLiteral("&Un&&do"));
}

TEST_F(Authorise, CopyRowCarriesCodesAndStoredHoursIntoTheTotals) {
    struct Case {
        const char* sheetOf;
        bool admin;
        bool locked;
    };
    // Only one combination locks the copy: an administrator working on AB's sheet. An
    // administrator on JB's sheet, or an ordinary user on AB's, gets an unlocked line.
    const Case cases[] = {{"JB", false, false}, {"AB", true, true}, {"JB", true, false}, {"AB", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sheetOf) + (c.admin ? " admin" : ""));
        db().exec(QStringLiteral("DELETE FROM data.time_sec"));
        db().exec(QStringLiteral("DELETE FROM data.time_pri"));
        s->Administrator = c.admin;
        const QString emp = QLatin1String(c.sheetOf);
        const qint64 h = add(QStringLiteral("time_pri"), {{"emp_code", emp}, {"tim_wedate", P0}});
        // Every field that the copy should reset has a telling value here, and XX is neither
        // employee's department, so anything carried over by mistake would show.
        const qint64 src = add(QStringLiteral("time_sec"),
                               {{"emp_code", emp},     {"tim_wedate", P0},    {"dep_code", "XX"},
                                {"clt_code", "CL1"},   {"prj_code", "PRJ1"},  {"act_code", "ACT"},
                                {"sub_act", "SUB"},    {"tim_actref", 12},    {"tim_ccode", "N"},
                                {"tim_ot", "O"},       {"tim_chg", 50},       {"tim_notes", "note"},
                                {"chg_uplift", true},  {"tim_seq", 4},        {"tim_mon", 8},
                                {"tim_tue", 7.5},      {"tim_sun", -1},       {"tim_tothrs", 14.5}});
        // Brings the header's totals in line with the single source row first: 8 on Monday, 7.5 on
        // Tuesday, -1 on Sunday and 14.5 for the week.
        recomputeTotals(db(), h);
        Alias line(db(), QStringLiteral("time_sec"));
        ASSERT_TRUE(line.go(src));

        const qint64 copy = copyRow(*s, h, line);
        const QVariantMap r = row(QStringLiteral("time_sec"), copy);
        EXPECT_EQ(r.value("emp_code"), emp);
        EXPECT_EQ(r.value("tim_wedate").toDate(), P0);
        // The department comes from the sheet's employee and not from the source line.
        EXPECT_EQ(r.value("dep_code"), emp == QLatin1String("JB") ? QStringLiteral("D1") : QStringLiteral("D2"));
        EXPECT_EQ(r.value("clt_code"), QStringLiteral("CL1"));
        EXPECT_EQ(r.value("prj_code"), QStringLiteral("PRJ1"));
        EXPECT_EQ(r.value("act_code"), QStringLiteral("ACT"));
        EXPECT_EQ(r.value("sub_act"), QString());
        EXPECT_EQ(r.value("tim_actref").toLongLong(), 0);
        EXPECT_EQ(r.value("tim_ccode"), QStringLiteral("C"));
        EXPECT_EQ(r.value("tim_ot"), QStringLiteral("S"));
        EXPECT_EQ(r.value("tim_chg").toDouble(), 0.0);
        EXPECT_EQ(r.value("tim_notes").toString(), QString());
        EXPECT_FALSE(r.value("chg_uplift").toBool());
        // The copy takes the number after its source's, 4 + 1.
        EXPECT_EQ(r.value("tim_seq").toLongLong(), 5);
        EXPECT_EQ(r.value("tim_locked").toBool(), c.locked);
        EXPECT_EQ(r.value("tim_mon").toDouble(), 8.0);
        EXPECT_EQ(r.value("tim_tue").toDouble(), 7.5);
        EXPECT_EQ(r.value("tim_sun").toDouble(), -1.0);
        EXPECT_EQ(r.value("tim_tothrs").toDouble(), 14.5);

        // Days are indexed from Monday at 0 to Sunday at 6. Both lines count: 8 + 8 = 16, 7.5 +
        // 7.5 = 15 and -1 - 1 = -2, so the week is 16 + 15 - 2 = 29. Negative hours are
        // subtracted, not ignored.
        const SheetTotals t = storedTotals(db(), h);
        EXPECT_EQ(t.days[0], 16.0);
        EXPECT_EQ(t.days[1], 15.0);
        EXPECT_EQ(t.days[6], -2.0);
        EXPECT_EQ(t.week, 29.0);
    }
    Alias none(db(), QStringLiteral("time_sec"));
    // Leaves the alias on no row. The header still exists from the last case, AB's, so the 0
    // returned is due to the missing source line.
    none.go(0);
    EXPECT_EQ(copyRow(*s, findHeader(db(), QStringLiteral("AB"), P0), none), 0);
}

// A Ui that, while the warning is up, lets the timer tick again and notes its state.
class TickingUi : public test::ScriptedUi {
public:
    // Set after construction, because the session needs its Ui before the warning can be built on
    // that session. It must point to the warning before the first message appears.
    SysLockWarning* warning = nullptr;
    // Starts as true, so the test's check for false fails unless a box was really shown and the
    // timer had been stopped by then.
    bool activeWhileShown = true;
    Button messageBox(const QString& text, Buttons buttons, Icon icon, Button def, const QString& title) override {
        // The base class matches the message against the queued expectation first. Only then does
        // the nested tick run, as a timer firing behind the open box would.
        const Button b = ScriptedUi::messageBox(text, buttons, icon, def, title);
        activeWhileShown = warning->timer().isActive();
        warning->tick();   // a second one would be an unexpected message
        return b;
    }
};

TEST_F(Authorise, TheWarningComesOnlyWithTheMarkerAndAMinuteAfterItsBox) {
    const QString Warning = QStringLiteral("The system administrator wants to lock the system.\n"
                                           "Please complete your work and exit from Quorvella.");
    TickingUi tui;
    auto session = folder.session(tui);
    opendata(*session);
    // Declared before the warning, so it outlives it. The timer is found through this owner by
    // name.
    QObject owner;
    SysLockWarning w(*session, &owner);
    tui.warning = &w;
    EXPECT_EQ(owner.findChild<QTimer*>(QStringLiteral("tmrQuitProg")), &w.timer());
    EXPECT_EQ(w.timer().interval(), 60000);
    w.timer().start();

    w.tick();   // no marker: nothing
    EXPECT_TRUE(tui.messages.isEmpty());

    session->db().createMarker(QLatin1String(SysLockMarker));
    // Runs twice to show that the warning returns on each tick while the marker stands, and is not
    // given just once.
    for (int n = 0; n < 2; ++n) {
        tui.expect(Warning, Button::Ok, QStringLiteral("Quorvella"), Icon::Information, Button::Ok);
        w.tick();
        tui.verify();
        EXPECT_FALSE(tui.activeWhileShown);
        EXPECT_TRUE(w.timer().isActive());   // restarted: the next one a minute after the box
        EXPECT_GT(w.timer().remainingTime(), 59000);
    }
    session->db().dropMarker(QLatin1String(SysLockMarker));
    w.tick();
    // Two in all, one for each pass of the loop. Neither the tick before the marker was created
    // nor the one after it was dropped added any.
    EXPECT_EQ(tui.messages.size(), 2);
}

} // namespace
