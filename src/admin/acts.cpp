#include "admin/acts.h"

#include "data/actref.h"
#include "platform/session.h"

namespace qv {

namespace {

const QString Client = QStringLiteral("clt_code");
const QString Project = QStringLiteral("prj_code");
const QString Code = QStringLiteral("act_code");

Alias* projectRow(Session& s) {
    if (!s.hasAlias(QStringLiteral("project"))) return nullptr;
    Alias& p = s.alias(QStringLiteral("project"));
    return p.eof() ? nullptr : &p;
}

// A sheet line's code, trimmed and upper-cased, equal to the activity's.
Predicate sameCode(const QString& field, const Alias& a) {
    return {QStringLiteral("upper(trim(%1)) = ?").arg(quoteIdent(field)), {a.text(field).trimmed().toUpper()}};
}

} // namespace

Predicate ActRules::uniqueScope(const Alias&) const {
    if (global_) return Predicate{QStringLiteral("\"act_global\" <> 0"), {}};
    const Alias* p = projectRow(s_);
    return Predicate::equals(Client, p ? p->text(Client) : QString()) &&
           Predicate::equals(Project, p ? p->text(Project) : QString()) &&
           Predicate{QStringLiteral("\"act_global\" = 0"), {}};
}

QVariantMap ActRules::defaults() const {
    QVariantMap v{{QStringLiteral("act_expcod"), QStringLiteral("B")},
                  {QStringLiteral("act_rated"), QStringLiteral("R")},
                  {QStringLiteral("act_charbl"), QStringLiteral("C")},
                  {QStringLiteral("act_global"), global_}};
    if (!global_) {
        if (const Alias* p = projectRow(s_)) {
            v.insert(Client, p->text(Client));
            v.insert(Project, p->text(Project));
            v.insert(QStringLiteral("act_ctype"), p->value(QStringLiteral("prj_ctype")));
            v.insert(QStringLiteral("act_allday"), p->value(QStringLiteral("prj_allday")));
            v.insert(QStringLiteral("act_hlfday"), p->value(QStringLiteral("prj_hlfday")));
        }
    }
    return v;
}

void ActRules::accepting(Alias& a) { a.replace(QStringLiteral("act_ref"), nextActRef(s_)); }

QStringList ActRules::confirmLines(const Alias& a) const {
    return {QStringLiteral("Client code     : ") + a.text(Client), QStringLiteral("Project code   : ") + a.text(Project),
            QStringLiteral("Activity code : ") + a.text(Code)};
}

QList<InUseTest> ActRules::inUseTests(const Alias& a) const {
    if (a.text(Code).trimmed().isEmpty()) return {};
    Predicate p = sameCode(Client, a) && sameCode(Project, a) && sameCode(Code, a);
    // A line of any project that books a global activity carries its reference.
    if (a.value(QStringLiteral("act_global")).toBool() && a.value(QStringLiteral("act_ref")).toLongLong() > 0)
        p = Predicate{QStringLiteral("(%1) OR \"tim_actref\" = ?").arg(p.sql),
                      p.params + QVariantList{a.value(QStringLiteral("act_ref"))}};
    return sheetUses(kind(), p);
}

QList<CascadeStep> ActRules::cascade(const Alias& a) const {
    if (a.text(Code).trimmed().isEmpty()) return {};
    return {{QStringLiteral("actstaff"), Predicate::equals(Client, a.text(Client)) &&
                                             Predicate::equals(Project, a.text(Project)) &&
                                             Predicate::equals(Code, a.text(Code))}};
}

QStringList validWithEntries() {
    return {QStringLiteral("Timesheet"), QStringLiteral("Expense Sheet"), QStringLiteral("Both")};
}

int validWithIndex(const QString& code) {
    const QStringList e = validWithEntries();
    for (int i = 0; i < e.size(); ++i)
        if (!code.isEmpty() && e.at(i).at(0) == code.at(0)) return i;
    return -1;
}

void chooseChargeUnit(Session& s, Alias& activity, const QString& unit) {
    const Alias* p = projectRow(s);
    activity.replace({{QStringLiteral("act_ctype"), unit},
                      {QStringLiteral("act_allday"), p ? p->value(QStringLiteral("prj_allday")) : QVariant(0.0)},
                      {QStringLiteral("act_hlfday"), p ? p->value(QStringLiteral("prj_hlfday")) : QVariant(0.0)}});
}

} // namespace qv
