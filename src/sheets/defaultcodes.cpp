/*
 * Checks a typed default code against its table and keeps the staff row in step with the answer.
 * checkDefaultCode only decides, returning a verdict and any fields that go with the code;
 * leaveDefaultCode acts on it with the message and the writes. lookupDefaultCode is the other way
 * in: it raises pbOK_To_Search while the finder is open, which makes checkDefaultCode accept codes
 * untested in the meantime.
 */
#include "sheets/defaultcodes.h"

#include "platform/session.h"
#include "screens/finder.h"

namespace qv {

namespace {

// table and where become part of the statement's text, while params fill its question marks in
// order.
bool exists(Session& s, const QString& table, const QString& where, const QVariantList& params) {
    return s.db()
        .scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2 LIMIT 1").arg(s.db().qualified(table), where), params)
        .isValid();
}

// Invalid when neither search finds a row. The global search ignores client and project, and where
// several rows match, the lowest _recno wins.
QVariant actRef(Session& s, const QString& client, const QString& project, const QString& code) {
    // the project's own activity first, then the global one
    const QString t = s.db().qualified(QStringLiteral("activity"));
    QVariant ref = s.db().scalar(
        QStringLiteral("SELECT act_ref FROM %1 WHERE clt_code = ? AND prj_code = ? AND act_code = ? AND act_global = 0 "
                       "ORDER BY _recno LIMIT 1").arg(t),
        {client, project, code});
    if (!ref.isValid())
        ref = s.db().scalar(
            QStringLiteral("SELECT act_ref FROM %1 WHERE act_code = ? AND act_global <> 0 ORDER BY _recno LIMIT 1").arg(t),
            {code});
    return ref;
}

} // namespace

DefaultCodeCheck checkDefaultCode(Session& s, DefaultCode c, const QString& client, const QString& project,
                                  const QString& typed, SearchSkips skips) {
    DefaultCodeCheck r;
    const QString code = typed.trimmed();
    const QString clt = client.trimmed(), prj = project.trimmed();
    // Tested before the look-up skip, so emptying the activity resets emp_actref even while a
    // look-up is open.
    if (code.isEmpty()) {
        // an emptied activity takes its reference with it
        if (c == DefaultCode::Activity) r.fills.insert(QStringLiteral("emp_actref"), 0);
        return r;
    }
    // With AllButDepartment a department code is still tested during a look-up; the other codes
    // pass with skipped set.
    if (s.pbOK_To_Search && (skips == SearchSkips::All || c != DefaultCode::Department)) {
        r.skipped = true;
        return r;
    }
    switch (c) {
    case DefaultCode::Department:
        r.accepted = exists(s, QStringLiteral("departmt"), QStringLiteral("dep_code = ?"), {code});
        r.clear = !r.accepted;
        break;
    case DefaultCode::Client:
        r.accepted = exists(s, QStringLiteral("client"), QStringLiteral("clt_code = ? AND clt_in_use <> 0"), {code});
        break;
    case DefaultCode::Project:
        r.accepted = exists(s, QStringLiteral("project"), QStringLiteral("clt_code = ? AND prj_code = ?"), {clt, code});
        break;
    case DefaultCode::Activity: {
        const QVariant ref = actRef(s, clt, prj, code);
        r.accepted = ref.isValid();
        // A matching row may hold a null act_ref: the code is still accepted and 0 is stored.
        if (r.accepted) r.fills.insert(QStringLiteral("emp_actref"), ref.isNull() ? QVariant(0) : ref);
        break;
    }
    case DefaultCode::SubActivity:
        // Matches on the code alone, whatever client, project or activity the staff row has.
        r.accepted = exists(s, QStringLiteral("stages"), QStringLiteral("act_code = ?"), {code});
        break;
    }
    return r;
}

void reportInvalidDefaultCode(Session& s) {
    s.ui().messageBox(QStringLiteral("Invalid code - Please reenter"), Buttons::Ok, Icon::Exclamation, Button::Ok,
                      QStringLiteral("Harnwick Error Message"));
}

namespace {

// These three arrays are indexed by int(DefaultCode) and must keep the enum's order: Activity is
// 3, giving emp_act, activity and "Activity Codes".
const char* const Fields[] = {"dep_code", "emp_client", "emp_proj", "emp_act", "sub_act"};
const char* const Keys[] = {"department", "client", "project", "activity", "stages"};
const char* const Captions[] = {"Department Codes", "Client Codes", "Project Codes", "Activity Codes",
                                "Sub-Activity Codes"};

// pbOK_To_Search is true while a look-up is open, whatever ends it.
struct SearchFlag {
    explicit SearchFlag(Session& s) : s_(s) { s_.pbOK_To_Search = true; }
    ~SearchFlag() { s_.pbOK_To_Search = false; }
    Session& s_;
};

} // namespace

QString defaultCodeField(DefaultCode c) { return QString::fromLatin1(Fields[int(c)]); }

// Client and project come from the staff row, not from the boxes, so they must be stored before a
// project or activity is checked against them. An accepted code is not written here, only the
// fields that go with it.
bool leaveDefaultCode(Session& s, Alias& staff, DefaultCode c, const QString& code, SearchSkips skips, bool* clear) {
    const DefaultCodeCheck r = checkDefaultCode(s, c, staff.text(QStringLiteral("emp_client")),
                                                staff.text(QStringLiteral("emp_proj")), code, skips);
    if (clear) *clear = r.clear;
    if (!r.accepted) {
        reportInvalidDefaultCode(s);
        if (r.clear) staff.replace(defaultCodeField(c), QString());
        return false;
    }
    if (!r.fills.isEmpty()) staff.replace(r.fills);
    return true;
}

void lookupDefaultCode(Session& s, Alias& staff, DefaultCode c, QWidget* parent) {
    FinderRequest req;
    req.value = staff.text(defaultCodeField(c)).trimmed();
    req.key = QLatin1String(Keys[int(c)]);
    req.caption = QLatin1String(Captions[int(c)]);
    req.source = QStringLiteral("employee");
    req.cltField = QStringLiteral("emp_client");
    req.prjField = QStringLiteral("emp_proj");
    if (c == DefaultCode::Department) req.line = LineContext{};
    FinderResult r;
    {
        // The inner block ends the flag before the row is written, so checks are back in force by
        // then.
        SearchFlag flag(s);
        r = finder(s, req, parent);
    }
    if (!r.found) return;
    QVariantMap values{{defaultCodeField(c), r.code.trimmed()}};
    // Takes act_ref from the current row of tmp_act, so nothing may move that alias between the
    // finder's return and this read.
    if (c == DefaultCode::Activity)
        values.insert(QStringLiteral("emp_actref"), s.alias(QStringLiteral("tmp_act")).value(QStringLiteral("act_ref")));
    staff.replace(values);
}

} // namespace qv
