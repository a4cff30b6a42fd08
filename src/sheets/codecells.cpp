/*
 * Checks, looks up, stores and explains the codes typed into the code columns of a timesheet line.
 * Leaving a cell runs checkCode on a snapshot of the line; a refusal shows its message, while an
 * accepted code goes to applyCodeCheck, which writes it with the fields that follow from it and
 * rates the line when an activity came along. A look-up writes the finder's choice to the line
 * first and then sends it through the same check. The session flag pbOK_To_Search, raised while
 * the finder is open, keeps most columns from being checked in the meantime.
 */
#include "sheets/codecells.h"

#include "platform/session.h"
#include "screens/accessrule.h"
#include "screens/finder.h"
#include "sheets/rating.h"

namespace qv {

namespace {

// Each row ties a column to its grid object, the line's field, the finder's key and a caption. A
// null caption means that the finder takes the grid header's caption instead.
const CodeColumnSpec specs[] = {
    {CodeColumn::Department, "colDept", "dep_code", "department", nullptr},
    {CodeColumn::Client, "colClient", "clt_code", "client", nullptr},
    {CodeColumn::Project, "colProject", "prj_code", "project", nullptr},
    {CodeColumn::Activity, "colActivity", "act_code", "activity", nullptr},
    {CodeColumn::SubActivity, "colSubActivity", "sub_act", "stages", nullptr},
    {CodeColumn::Charge, "colCharge", "tim_ccode", "charge", "Chargeable / Non-Chargeable"},
    {CodeColumn::Overtime, "colOvertime", "tim_ot", "uplifts", "Uplift Codes"},
};

QString q(const char* s) { return QString::fromLatin1(s); }

QVariantMap firstRow(Database& db, const QString& table, const QString& where, const QVariantList& params) {
    return firstCodeRow(db, table, where, params);
}

bool exists(Database& db, const QString& table, const QString& where, const QVariantList& params) {
    return !firstRow(db, table, where, params).isEmpty();
}

// The client is passed apart from the line because a client being typed is not on the line yet;
// the client check passes the typed code here.
LineContext ruleLine(const CodeLine& line, const QString& client) {
    return LineContext{line.emp, line.period, client, line.project, QStringLiteral("time_sec")};
}

CodeCheck refuse(CodeMessage m) {
    CodeCheck c;
    c.accepted = false;
    c.message = m;
    return c;
}

// What an accepted activity writes on the line before the line is rated from it.
void takeActivity(CodeCheck& c, const QVariantMap& act) {
    c.fills.insert(QStringLiteral("tim_actref"), act.value(QStringLiteral("act_ref")));
    c.fills.insert(QStringLiteral("tim_ccode"), act.value(QStringLiteral("act_charbl")));
    c.fills.insert(QStringLiteral("cst_uplift"), act.value(QStringLiteral("cst_uplift")));
    c.fills.insert(QStringLiteral("chg_uplift"), act.value(QStringLiteral("chg_uplift")));
    // Keeping the whole row has an effect later: applyCodeCheck rates the line only when this map
    // is not empty.
    c.activity = act;
}

// Finds the project in one of three ways, depending on the access rule and on whether the client
// column is shown, then fills in what hidden columns would have supplied. An empty result from
// whichever way was taken is the refusal.
CodeCheck checkProject(Session& s, const CodeLine& line, const QString& code) {
    Database& db = s.db();
    const bool rule = accessRuleInForce(s, QStringLiteral("time_sec"));
    const bool showClient = configFlag(s, QStringLiteral("show_clt"));
    // Under the rule the message also mentions missing access rights, since the query cannot tell
    // an unknown code from a closed one.
    const CodeMessage refusal = rule ? CodeMessage::M2 : CodeMessage::M1;
    QVariantMap project;
    if (rule) {
        QString where = QStringLiteral("t.prj_code = ? AND t.prj_active = 'A'");
        QVariantList params{code};
        // With the client column hidden, the line's client does not narrow the search, and the
        // matching project with the lowest record number is taken.
        if (showClient) {
            where += QStringLiteral(" AND t.clt_code = ?");
            params << line.client;
        }
        // the grants are read with each candidate's own client
        const Predicate open = projectOpenByRule(db, ruleLine(line, line.client), QStringLiteral("t"));
        // The parameters must follow the order of the question marks: those of the own condition
        // first, then those of the rule's.
        project = firstRow(db, QStringLiteral("project"), where + QStringLiteral(" AND ") + open.sql, params + open.params);
    } else if (showClient) {
        const qint64 n = db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE clt_code = ? AND prj_code = ?")
                                       .arg(db.qualified(QStringLiteral("project"))),
                                   {line.client, code})
                             .toLongLong();
        // Exactly one match is required here. With none or with two projects under the same client
        // and code, the map stays empty and the code is refused.
        if (n == 1) project = firstRow(db, QStringLiteral("project"), QStringLiteral("t.clt_code = ? AND t.prj_code = ?"),
                                       {line.client, code});
    } else {
        project = firstRow(db, QStringLiteral("project"), QStringLiteral("t.prj_code = ?"), {code});
    }
    if (project.isEmpty()) return refuse(refusal);

    CodeCheck c;
    const QString client = project.value(QStringLiteral("clt_code")).toString();
    // With no client column to type in, the line takes its client from the project found.
    if (!showClient) c.fills.insert(QStringLiteral("clt_code"), client);
    if (!configFlag(s, QStringLiteral("show_act"))) {
        // the project's first activity stands in for the hidden activity column
        const QVariantMap act = firstRow(db, QStringLiteral("activity"),
                                         QStringLiteral("t.clt_code = ? AND t.prj_code = ? AND t.act_global = 0"),
                                         {client, code});
        // A project without an activity of its own is still accepted; the line then gets no
        // activity fields and is not rated by this check.
        if (!act.isEmpty()) {
            c.fills.insert(QStringLiteral("act_code"), act.value(QStringLiteral("act_code")));
            takeActivity(c, act);
        }
    }
    return c;
}

CodeCheck checkActivity(Session& s, const CodeLine& line, const QString& code) {
    Database& db = s.db();
    QVariantMap act;
    // Under the rule only the project's own activities are searched, and global ones are not
    // tried. Without it, a global activity is the second choice, and both searches demand an
    // act_expcod of T or B.
    if (accessRuleInForce(s, QStringLiteral("time_sec"))) {
        const Predicate open = activityOpenByRule(db, ruleLine(line, line.client), QStringLiteral("t"));
        act = firstRow(db, QStringLiteral("activity"),
                       QStringLiteral("t.clt_code = ? AND t.prj_code = ? AND t.act_code = ? AND t.act_global = 0 AND ") +
                           open.sql,
                       QVariantList{line.client, line.project, code} + open.params);
    } else {
        // the project's own activity before a global one of the same code
        const QString kinds = QStringLiteral(" AND t.act_expcod IN ('T', 'B')");
        act = firstRow(db, QStringLiteral("activity"),
                       QStringLiteral("t.clt_code = ? AND t.prj_code = ? AND t.act_code = ? AND t.act_global = 0") + kinds,
                       {line.client, line.project, code});
        if (act.isEmpty())
            act = firstRow(db, QStringLiteral("activity"), QStringLiteral("t.act_code = ? AND t.act_global = 1") + kinds,
                           {code});
    }
    // Activities are refused with the same message whether or not the rule is in force.
    if (act.isEmpty()) return refuse(CodeMessage::M2);
    CodeCheck c;
    takeActivity(c, act);
    return c;
}

CodeCheck checkInTable(Session& s, const char* table, const char* field, const QString& code, CodeMessage refusal) {
    // The field name is set into the SQL text itself, so it must be a fixed name from the code;
    // the typed code travels as a bound parameter.
    if (exists(s.db(), q(table), QStringLiteral("t.%1 = ?").arg(q(field)), {code})) return {};
    return refuse(refusal);
}

// Capitalises a letter only at the start or directly after white space: "ACME TRADING" becomes
// "Acme Trading", but "O'BRIEN" becomes "O'brien". A leading digit uses up the start, so "3D"
// becomes "3d".
QString properCase(const QString& text) {
    QString out = text.trimmed().toLower();
    bool start = true;
    for (QChar& ch : out) {
        if (start && ch.isLetter()) ch = ch.toUpper();
        start = ch.isSpace();
    }
    return out;
}

} // namespace

// The condition must name the table's columns through the alias t, and its values belong in
// params. Ordering by record number makes the choice among several matches repeatable. An empty
// map is the sign for no match that the checks above rely on.
QVariantMap firstCodeRow(Database& db, const QString& table, const QString& where, const QVariantList& params) {
    const QVariant recno = db.scalar(
        QStringLiteral("SELECT t._recno FROM %1 t WHERE %2 ORDER BY t._recno LIMIT 1").arg(db.qualified(table), where),
        params);
    if (!recno.isValid() || recno.isNull()) return {};
    Alias a(db, table);
    // The row is read in a second step, so one that can no longer be reached by then also counts
    // as not found.
    return a.go(recno.toLongLong()) ? a.row() : QVariantMap{};
}

const CodeColumnSpec& codeColumnSpec(CodeColumn c) {
    for (const auto& s : specs)
        if (s.column == c) return s;
    // A column missing from the table gets the first entry, so a new column needs its own row
    // there.
    return specs[0];
}

std::optional<CodeColumn> codeColumnNamed(const QString& objectName) {
    for (const auto& s : specs)
        if (objectName == QLatin1String(s.object)) return s.column;
    // Grid objects that are not code columns have no value, which lets a caller tell them apart.
    return std::nullopt;
}

// This is a copy of the fields as they stand now. After a write to the line it must be taken
// afresh, as lookupCodeCell does before its check.
CodeLine CodeLine::fromAlias(const Alias& line) {
    CodeLine l;
    l.emp = line.text(QStringLiteral("emp_code"));
    l.period = line.value(QStringLiteral("tim_wedate")).toDate();
    l.client = line.text(QStringLiteral("clt_code"));
    l.project = line.text(QStringLiteral("prj_code"));
    l.locked = line.value(QStringLiteral("tim_locked")).toBool();
    return l;
}

QString codeMessageText(CodeMessage m) {
    switch (m) {
    case CodeMessage::M1: return QStringLiteral("Invalid code.  Please re-enter.");
    case CodeMessage::M2:
        return QStringLiteral("Invalid code. Either the code does not exist\nor you do not have access rights to it.");
    case CodeMessage::M3: return QStringLiteral("Invalid code - please re-enter");
    case CodeMessage::None: break;
    }
    return {};
}

QString codeMessageTitle(CodeMessage m) {
    // M3, the refusal of the sub-activity column, goes under the plain title; the others are
    // titled as errors.
    return m == CodeMessage::M3 ? QStringLiteral("Quorvella") : QStringLiteral("Quorvella Error");
}

bool codeCellLocked(Session& s, CodeColumn c, const CodeLine& line) {
    // All four conditions must hold: a locked line stays open to an administrator, and to everyone
    // while cfg_alloc is off. The sub-activity can be changed even on a locked line.
    return c != CodeColumn::SubActivity && line.locked && !s.Administrator && configFlag(s, QStringLiteral("cfg_alloc"));
}

bool codeCellReadOnly(Session& s, CodeColumn c, const CodeLine& line, bool gridReadOnly) {
    return gridReadOnly || codeCellLocked(s, c, line);
}

// Has three outcomes: refused with a message, accepted with fields to fill in, or skipped, which
// lets the user leave the cell but writes nothing. It reads the tables and changes neither the
// line nor the session.
CodeCheck checkCode(Session& s, CodeColumn c, const CodeLine& line, const QString& typed, bool gridReadOnly) {
    // Codes are compared trimmed and in upper case, so " ab1 " is tested as "AB1"; applyCodeCheck
    // stores the same form.
    const QString code = typed.trimmed().toUpper();
    CodeCheck skip;
    skip.skipped = true;
    // Clearing a cell is not an error, and a cell the user cannot edit must not hold him with a
    // message about its content.
    if (codeCellReadOnly(s, c, line, gridReadOnly) || code.isEmpty()) return skip;
    // a look-up on screen: the chosen code is tested when the cell is next left
    if (c != CodeColumn::SubActivity && s.pbOK_To_Search) return skip;

    switch (c) {
    case CodeColumn::Department: return checkInTable(s, "departmt", "dep_code", code, CodeMessage::M1);
    case CodeColumn::Client: {
        const bool rule = accessRuleInForce(s, QStringLiteral("time_sec"));
        QString where = QStringLiteral("t.clt_code = ? AND t.clt_in_use = 1");
        QVariantList params{code};
        if (rule) {
            // The rule is asked about the typed client, not the one still on the line.
            const Predicate open = clientOpenByRule(s.db(), ruleLine(line, code), QStringLiteral("t"));
            where += QStringLiteral(" AND ") + open.sql;
            params += open.params;
        }
        if (exists(s.db(), QStringLiteral("client"), where, params)) return {};
        return refuse(rule ? CodeMessage::M2 : CodeMessage::M1);
    }
    case CodeColumn::Project: return checkProject(s, line, code);
    case CodeColumn::Activity: return checkActivity(s, line, code);
    case CodeColumn::SubActivity: return checkInTable(s, "stages", "act_code", code, CodeMessage::M3);
    case CodeColumn::Charge: return checkInTable(s, "charge", "code", code, CodeMessage::M1);
    case CodeColumn::Overtime: return checkInTable(s, "uplifts", "up_lett", code, CodeMessage::M1);
    }
    return skip;
}

// The line must stand on the row that was checked, because the fills were worked out from that
// row's client and project.
void applyCodeCheck(Session& s, Alias& line, CodeColumn c, const QString& code, const CodeCheck& check) {
    if (!check.accepted || check.skipped) return;
    WriteTransaction tx(s.db());
    // The fills and the code go out in one replace, so the line never holds a new code with the
    // old code's dependent fields.
    QVariantMap values = check.fills;
    values.insert(q(codeColumnSpec(c).field), code.trimmed().toUpper());
    line.replace(values);
    // Rating comes after the replace because it works on the line, which must hold the new values
    // by then. Checks that brought no activity count as rated, so nothing is reported for them.
    const bool rated = check.activity.isEmpty() || activity_rates(line, RatingActivity::fromRow(check.activity));
    tx.commit();
    // Reported after the commit: an unrated line keeps its code, and the report does not hold the
    // transaction open.
    if (!rated)
        reportUnratedLine(s, line.text(QStringLiteral("clt_code")), line.text(QStringLiteral("prj_code")),
                          line.text(QStringLiteral("act_code")));
}

// False tells the caller that the code was refused and the message shown, with nothing written. A
// skipped check returns true, also without writing.
bool leaveCodeCell(Session& s, Alias& line, CodeColumn c, const QString& code, bool gridReadOnly) {
    const CodeCheck check = checkCode(s, c, CodeLine::fromAlias(line), code, gridReadOnly);
    if (!check.accepted) {
        s.ui().messageBox(codeMessageText(check.message), Buttons::Ok, Icon::Information, Button::Ok,
                          codeMessageTitle(check.message));
        return false;
    }
    // Skipped checks arrive here too, and applyCodeCheck drops them itself.
    applyCodeCheck(s, line, c, code, check);
    return true;
}

bool lookupCodeCell(Session& s, Alias& line, CodeColumn c, const QString& value, const QString& headerCaption,
                    bool gridReadOnly) {
    const CodeLine l = CodeLine::fromAlias(line);
    // False means only that the cell is read-only and no look-up ran. Once the finder has run the
    // result is true, even if the choice is then refused.
    if (codeCellReadOnly(s, c, l, gridReadOnly)) return false;
    const CodeColumnSpec& spec = codeColumnSpec(c);
    FinderRequest r;
    r.value = value.trimmed();
    r.key = q(spec.finderKey);
    r.caption = spec.fixedCaption ? q(spec.fixedCaption) : headerCaption;
    r.line = LineContext{l.emp, l.period, l.client, l.project, QStringLiteral("time_sec")};
    // The choice is on the line when this returns, so the code and the snapshot below are read
    // from the line again and not from the values taken before.
    runCodeLookup(s, line, c, q(spec.field), r);
    // The choice is checked, filled and rated as a typed code is, however the cell is
    // left afterwards; a refused one waits in the cell for the check as it is left.
    const QString code = line.text(q(spec.field));
    const CodeCheck check = checkCode(s, c, CodeLine::fromAlias(line), code, gridReadOnly);
    // A look-up that emptied the cell ends here as skipped, and so does not rate the line.
    if (check.accepted && !check.skipped) applyCodeCheck(s, line, c, code, check);
    return true;
}

void runCodeLookup(Session& s, Alias& line, CodeColumn c, const QString& field, const FinderRequest& r) {
    // The flag must be down again before lookupCodeCell checks the choice; left up, it would make
    // checkCode skip every column but the sub-activity.
    s.pbOK_To_Search = true;
    try {
        const FinderResult got = finder(s, r);
        // an empty list, or a search past the last code, empties the cell
        QVariantMap values{{field, got.found ? got.code.trimmed() : QString()}};
        // An activity is also tied to the line by its reference, read from the current row of the
        // alias tmp_act after the finder returns. With nothing found the reference is set to 0, so
        // none is left over from the previous activity.
        if (c == CodeColumn::Activity)
            values.insert(QStringLiteral("tim_actref"),
                          got.found ? s.alias(QStringLiteral("tmp_act")).value(QStringLiteral("act_ref")) : QVariant(0));
        line.replace(values);
    } catch (...) {
        // A failure in the finder or in the write must lower the flag as well, or later codes in
        // this session would go unchecked; the exception then travels on.
        s.pbOK_To_Search = false;
        throw;
    }
    s.pbOK_To_Search = false;
}

// Gives the header and the description, such as "Client : Acme Trading" for the header "Client"
// and the name "ACME TRADING". An unknown code yields the bare name of the code type, and an empty
// cell yields no tip. The searches here apply no access rule and no active or in-use condition, so
// a code that checkCode refuses can still be described.
std::optional<QString> codeToolTip(Session& s, CodeColumn c, const CodeLine& line, const QString& typed,
                                   const QString& headerCaption) {
    const QString code = typed.trimmed().toUpper();
    if (code.isEmpty()) return std::nullopt;
    Database& db = s.db();
    QVariantMap row;
    QString desc, notFound;
    switch (c) {
    case CodeColumn::Department:
        row = firstRow(db, QStringLiteral("departmt"), QStringLiteral("t.dep_code = ?"), {code});
        desc = QStringLiteral("dep_title");
        notFound = QStringLiteral("Department Code");
        break;
    case CodeColumn::Client:
        row = firstRow(db, QStringLiteral("client"), QStringLiteral("t.clt_code = ?"), {code});
        desc = QStringLiteral("clt_name");
        notFound = QStringLiteral("Client Code");
        break;
    case CodeColumn::Project:
        // Project codes are looked up within the line's client, so the same code under another
        // client does not supply the text.
        row = firstRow(db, QStringLiteral("project"), QStringLiteral("t.clt_code = ? AND t.prj_code = ?"),
                       {line.client, code});
        desc = QStringLiteral("prj_desc");
        notFound = QStringLiteral("Project Code");
        break;
    case CodeColumn::Activity:
        row = firstRow(db, QStringLiteral("activity"),
                       QStringLiteral("t.clt_code = ? AND t.prj_code = ? AND t.act_code = ? AND t.act_global = 0"),
                       {line.client, line.project, code});
        // The project's own activity comes before a global one, in the same order as in the check
        // without the rule.
        if (row.isEmpty())
            row = firstRow(db, QStringLiteral("activity"), QStringLiteral("t.act_code = ? AND t.act_global = 1"), {code});
        desc = QStringLiteral("act_desc");
        notFound = QStringLiteral("Activity Code");
        break;
    // Sub-activity, charge and overtime cells have no tip.
    default: return std::nullopt;
    }
    if (row.isEmpty()) return notFound;
    return headerCaption + QStringLiteral(" : ") + properCase(row.value(desc).toString());
}

} // namespace qv
