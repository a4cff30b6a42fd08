/*
 * Builds the SQL conditions of the access rule as predicates: text with placeholders, plus the
 * values to bind in the same order. grantInForce tests a single self_add row, and the client,
 * project and activity conditions wrap its text in EXISTS subqueries, binding its values once for
 * each place the text appears. Table aliases go straight into the text, so a caller must pass
 * plain SQL names that do not clash with those of the subqueries.
 */
#include "screens/accessrule.h"

#include "platform/session.h"

namespace qv {

// A configuration that lacks the field also reads as off.
bool configFlag(Session& s, const QString& field) {
    if (!s.hasAlias(QStringLiteral("config"))) return false;
    Alias& cfg = s.alias(QStringLiteral("config"));
    if (!cfg.def().field(field)) return false;
    return cfg.value(field).toBool();
}

bool accessRuleInForce(Session& s, const QString& source) {
    const QString src = source.toLower();
    return configFlag(s, QStringLiteral("cfg_alloc")) && !s.Administrator &&
           (src == QLatin1String("time_sec") || src == QLatin1String("expn_sec"));
}

// The dates compare as ISO text, whose order is calendar order. A grant from the 10th to the 20th
// covers period dates from the 3rd to the 27th.
Predicate grantInForce(const QString& emp, const QDate& period, const QString& g) {
    const QString d = period.isValid() ? period.toString(Qt::ISODate) : QString(QLatin1String(""));
    Predicate p;
    p.sql = QStringLiteral("%1.emp_code = ? AND (%1.from_date = '' OR (? >= date(%1.from_date, '-7 days') AND "
                           "(%1.to_date = '' OR ? <= date(%1.to_date, '+7 days'))))")
                .arg(g);
    p.params = {emp.trimmed(), d, d};
    return p;
}

// Only clt_code ties the grant to the client, so a grant for one activity opens its client too;
// projectOpenByRule then decides which projects open.
Predicate clientOpenByRule(Database& db, const LineContext& line, const QString& c) {
    const Predicate g = grantInForce(line.emp, line.period);
    Predicate p;
    p.sql = QStringLiteral("(EXISTS (SELECT 1 FROM %1 p WHERE p.clt_code = %3.clt_code AND p.auto_add = 1) OR "
                           "EXISTS (SELECT 1 FROM %2 g WHERE g.clt_code = %3.clt_code AND %4))")
                .arg(db.qualified(QStringLiteral("project")), db.qualified(QStringLiteral("self_add")), c, g.sql);
    p.params = g.params;
    return p;
}

Predicate projectOpenByRule(Database& db, const LineContext& line, const QString& p) {
    const Predicate g = grantInForce(line.emp, line.period);
    Predicate r;
    r.sql = QStringLiteral("(%2.auto_add = 1 OR EXISTS (SELECT 1 FROM %1 g WHERE g.clt_code = %2.clt_code AND "
                           "g.prj_code = %2.prj_code AND %3) OR EXISTS (SELECT 1 FROM %1 g WHERE g.clt_code = "
                           "%2.clt_code AND g.prj_code = '' AND %3))")
                .arg(db.qualified(QStringLiteral("self_add")), p, g.sql);
    // The grant text appears twice above, so its three values are bound twice, six in all.
    r.params = g.params + g.params;
    return r;
}

Predicate activityOpenByRule(Database& db, const LineContext& line, const QString& a) {
    const Predicate g = grantInForce(line.emp, line.period);
    const QString grants = db.qualified(QStringLiteral("self_add"));
    Predicate r;
    r.sql = QStringLiteral("(EXISTS (SELECT 1 FROM %1 p WHERE p.clt_code = %3.clt_code AND p.prj_code = %3.prj_code "
                           "AND p.auto_add = 1) OR EXISTS (SELECT 1 FROM %2 g WHERE g.clt_code = %3.clt_code AND "
                           "g.prj_code = '' AND g.act_code = '' AND %4) OR EXISTS (SELECT 1 FROM %2 g WHERE g.clt_code = "
                           "%3.clt_code AND g.prj_code = %3.prj_code AND g.act_code = '' AND %4) OR EXISTS (SELECT 1 "
                           "FROM %2 g WHERE g.clt_code = %3.clt_code AND g.prj_code = %3.prj_code AND g.act_code = "
                           "%3.act_code AND %4))")
                .arg(db.qualified(QStringLiteral("project")), grants, a, g.sql);
    // One set of values for each %4 in the text, nine in all; the two must change together.
    for (int i = 0; i < 3; ++i) r.params += g.params;
    return r;
}

QStringList activityKinds(const QString& source) {
    const QString src = source.toLower();
    if (src == QLatin1String("time_sec")) return {QStringLiteral("T"), QStringLiteral("B")};
    if (src == QLatin1String("expn_sec")) return {QStringLiteral("E"), QStringLiteral("B")};
    return {QStringLiteral("T"), QStringLiteral("E"), QStringLiteral("B"), QString(QLatin1String(""))};
}

} // namespace qv
