#include "screens/accessrule.h"

#include "platform/session.h"

namespace qv {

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

Predicate grantInForce(const QString& emp, const QDate& period, const QString& g) {
    const QString d = period.isValid() ? period.toString(Qt::ISODate) : QString(QLatin1String(""));
    Predicate p;
    p.sql = QStringLiteral("%1.emp_code = ? AND (%1.from_date = '' OR (? >= date(%1.from_date, '-7 days') AND "
                           "(%1.to_date = '' OR ? <= date(%1.to_date, '+7 days'))))")
                .arg(g);
    p.params = {emp.trimmed(), d, d};
    return p;
}

QStringList activityKinds(const QString& source) {
    const QString src = source.toLower();
    if (src == QLatin1String("time_sec")) return {QStringLiteral("T"), QStringLiteral("B")};
    if (src == QLatin1String("expn_sec")) return {QStringLiteral("E"), QStringLiteral("B")};
    return {QStringLiteral("T"), QStringLiteral("E"), QStringLiteral("B"), QString(QLatin1String(""))};
}

} // namespace qv
