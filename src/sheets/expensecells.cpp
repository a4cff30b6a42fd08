/*
 * Decides whether a code entered in an expense line may stand, stores accepted codes, and opens
 * the look-ups that offer codes and VAT rates. Leaving a cell takes a snapshot of the line, tests
 * the code against its table, and then either shows the refusal or writes the code together with
 * the fields that follow from it. The session's pbOK_To_Search ties the two halves together: while
 * it is set, a check accepts without testing or writing.
 */
#include "sheets/expensecells.h"

#include "data/ratetext.h"
#include "platform/session.h"
#include "screens/accessrule.h"
#include "screens/finder.h"

namespace qv {

namespace {

// Appended to both activity queries, the project's own and the global one, so an activity with
// another act_expcod is refused wherever it is defined. The leading AND means it can only follow a
// finished condition.
const QString Kinds = QStringLiteral(" AND t.act_expcod IN ('E', 'B')");

QString invalid(const QString& what) {
    return QStringLiteral("Invalid ") + what + QStringLiteral(" code - please reenter or select from the list");
}

ExpenseCodeCheck refuse(const QString& message) {
    ExpenseCodeCheck c;
    c.accepted = false;
    c.message = message;
    return c;
}

// A default ExpenseCodeCheck is accepted, not skipped and has no fills, so a code that passes here
// is written to its own field alone.
ExpenseCodeCheck found(bool ok, const QString& what) { return ok ? ExpenseCodeCheck{} : refuse(invalid(what)); }

} // namespace

ExpenseLine ExpenseLine::fromAlias(const Alias& line) {
    ExpenseLine l;
    l.emp = line.text(QStringLiteral("emp_code"));
    l.period = line.value(QStringLiteral("exp_medate")).toDate();
    l.client = line.text(QStringLiteral("clt_code"));
    l.project = line.text(QStringLiteral("prj_code"));
    return l;
}

// The write in leaveExpenseCode and the look-up both take the field from here, so they address the
// same one; Charge is the exception to the column table.
QString expenseCodeField(CodeColumn c) {
    return c == CodeColumn::Charge ? QStringLiteral("exp_ccode") : QString::fromLatin1(codeColumnSpec(c).field);
}

ExpenseCodeCheck checkExpenseCode(Session& s, CodeColumn c, const ExpenseLine& line, const QString& typed,
                                  const QString& subActivityTerm) {
    // " p10 " is tested as P10. leaveExpenseCode repeats the same trim and upper case when it
    // writes, and the two must stay alike or the stored code could differ from the tested one.
    const QString code = typed.trimmed().toUpper();
    ExpenseCodeCheck skip;
    skip.skipped = true;
    // a look-up on screen: the chosen code is tested when the cell is next left
    if (code.isEmpty() || s.pbOK_To_Search) return skip;
    Database& db = s.db();
    switch (c) {
    case CodeColumn::Department:
        return found(!firstCodeRow(db, QStringLiteral("departmt"), QStringLiteral("t.dep_code = ?"), {code}).isEmpty(),
                     QStringLiteral("department"));
    case CodeColumn::Client:
        return found(!firstCodeRow(db, QStringLiteral("client"), QStringLiteral("t.clt_code = ? AND t.clt_in_use = 1"),
                                   {code})
                          .isEmpty(),
                     QStringLiteral("client"));
    // With show_clt on, the project must belong to the line's client. With it off, P10 is sought
    // under any client, and if the row found belongs to ACME, the line receives clt_code ACME
    // along with prj_code P10.
    case CodeColumn::Project: {
        const bool showClient = configFlag(s, QStringLiteral("show_clt"));
        QVariantMap project;
        if (showClient)
            project = firstCodeRow(db, QStringLiteral("project"),
                                   QStringLiteral("t.clt_code = ? AND t.prj_code = ? AND t.prj_active = 'A'"),
                                   {line.client, code});
        else   // under any client: the first in stored order gives the line its client
            project = firstCodeRow(db, QStringLiteral("project"), QStringLiteral("t.prj_code = ? AND t.prj_active = 'A'"),
                                   {code});
        if (project.isEmpty()) return refuse(invalid(QStringLiteral("project")));
        ExpenseCodeCheck ok;
        if (!showClient) ok.fills.insert(QStringLiteral("clt_code"), project.value(QStringLiteral("clt_code")));
        return ok;
    }
    case CodeColumn::Activity: {
        // the project's own activity before a global one of the same code
        QVariantMap act = firstCodeRow(
            db, QStringLiteral("activity"),
            QStringLiteral("t.clt_code = ? AND t.prj_code = ? AND t.act_code = ? AND t.act_global = 0") + Kinds,
            {line.client, line.project, code});
        if (act.isEmpty())
            act = firstCodeRow(db, QStringLiteral("activity"), QStringLiteral("t.act_code = ? AND t.act_global = 1") + Kinds,
                               {code});
        if (act.isEmpty()) return refuse(invalid(QStringLiteral("activity")));
        ExpenseCodeCheck ok;
        // The same activity code can exist under several projects and globally, so the reference
        // of the row that matched is kept on the line beside the code.
        ok.fills.insert(QStringLiteral("tim_actref"), act.value(QStringLiteral("act_ref")));
        return ok;
    }
    case CodeColumn::SubActivity:
        return found(!firstCodeRow(db, QStringLiteral("stages"), QStringLiteral("t.act_code = ?"), {code}).isEmpty(),
                     subActivityTerm);
    case CodeColumn::Charge:
        return found(!firstCodeRow(db, QStringLiteral("charge"), QStringLiteral("t.code = ?"), {code}).isEmpty(),
                     QStringLiteral("charge"));
    // Has no test here: it leaves the switch and returns the skipped result, so nothing is
    // written.
    case CodeColumn::Overtime: break;
    }
    return skip;
}

bool leaveExpenseCode(Session& s, Alias& line, CodeColumn c, const QString& code, const QString& subActivityTerm) {
    const ExpenseCodeCheck check = checkExpenseCode(s, c, ExpenseLine::fromAlias(line), code, subActivityTerm);
    if (!check.accepted) {
        s.ui().messageBox(check.message, Buttons::Ok, Icon::None, Button::Ok, QStringLiteral("Harnwick Data Entry Error"));
        return false;
    }
    // A skipped check lets the cell go before any transaction starts, and the line keeps its
    // stored values.
    if (check.skipped) return true;
    WriteTransaction tx(s.db());
    // The fills go in first and the cell's own code last, so the code would win if both named the
    // same field.
    QVariantMap values = check.fills;
    values.insert(expenseCodeField(c), code.trimmed().toUpper());
    line.replace(values);
    tx.commit();
    return true;
}

bool lookupExpenseCode(Session& s, Alias& line, CodeColumn c, const QString& value, const QString& heading,
                       bool authorised) {
    // Tested before the request is built, so an authorised sheet never opens the finder.
    if (authorised) return false;
    const ExpenseLine l = ExpenseLine::fromAlias(line);
    const CodeColumnSpec& spec = codeColumnSpec(c);
    FinderRequest r;
    r.value = value.trimmed();
    r.key = QString::fromLatin1(spec.finderKey);
    r.caption = spec.fixedCaption ? QString::fromLatin1(spec.fixedCaption) : heading;
    r.source = c == CodeColumn::Department ? QString() : QStringLiteral("expn_sec");
    r.line = LineContext{l.emp, l.period, l.client, l.project, r.source};
    runCodeLookup(s, line, c, expenseCodeField(c), r);
    return true;
}

// chosen is changed only when a rate was picked; on false the caller's value is untouched.
bool lookupVatRate(Session& s, double current, double& chosen) {
    FinderRequest r;
    r.value = rateText(current);
    r.key = QStringLiteral("vat_rate");
    r.caption = QStringLiteral("VAT Rates");
    r.source = QStringLiteral("expn_sec");
    s.pbOK_To_Search = true;
    FinderResult got;
    try {
        got = finder(s, r);
    } catch (...) {
        // The flag must also be lowered when the finder throws, or later code checks would go on
        // being skipped.
        s.pbOK_To_Search = false;
        throw;
    }
    s.pbOK_To_Search = false;
    if (!got.found) return false;
    // The rate is read from the vat_rate alias, not from the finder's result, so nothing may move
    // that alias between the finder's return and this line.
    chosen = s.alias(QStringLiteral("vat_rate")).value(QStringLiteral("vat_rate")).toDouble();
    return true;
}

} // namespace qv
