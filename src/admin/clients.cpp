#include "admin/clients.h"

namespace qv {

void ClientRules::accepting(Alias& a) { a.replace(QStringLiteral("clt_in_use"), true); }

QStringList ClientRules::confirmLines(const Alias& a) const {
    return {QStringLiteral("Client code     : ") + a.text(QStringLiteral("clt_code"))};
}

QList<InUseTest> ClientRules::inUseTests(const Alias& a) const {
    // Exact and case-sensitive, as the code is stored.
    return sheetUses(kind(), Predicate::equals(QStringLiteral("clt_code"), a.text(QStringLiteral("clt_code"))));
}

QList<CascadeStep> ClientRules::cascade(const Alias& a) const {
    const QString code = a.text(QStringLiteral("clt_code")).trimmed();
    if (code.isEmpty()) return {};
    const Predicate p{QStringLiteral("trim(\"clt_code\") = ?"), {code}};
    return {{QStringLiteral("project"), p}, {QStringLiteral("activity"), p}, {QStringLiteral("actstaff"), p}};
}

} // namespace qv
