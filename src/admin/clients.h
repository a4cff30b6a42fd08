#pragma once
// The client screen clients (created as clt_list) over the alias client: its
// code rules (the client is in use once its code is accepted; deletion refused by
// a sheet line with the exact code, cascading to the client's projects,
// activities and allocations) and the screen.
#include "screens/codeentry.h"

namespace qv {

class ClientRules : public CodeRules {
public:
    QString kind() const override { return QStringLiteral("client"); }
    QString codeField() const override { return QStringLiteral("clt_code"); }
    // Unique over the whole table, placeholder rows included.
    Predicate uniqueScope(const Alias&) const override { return {}; }
    void accepting(Alias& a) override;
    QStringList confirmLines(const Alias& a) const override;
    QList<InUseTest> inUseTests(const Alias& a) const override;
    QList<CascadeStep> cascade(const Alias& a) const override;
};

} // namespace qv
