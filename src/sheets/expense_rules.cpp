#include "sheets/expense_rules.h"

#include "platform/session.h"

namespace qv {

namespace {

const QString ExpnPri = QStringLiteral("expn_pri");
const QString ExpnSec = QStringLiteral("expn_sec");

QString iso(const QDate& d) { return d.toString(Qt::ISODate); }
QString code(const QString& c) { return c.trimmed().toUpper(); }

} // namespace

// ---- periods -------------------------------------------------------------------

QDate currentExpensePeriod(Database& db, const QDate& today) {
    return db.scalar(QStringLiteral("SELECT m_end FROM %1 WHERE m_end > ? ORDER BY m_end LIMIT 1")
                         .arg(db.qualified(QStringLiteral("months"))),
                     {iso(today)})
        .toDate();
}

bool isPeriodEnd(Database& db, const QDate& date) {
    if (!date.isValid()) return false;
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
    return db.scalar(QStringLiteral("SELECT _recno FROM %1 WHERE emp_code = ? AND exp_medate = ? ORDER BY _recno LIMIT 1")
                         .arg(db.qualified(ExpnPri)),
                     {code(emp), iso(period)})
        .toLongLong();
}

FoundHeader findOrCreateExpenseSheet(Session& s, const QString& emp, const QDate& period) {
    Database& db = s.db();
    // BEGIN IMMEDIATE: a second session making the same sheet waits here, then finds it
    WriteTransaction tx(db);
    FoundHeader f;
    f.recno = findExpenseHeader(db, emp, period);
    if (!f.recno) {
        Alias header(db, ExpnPri);
        f.recno = header.append({{QStringLiteral("emp_code"), code(emp)}, {QStringLiteral("exp_medate"), period}});
        f.created = true;
        addExpenseRow(s, f.recno);
    }
    tx.commit();
    return f;
}

qint64 addExpenseRow(Session& s, qint64 headerRecno) {
    Database& db = s.db();
    WriteTransaction tx(db);
    Alias header(db, ExpnPri);
    if (!header.go(headerRecno)) return 0;
    const QDate period = header.value(QStringLiteral("exp_medate")).toDate();
    Alias line(db, ExpnSec);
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
    auto empty = [&db, headerRecno] {
        return !db.scalar(QStringLiteral("SELECT 1 FROM %1 h JOIN %2 l ON l.emp_code = h.emp_code AND l.exp_medate = "
                                         "h.exp_medate WHERE h._recno = ? LIMIT 1")
                              .arg(db.qualified(ExpnPri), db.qualified(ExpnSec)),
                          {headerRecno})
                    .isValid();
    };
    // the usual sheet has lines: found without a write
    if (!empty()) return 0;
    WriteTransaction tx(db);
    qint64 added = 0;
    if (empty()) added = addExpenseRow(s, headerRecno);
    tx.commit();
    return added;
}

ExpenseState expenseState(Database& db, qint64 headerRecno) {
    if (!headerRecno) return ExpenseState::NoSheet;
    const QVariant st =
        db.scalar(QStringLiteral("SELECT exp_complt FROM %1 WHERE _recno = ?").arg(db.qualified(ExpnPri)), {headerRecno});
    if (!st.isValid()) return ExpenseState::NoSheet;
    return st.toString().trimmed() == QLatin1String("C") ? ExpenseState::Authorised : ExpenseState::Open;
}

// ---- totals --------------------------------------------------------------------

ExpenseTotals expenseTotals(Database& db, const QString& emp, const QDate& period) {
    ExpenseTotals t;
    QSqlQuery q = db.exec(QStringLiteral("SELECT TOTAL(exp_net), TOTAL(exp_vata), TOTAL(exp_total) FROM %1 "
                                         "WHERE emp_code = ? AND exp_medate = ?")
                              .arg(db.qualified(ExpnSec)),
                          {code(emp), iso(period)});
    if (q.next()) {
        // sums of two-decimal amounts, kept as the amounts are
        t.net = std::round(q.value(0).toDouble() * 100.0) / 100.0;
        t.vat = std::round(q.value(1).toDouble() * 100.0) / 100.0;
        t.gross = std::round(q.value(2).toDouble() * 100.0) / 100.0;
    }
    return t;
}

void storeTotals(Session& s, const ExpenseTotals& t) {
    Alias& vals = s.alias(QStringLiteral("t_vals"));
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

ExpenseState ExpenseSheet::show(const QString& emp, const QDate& period) {
    employee_ = code(emp);
    period_ = period;
    header_ = findExpenseHeader(s_.db(), employee_, period_);
    if (header_) {
        ensureExpenseLine(s_, header_);
    } else {
        if (s_.AllowViewAll && employee_ != code(s_.main_user) &&
            s_.ui().messageBox(QStringLiteral("No Expense sheets exist for this person for the current month.\nCreate new?"),
                               Buttons::YesNo, Icon::Question, Button::Yes,
                               QStringLiteral("Harnwick Confirmation")) != Button::Yes) {
            state_ = ExpenseState::NoSheet;
            showHeader();
            recomputeTotals();
            return state_;
        }
        // made here, or found when another session made it meanwhile
        header_ = findOrCreateExpenseSheet(s_, employee_, period_).recno;
        ensureExpenseLine(s_, header_);
    }
    state_ = expenseState(s_.db(), header_);
    showHeader();
    recomputeTotals();
    return state_;
}

ExpenseState ExpenseSheet::reread() {
    state_ = expenseState(s_.db(), header_);
    if (state_ == ExpenseState::NoSheet) header_ = 0;
    showHeader();
    return state_;
}

ExpenseState ExpenseSheet::authoriseOrReopen() {
    if (state_ == ExpenseState::NoSheet) return state_;
    authoriseExpenseSheet(s_, header_, state_ == ExpenseState::Open);
    return reread();
}

ExpenseTotals ExpenseSheet::recomputeTotals() {
    if (!header_) {
        storeTotals(s_, {});
        return {};
    }
    return totals(s_, employee_, period_);
}

void ExpenseSheet::showHeader() {
    if (!s_.hasAlias(ExpnPri)) return;
    Alias& header = s_.alias(ExpnPri);
    header.go(header_);   // no header: off every row, and the lines follow
    if (s_.hasAlias(ExpnSec)) s_.alias(ExpnSec).goTop();
}

} // namespace qv
