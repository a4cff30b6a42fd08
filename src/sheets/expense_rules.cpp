/*
 * Finds, creates, totals, authorises and shows expense sheets, a sheet being one expn_pri row and
 * the expn_sec rows with the same emp_code and exp_medate. The free functions each do one step on
 * the database. ExpenseSheet remembers which sheet is on the screen and calls them in order: look
 * up the header, create it if missing, make sure of a line, read the state, store the totals, move
 * the shared alias and draw. Creating and authorising run in write transactions, and the drawing
 * in a read snapshot.
 */
#include "sheets/expense_rules.h"

#include "platform/session.h"

#include <optional>

namespace qv {

namespace {

const QString ExpnPri = QStringLiteral("expn_pri");
const QString ExpnSec = QStringLiteral("expn_sec");

QString iso(const QDate& d) { return d.toString(Qt::ISODate); }
// The SQL compares codes exactly, so codes passed in go through here before they are looked up or
// stored: " ab1 " becomes "AB1".
QString code(const QString& c) { return c.trimmed().toUpper(); }

} // namespace

// ---- periods -------------------------------------------------------------------

QDate currentExpensePeriod(Database& db, const QDate& today) {
    // On its last day a period is already over: with ends on 31 March and 30 April, a today of 31
    // March gives 30 April.
    return db.scalar(QStringLiteral("SELECT m_end FROM %1 WHERE m_end > ? ORDER BY m_end LIMIT 1")
                         .arg(db.qualified(QStringLiteral("months"))),
                     {iso(today)})
        .toDate();
}

bool isPeriodEnd(Database& db, const QDate& date) {
    if (!date.isValid()) return false;
    // Only whether a row came back counts; the selected 1 has no meaning of its own.
    return db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE m_end = ? LIMIT 1").arg(db.qualified(QStringLiteral("months"))),
                     {iso(date)})
        .isValid();
}

void calendarIncorrect(Session& s) {
    s.ui().messageBox(QStringLiteral("The system calendar is incorrect.\nPlease see your administrator"), Buttons::Ok,
                      Icon::None, Button::Ok, QStringLiteral("Expenses Configuration"));
}

// ---- the sheet -----------------------------------------------------------------

qint64 findExpenseHeader(Database& db, const QString& emp, const QDate& period) {
    Statement q(db, QStringLiteral("SELECT _recno FROM %1 WHERE emp_code = ? AND exp_medate = ? ORDER BY _recno LIMIT 1")
                        .arg(db.qualified(ExpnPri)),
                {code(emp), iso(period)});
    return q.next() ? q.int64(0) : 0;
}

namespace {

// The header of the sheet with its state and whether it has a line, in one query.
struct HeaderLook {
    qint64 recno = 0;
    ExpenseState state = ExpenseState::NoSheet;
    bool hasLines = false;
};

// Picks the same row as findExpenseHeader, the lowest _recno of the employee and period. Without a
// header the defaults of HeaderLook are returned: record 0, NoSheet, no lines.
HeaderLook lookUpHeader(Database& db, const QString& emp, const QDate& period) {
    Statement q(db, QStringLiteral("SELECT h._recno, h.exp_complt, EXISTS (SELECT 1 FROM %2 l WHERE l.emp_code = "
                                   "h.emp_code AND l.exp_medate = h.exp_medate) FROM %1 h WHERE h.emp_code = ? AND "
                                   "h.exp_medate = ? ORDER BY h._recno LIMIT 1")
                        .arg(db.qualified(ExpnPri), db.qualified(ExpnSec)),
                {code(emp), iso(period)});
    HeaderLook h;
    if (!q.next()) return h;
    h.recno = q.int64(0);
    // Only "C" counts as authorised; a blank or any other value reads as open. expenseState
    // applies the same test and must be kept in step.
    h.state = q.value(1).toString().trimmed() == QLatin1String("C") ? ExpenseState::Authorised : ExpenseState::Open;
    h.hasLines = q.int64(2) != 0;
    return h;
}

} // namespace

FoundHeader findOrCreateExpenseSheet(Session& s, const QString& emp, const QDate& period) {
    Database& db = s.db();
    // BEGIN IMMEDIATE: a second session making the same sheet waits here, then finds it
    WriteTransaction tx(db);
    FoundHeader f;
    // Looked up again inside the transaction, since a caller's earlier look may be out of date by
    // now.
    f.recno = findExpenseHeader(db, emp, period);
    if (!f.recno) {
        Alias header(db, ExpnPri);
        f.recno = header.append({{QStringLiteral("emp_code"), code(emp)}, {QStringLiteral("exp_medate"), period}});
        f.created = true;
        // addExpenseRow starts a WriteTransaction of its own inside this one, so the two must be
        // able to nest.
        addExpenseRow(s, f.recno);
    }
    tx.commit();
    return f;
}

qint64 addExpenseRow(Session& s, qint64 headerRecno) {
    Database& db = s.db();
    WriteTransaction tx(db);
    Alias header(db, ExpnPri);
    // Leaves before anything is appended, so a header that has gone gets no stray line.
    if (!header.go(headerRecno)) return 0;
    const QDate period = header.value(QStringLiteral("exp_medate")).toDate();
    Alias line(db, ExpnSec);
    // Employee and period are copied from the header because they are all that ties a line to its
    // sheet; a difference in either would leave the line out of the sheet's totals.
    const qint64 recno = line.append({{QStringLiteral("emp_code"), header.text(QStringLiteral("emp_code"))},
                                      {QStringLiteral("exp_medate"), period},
                                      {QStringLiteral("exp_ccode"), QStringLiteral("C")},
                                      {QStringLiteral("exp_date"), period},
                                      {QStringLiteral("exp_tsfd"), false}});
    tx.commit();
    return recno;
}

qint64 ensureExpenseLine(Session& s, qint64 headerRecno) {
    Database& db = s.db();
    // The join goes through the header, so a missing header also counts as empty; addExpenseRow
    // then finds no header and 0 is returned.
    auto empty = [&db, headerRecno] {
        Statement q(db, QStringLiteral("SELECT 1 FROM %1 h JOIN %2 l ON l.emp_code = h.emp_code AND l.exp_medate = "
                                       "h.exp_medate WHERE h._recno = ? LIMIT 1")
                            .arg(db.qualified(ExpnPri), db.qualified(ExpnSec)),
                    {headerRecno});
        return !q.next();
    };
    // the usual sheet has lines: found without a write
    if (!empty()) return 0;
    WriteTransaction tx(db);
    qint64 added = 0;
    // Tested a second time now that the write transaction is held: another session may have added
    // the line since the first test.
    if (empty()) added = addExpenseRow(s, headerRecno);
    tx.commit();
    return added;
}

ExpenseState expenseState(Database& db, qint64 headerRecno) {
    if (!headerRecno) return ExpenseState::NoSheet;
    Statement q(db, QStringLiteral("SELECT exp_complt FROM %1 WHERE _recno = ?").arg(db.qualified(ExpnPri)), {headerRecno});
    if (!q.next()) return ExpenseState::NoSheet;
    return q.value(0).toString().trimmed() == QLatin1String("C") ? ExpenseState::Authorised : ExpenseState::Open;
}

// ---- totals --------------------------------------------------------------------

ExpenseTotals expenseTotals(Database& db, const QString& emp, const QDate& period) {
    ExpenseTotals t;
    // TOTAL gives 0.0 where SUM would give NULL, so a sheet without lines adds up to zero.
    Statement q(db, QStringLiteral("SELECT TOTAL(exp_net), TOTAL(exp_vata), TOTAL(exp_total) FROM %1 "
                                   "WHERE emp_code = ? AND exp_medate = ?")
                        .arg(db.qualified(ExpnSec)),
                {code(emp), iso(period)});
    if (q.next()) {
        // sums of two-decimal amounts, kept as the amounts are
        t.net = std::round(q.value(0).toDouble() * 100.0) / 100.0;
        // The rounding also lets storeTotals compare for equality: a sum of 0.30000000000000004
        // becomes 0.3, the same number as one stored earlier.
        t.vat = std::round(q.value(1).toDouble() * 100.0) / 100.0;
        t.gross = std::round(q.value(2).toDouble() * 100.0) / 100.0;
    }
    return t;
}

void storeTotals(Session& s, const ExpenseTotals& t) {
    Alias& vals = s.alias(QStringLiteral("t_vals"));
    // The row is added on first use and replaced from then on.
    if (!vals.goTop()) vals.append();
    if (vals.value(QStringLiteral("net")).toDouble() == t.net && vals.value(QStringLiteral("vat")).toDouble() == t.vat &&
        vals.value(QStringLiteral("gross")).toDouble() == t.gross)
        return;   // unchanged: no write
    vals.replace({{QStringLiteral("net"), t.net}, {QStringLiteral("vat"), t.vat}, {QStringLiteral("gross"), t.gross}});
}

ExpenseTotals totals(Session& s, const QString& emp, const QDate& period) {
    const ExpenseTotals t = expenseTotals(s.db(), emp, period);
    storeTotals(s, t);
    return t;
}

// ---- Authorise and Re-open -----------------------------------------------------

ExpenseState authoriseExpenseSheet(Session& s, qint64 headerRecno, bool authorise) {
    Database& db = s.db();
    {
        // The block ends the transaction before expenseState reads the stored state back, so the
        // caller gets what the header holds and not what was asked for.
        WriteTransaction tx(db);
        Alias header(db, ExpnPri);
        if (!header.go(headerRecno)) return ExpenseState::NoSheet;
        if (authorise)
            header.replace({{QStringLiteral("exp_complt"), QStringLiteral("C")},
                            {QStringLiteral("authorised"), code(s.main_user)},
                            {QStringLiteral("exp_comdat"), s.today()}});
        else
            header.replace({{QStringLiteral("exp_complt"), QString()},
                            {QStringLiteral("authorised"), QString()},
                            {QStringLiteral("exp_comdat"), QDate()}});
        tx.commit();
    }
    return expenseState(db, headerRecno);
}

// ---- showing a sheet -----------------------------------------------------------

ExpenseState ExpenseSheet::show(const QString& emp, const QDate& period, const std::function<void()>& present) {
    // Set before the lookup, so employee() and period() name the sheet asked for even when its
    // creation is declined.
    employee_ = code(emp);
    period_ = period;
    Database& db = s_.db();
    // the usual sheet, found with its lines, is read and shown in one snapshot
    std::optional<ReadTransaction> snapshot(std::in_place, db);
    const HeaderLook found = lookUpHeader(db, employee_, period_);
    header_ = found.recno;
    if (!header_) {
        // It also has to end before findOrCreateExpenseSheet starts its write transaction.
        snapshot.reset();   // no snapshot is held while the question waits
        // Without AllowViewAll no question is asked, whoever the employee is, and the missing
        // sheet is made at once.
        if (s_.AllowViewAll && employee_ != code(s_.main_user) &&
            s_.ui().messageBox(QStringLiteral("No Expense sheets exist for this person for the current month.\nCreate new?"),
                               Buttons::YesNo, Icon::Question, Button::Yes,
                               QStringLiteral("Harnwick Confirmation")) != Button::Yes) {
            state_ = ExpenseState::NoSheet;
            // header_ is 0 here, so this stores zero totals, moves the shared alias off its rows
            // and still draws the screen.
            reportDeferred(display(present));
            return state_;
        }
        // made here, or found when another session made it meanwhile
        header_ = findOrCreateExpenseSheet(s_, employee_, period_).recno;
    }
    // the usual sheet has lines: its state is the one just read, without a write
    if (found.hasLines) {
        state_ = found.state;
    } else {
        // A sheet just made comes this way too, because found still describes the look before it
        // existed; its state is therefore read afresh.
        ensureExpenseLine(s_, header_);
        state_ = expenseState(db, header_);
    }
    const QList<ErrorInfo> deferred = display(present);
    // display's own snapshot ended when it returned; this ends the outer one, so none is held
    // while an error message waits for an answer.
    snapshot.reset();
    reportDeferred(deferred);
    return state_;
}

QList<ErrorInfo> ExpenseSheet::display(const std::function<void()>& present) {
    ReadTransaction snapshot(s_.db());
    // totals first: their write to t_vals ends the snapshot, which the lines then share with the screen
    recomputeTotals();
    // The alias has to stand on the sheet before present draws, since the lines follow it.
    showHeader();
    QList<ErrorInfo> deferred;
    if (present) {
        // The guard lasts for this block only, so errors from the totals or from moving the alias
        // still go to the usual handler.
        HandlerGuard later(s_.errors(), [&deferred](const ErrorInfo& e) {
            deferred << e;
            return Resolution::Abandon;
        });
        present();
    }
    return deferred;
}

void ExpenseSheet::reportDeferred(const QList<ErrorInfo>& deferred) {
    if (deferred.isEmpty()) return;
    // Only the first error is passed on; later ones from the same drawing are dropped. display's
    // guard is gone by now, so current() no longer leads back into the list.
    if (ErrorHandler h = s_.errors().current()) h(deferred.constFirst());
}

ExpenseState ExpenseSheet::reread() {
    // If the header has been deleted meanwhile, header_ is cleared as well, so that later totals
    // are zeros and the alias is moved off the old row.
    state_ = expenseState(s_.db(), header_);
    if (state_ == ExpenseState::NoSheet) header_ = 0;
    showHeader();
    return state_;
}

ExpenseState ExpenseSheet::authoriseOrReopen() {
    if (state_ == ExpenseState::NoSheet) return state_;
    // The present state chooses the direction: Open authorises, Authorised re-opens. reread then
    // takes the new state from the database.
    authoriseExpenseSheet(s_, header_, state_ == ExpenseState::Open);
    return reread();
}

ExpenseTotals ExpenseSheet::recomputeTotals() {
    if (!header_) {
        // Zeros are written as well as returned, or t_vals would keep the figures of the sheet
        // shown before.
        storeTotals(s_, {});
        return {};
    }
    return totals(s_, employee_, period_);
}

void ExpenseSheet::showHeader() {
    if (!s_.hasAlias(ExpnPri)) return;
    Alias& header = s_.alias(ExpnPri);
    // no header: off every row; its relations put the lines on the sheet's first and employee1 on its row
    header.go(header_);
}

} // namespace qv
