/*
 * Finds, creates, totals and locks weekly sheets, each a time_pri header row plus the time_sec
 * rows with the same emp_code and tim_wedate. The free functions work from a record number or an
 * employee and period; WeeklySheet adds the state, the header's lock and the position of the
 * session's shared aliases. Opening goes from finding or making the header, through the lock and
 * the totals, to showHeader, which moves the aliases. After that, write() runs a change under a
 * fence on the lock and turns the sheet read-only when the lock has gone.
 */
#include "sheets/timesheet_rules.h"

#include "platform/session.h"
#include "sheets/rating.h"
#include "sheets/seeding.h"

namespace qv {

namespace {

const QString TimePri = QStringLiteral("time_pri");
const QString TimeSec = QStringLiteral("time_sec");
const QString Title = QStringLiteral("Quorvella");

// Queries bind dates as yyyy-MM-dd text, while row writes through an alias pass the QDate itself.
QString iso(const QDate& d) { return d.toString(Qt::ISODate); }
// Comparisons put both sides through this, so " ab1" and "AB1" count as the same user.
QString code(const QString& c) { return c.trimmed().toUpper(); }

bool flag(Alias& cfg, const char* field) { return cfg.value(QLatin1String(field)).toBool(); }

} // namespace

// The switches are copied from the row the shared config alias stands on, so a later change to it
// shows only after another read.
SheetConfig SheetConfig::read(Session& s) {
    SheetConfig c;
    c.calendar = PeriodCalendar::fromConfig(s);
    Alias& cfg = s.alias(QStringLiteral("config"));
    c.cfg_alloc = flag(cfg, "cfg_alloc");
    c.line_mgr = flag(cfg, "line_mgr");
    c.cfg_ovttyp = flag(cfg, "cfg_ovttyp");
    c.cfg_chgtyp = flag(cfg, "cfg_chgtyp");
    c.show_sub = flag(cfg, "show_sub");
    c.show_act = flag(cfg, "show_act");
    c.show_clt = flag(cfg, "show_clt");
    c.time_type = flag(cfg, "time_type");
    return c;
}

void setTimesheetRights(Session& s) {
    // A user without a staff row gives an empty map, whose missing values read as false, so all
    // three rights end up off.
    const QVariantMap user = staffRow(s.db(), s.main_user);
    const bool admin = user.value(QStringLiteral("emp_admin")).toBool();
    s.AllowViewAll = admin || user.value(QStringLiteral("view_all")).toBool();
    s.AllowPost = admin || user.value(QStringLiteral("post_them")).toBool();
    s.AllowAdd = admin || user.value(QStringLiteral("emp_addrow")).toBool();
}

QString defaultOverTimeClass(Database& db) {
    const QString letter =
        db.scalar(QStringLiteral("SELECT up_lett FROM %1 WHERE up_def = 1 ORDER BY up_rate, _recno LIMIT 1")
                      .arg(db.qualified(QStringLiteral("uplifts"))))
            .toString()
            .trimmed();
    // No default class and a blank letter both arrive here as an empty string; equal rates were
    // settled by the lower record number.
    return letter.isEmpty() ? QStringLiteral("S") : letter;
}

SheetPeriods sheetPeriods(const PeriodCalendar& cal, const QDate& today) {
    SheetPeriods p;
    p.p0 = cal.firstPeriodOnOrAfter(today);
    // A negative look-ahead counts as 0, which still leaves one period after p0 within the range;
    // a look-ahead of 2 ends it at p0 + 21 days.
    const int ahead = qMax(0, cal.lookAhead());
    p.dates = cal.periodsBetween(cal.first().addDays(7), p.p0.addDays(7 * (ahead + 1)));
    // With today Wednesday the 12th and periods ending on Sunday, p0 and current are both the
    // 16th. With periods commencing on Monday, p0 is the 17th and current the 10th, the week that
    // holds today; on the 17th itself current stays at p0.
    p.current = cal.style() == PeriodStyle::WeekEnding || p.p0 == today ? p.p0 : p.p0.addDays(-7);
    return p;
}

void buildDatelist(Database& db, const QList<QDate>& dates) {
    TableDef def;
    def.name = QStringLiteral("datelist");
    def.fields = {{QStringLiteral("period"), 'D', 8, 0}, {QStringLiteral("spare"), 'C', 7, 0}};
    TableIndex idx;
    idx.table = def.name;
    idx.singleKey = true;
    idx.tags = {IndexTag::of(QString(), {QStringLiteral("period")})};
    db.createTable(Role::Temp, def, true);
    {
        // The block ends the alias and the transaction before the index is registered and built
        // over the filled table.
        WriteTransaction tx(db);
        Alias list(db, def.name);
        for (const QDate& d : dates) list.append({{QStringLiteral("period"), d}});
        tx.commit();
    }
    db.registerIndex(idx);
    db.buildIndex(Role::Temp, idx);
}

// ---- staff ---------------------------------------------------------------------

QVariantMap staffRow(Database& db, const QString& staffCode) {
    // The query only picks the record, the lowest number if a code occurs twice; the alias then
    // supplies the whole row by field name.
    const QVariant recno = db.scalar(
        QStringLiteral("SELECT _recno FROM %1 WHERE emp_code = ? ORDER BY _recno LIMIT 1")
            .arg(db.qualified(QStringLiteral("employee"))),
        {code(staffCode)});
    if (!recno.isValid()) return {};
    Alias staff(db, QStringLiteral("employee"));
    if (!staff.go(recno.toLongLong())) return {};
    return staff.row();
}

QString staffName(const QVariantMap& row) {
    const QString inits = row.value(QStringLiteral("emp_inits")).toString().trimmed();
    const QString surname = row.value(QStringLiteral("emp_lname")).toString();
    return inits.isEmpty() ? surname : inits + QLatin1Char(' ') + surname;
}

bool employeeAllowed(Session& s, const SheetConfig& cfg, const QString& staffCode) {
    const QVariantMap row = staffRow(s.db(), staffCode);
    // Existence is checked first, so even an administrator is refused an unknown code.
    if (row.isEmpty()) return false;
    if (!cfg.line_mgr || s.Administrator) return true;
    const QString user = code(s.main_user);
    return code(staffCode) == user || code(row.value(QStringLiteral("line_mgr")).toString()) == user;
}

// ---- totals --------------------------------------------------------------------

QString dayField(int n) {
    // n must lie from 1 to 7, since it indexes the array unchecked.
    static const char* names[] = {"tim_mon", "tim_tue", "tim_wed", "tim_thu", "tim_fri", "tim_sat", "tim_sun"};
    return QLatin1String(names[n - 1]);
}

QString dayTotalField(int n) { return QStringLiteral("day%1_tot").arg(n); }

double daysBooked(const DayHours& hours, const QString& ctype, double hlfday) {
    if (ctype.trimmed() != QLatin1String("Daily")) return 0;
    double days = 0;
    // With hlfday 4, days of 8, 4, 0 and 5 hours give 1 + 0.5 + 0 + 1 = 2.5; exactly the threshold
    // is still half a day.
    for (double h : hours) days += h == 0 ? 0 : h > hlfday ? 1 : 0.5;
    return days;
}

// Run this before recomputeTotals: the header's tim_hrs is summed from the stored tim_tothrs of
// the lines, not from their day columns. The header itself is not touched here.
void recomputeLine(Database& db, qint64 lineRecno) {
    Alias line(db, TimeSec);
    if (!line.go(lineRecno)) return;
    DayHours hours;
    double total = 0;
    // The assignment inside the sum fills hours on the way, so the total and the days booked come
    // from the same values.
    for (int n = 1; n <= 7; ++n) total += hours[std::size_t(n - 1)] = line.value(dayField(n)).toDouble();
    line.replace({{QStringLiteral("tim_tothrs"), total},
                  {QStringLiteral("tim_totday"),
                   daysBooked(hours, line.text(QStringLiteral("tim_ctype")),
                              line.value(QStringLiteral("tim_hlfday")).toDouble())}});
}

void recomputeTotals(Database& db, qint64 headerRecno) {
    Alias header(db, TimePri);
    if (!header.go(headerRecno)) return;
    // Sum and store share one transaction, so no other session can change a line between them.
    // open() calls this inside its own transaction, so WriteTransaction has to nest.
    WriteTransaction tx(db);
    // TOTAL gives 0.0 where SUM would give NULL, so a sheet without lines gets zero totals; the
    // aggregate yields one row even then.
    QSqlQuery q = db.exec(QStringLiteral("SELECT TOTAL(tim_mon), TOTAL(tim_tue), TOTAL(tim_wed), TOTAL(tim_thu), "
                                         "TOTAL(tim_fri), TOTAL(tim_sat), TOTAL(tim_sun), TOTAL(tim_tothrs) "
                                         "FROM %1 WHERE emp_code = ? AND tim_wedate = ?")
                              .arg(db.qualified(TimeSec)),
                          {header.text(QStringLiteral("emp_code")), iso(header.value(QStringLiteral("tim_wedate")).toDate())});
    q.next();
    QVariantMap totals;
    for (int n = 1; n <= 7; ++n) totals.insert(dayTotalField(n), q.value(n - 1).toDouble());
    totals.insert(QStringLiteral("tim_hrs"), q.value(7).toDouble());
    // Ends the SELECT so that it is no longer active when the header is written and the
    // transaction commits.
    q.finish();
    header.replace(totals);
    tx.commit();
}

SheetTotals storedTotals(Database& db, qint64 headerRecno) {
    SheetTotals t;
    Alias header(db, TimePri);
    // These are the figures recomputeTotals last stored, with no summing here; a missing header
    // gives zeros.
    if (!header.go(headerRecno)) return t;
    for (int n = 1; n <= 7; ++n) t.days[std::size_t(n - 1)] = header.value(dayTotalField(n)).toDouble();
    t.week = header.value(QStringLiteral("tim_hrs")).toDouble();
    return t;
}

// ---- the sheet's header --------------------------------------------------------

QString headerLock(qint64 headerRecno) { return QStringLiteral("time_pri:%1").arg(headerRecno); }

// No match leaves an invalid value, which converts to 0; callers test for that as "no header".
qint64 findHeader(Database& db, const QString& emp, const QDate& period) {
    return db.scalar(QStringLiteral("SELECT _recno FROM %1 WHERE emp_code = ? AND tim_wedate = ? "
                                    "ORDER BY _recno LIMIT 1")
                         .arg(db.qualified(TimePri)),
                     {code(emp), iso(period)})
        .toLongLong();
}

FoundHeader findOrCreateHeader(Session& s, const QString& emp, const QDate& period) {
    Database& db = s.db();
    // BEGIN IMMEDIATE: a second session making the same sheet waits here, then finds it
    WriteTransaction tx(db);
    FoundHeader f;
    QList<AllocationEntry> unrated;
    f.recno = findHeader(db, emp, period);
    if (!f.recno) {
        Alias header(db, TimePri);
        QVariantMap row{{QStringLiteral("emp_code"), code(emp)}, {QStringLiteral("tim_wedate"), period},
                        {QStringLiteral("tim_hrs"), 0}};
        for (int n = 1; n <= 7; ++n) row.insert(dayTotalField(n), 0);
        f.recno = header.append(row);
        f.created = true;
        // Only a header made here is seeded; one that was found keeps its lines as they are.
        // Seeding shares the header's transaction, so another session sees both or neither.
        addrows(s, f.recno, &unrated);
    }
    tx.commit();
    for (const AllocationEntry& e : unrated) reportUnratedLine(s, e.clt_code, e.prj_code, e.act_code);
    return f;
}

qint64 nextLineSeq(Database& db, const QString& emp, const QDate& period) {
    // The first line of a sheet gets 1. Lines numbered 1, 2 and 5 give 6: gaps are not filled.
    return db.scalar(QStringLiteral("SELECT COALESCE(MAX(tim_seq), 0) + 1 FROM %1 WHERE emp_code = ? AND tim_wedate = ?")
                         .arg(db.qualified(TimeSec)),
                     {code(emp), iso(period)})
        .toLongLong();
}

// ---- opening a sheet -----------------------------------------------------------

WeeklySheet::WeeklySheet(Session& s) : s_(s) {
    reopenedId_ = s_.onReopened([this] { reattach(); });
}

WeeklySheet::~WeeklySheet() {
    // The callback captures this, so it must be dropped before the object goes, or a later
    // reopening would call into a destroyed sheet.
    s_.dropReopened(reopenedId_);
    try {
        release();
        // The shared aliases outlive this object, and would otherwise stay tied to the lock of a
        // sheet no longer open.
        for (const QString& a : {TimePri, TimeSec})
            if (s_.hasAlias(a)) s_.alias(a).setWriteLock({});
    } catch (...) {
        // the store is gone with the session; its locks went with it
    }
}

// The lock's name is built from header_, so this must run before header_ is changed or zeroed.
// state_ is left to the caller.
void WeeklySheet::release() {
    if (!locked_) return;
    locked_ = false;
    s_.db().unlock(headerLock(header_));
}

bool WeeklySheet::write(const std::function<void()>& fn) {
    if (!header_) return false;
    try {
        // Only LockLost becomes false; any other exception from fn passes to the caller. state_ is
        // not looked at here, which is why mayWrite() is asked beforehand.
        LockFence fence(s_.db(), headerLock(header_));
        fn();
        return true;
    } catch (const LockLost&) {
        lostLock();
        return false;
    }
}

void WeeklySheet::lostLock() {
    // Only the flag is cleared, without an unlock, because the lock is no longer this session's to
    // give back. Authorised and NoSheet keep their state, being read-only already.
    locked_ = false;
    if (state_ == SheetState::Editable) state_ = SheetState::HeldElsewhere;
    s_.ui().clearWait();
    s_.ui().messageBox(QStringLiteral("This timesheet is being modified by another user.\n"
                                      "You may not amend it at this time."),
                       Buttons::Ok, Icon::Information, Button::Ok, Title);
}

// The data layer closed and opened every table and released every lock: the shared
// header alias stands on its first row. The sheet goes back to its own header, read-only
// now that its lock is gone (choosing the sheet again takes the lock afresh).
void WeeklySheet::reattach() {
    if (!header_ || !s_.hasAlias(TimePri)) return;
    Database& db = s_.db();
    // An invalid value stands for no data, no table or no such row; each of them ends in NoSheet
    // below.
    const QVariant st = db.hasData() && db.tableExists(Role::Data, TimePri)
                            ? db.scalar(QStringLiteral("SELECT tim_complt FROM %1 WHERE _recno = ?")
                                            .arg(db.qualified(TimePri)),
                                        {header_})
                            : QVariant();
    if (!st.isValid()) {
        locked_ = false;
        header_ = 0;
        state_ = SheetState::NoSheet;
    } else if (st.toString().trimmed() == QLatin1String("C")) {
        locked_ = false;
        state_ = SheetState::Authorised;
    } else if (state_ == SheetState::Editable && !db.holdsLock(headerLock(header_))) {
        locked_ = false;
        state_ = SheetState::HeldElsewhere;
    }
    // The aliases are put back before the callback runs, so a listener reads this sheet's rows and
    // not the first row of the table.
    showHeader();
    if (changed) changed();
}

bool WeeklySheet::lock() {
    if (!header_) return false;
    // A flag left over from before a reopening leads to a fresh try, because holdsLock() also asks
    // the store. state_ does not change here, so the caller sets it after a successful lock.
    if (!holdsLock()) locked_ = s_.db().tryLock(headerLock(header_), s_.lockRetryMs);
    return locked_;
}

bool WeeklySheet::holdsLock() {
    return locked_ && s_.db().hasData() && s_.db().lockHolder(headerLock(header_)) == s_.db().sessionId();
}

SheetState WeeklySheet::open(const QString& emp, const QDate& period) {
    Database& db = s_.db();
    Ui& ui = s_.ui();
    ui.waitWindow(QStringLiteral("Obtaining timesheet data ..."));
    employee_ = code(emp);
    period_ = period;
    state_ = SheetState::NoSheet;
    // This search only decides whether to ask. The transaction below searches again, since another
    // session may have made the sheet while the question stood open.
    qint64 found = findHeader(db, employee_, period_);
    if (!found && employee_ != code(s_.main_user)) {
        ui.clearWait();
        if (ui.messageBox(QStringLiteral("No timesheet exists for this person and period.\nCreate new?"), Buttons::YesNo,
                          Icon::Question, Button::Yes, Title) != Button::Yes) {
            // The previous sheet's lock goes while header_ still names it; only then is header_
            // zeroed, so declining also closes the sheet that was open.
            release();
            header_ = 0;
            showHeader();
            return state_;
        }
    }
    auto status = [&] {
        return db.scalar(QStringLiteral("SELECT tim_complt FROM %1 WHERE _recno = ?").arg(db.qualified(TimePri)),
                         {header_});
    };
    auto authorised = [](const QVariant& st) { return st.toString().trimmed() == QLatin1String("C"); };
    // One write in the usual case: the old lock goes, the sheet is found or made, its
    // lock taken and its totals recomputed. A lock held elsewhere is waited for after it.
    bool waitForLock = false;
    {
        WriteTransaction tx(db);
        release();
        header_ = findOrCreateHeader(s_, employee_, period_).recno;
        const QVariant st = status();
        if (authorised(st)) {
            // An authorised sheet is neither locked nor recomputed, so its stored totals stay as
            // they were.
            state_ = SheetState::Authorised;
        } else if (const QString holder = db.lockHolder(headerLock(header_));
                   holder.isEmpty() || holder == db.sessionId()) {
            locked_ = db.tryLock(headerLock(header_), 0);   // free, and nobody else may write meanwhile
            recomputeTotals(db, header_);
            state_ = SheetState::Editable;
        } else {
            waitForLock = true;
        }
        tx.commit();
    }
    // The wait comes after the commit because an open write transaction would keep the holder from
    // writing for the whole retry time.
    if (waitForLock) {
        if (db.tryLock(headerLock(header_), s_.lockRetryMs)) {
            locked_ = true;
            // authorised or deleted by the session that held it until now
            const QVariant now = status();
            if (!now.isValid()) {
                release();
                header_ = 0;
            } else if (authorised(now)) {
                release();
                state_ = SheetState::Authorised;
            } else {
                // The totals are summed only after the wait, as the holder could change lines
                // until it let go.
                recomputeTotals(db, header_);
                state_ = SheetState::Editable;
            }
        } else {
            ui.clearWait();
            ui.messageBox(QStringLiteral("This timesheet is being modified by another user.\n"
                                         "You may not amend it at this time."),
                          Buttons::Ok, Icon::Information, Button::Ok, Title);
            state_ = SheetState::HeldElsewhere;
        }
    }
    showHeader();
    ui.clearWait();
    return state_;
}

// header_ keeps its old number, so header() still returns it; mayWrite() is false through the
// state.
void WeeklySheet::gone() {
    release();
    state_ = SheetState::NoSheet;
    showHeader();
}

void WeeklySheet::showHeader() {
    if (!s_.hasAlias(TimePri)) return;
    Alias& header = s_.alias(TimePri);
    header.go(header_);   // no header: off every row, and the lines follow
    // what the screen writes through the shared aliases is this sheet's, under its lock
    const QString lock = header_ ? headerLock(header_) : QString();
    // The name is set for read-only sheets too: an Authorised or HeldElsewhere sheet puts its lock
    // on the aliases although this session does not hold it.
    header.setWriteLock(lock);
    // The lines' alias is tested on its own, since it may be closed while the header's is open.
    if (s_.hasAlias(TimeSec)) s_.alias(TimeSec).setWriteLock(lock);
}

} // namespace qv
