#pragma once
// The client screen clients (created as clt_list) over the alias client: its
// code rules (the client is in use once its code is accepted; deletion refused by
// a sheet line with the exact code, cascading to the client's projects,
// activities and allocations) and the screen.
#include "screens/codeentry.h"
#include "screens/harnwick.h"

#include <QLineEdit>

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

class ClientScreen : public Clients {
    Q_OBJECT
public:
    ClientScreen(Session& s, QWidget* parent = nullptr);
    static constexpr const char* HelpTopic = "Client Details";

    // The drill-down: the project screen over the current client's projects.
    void openProjects();

protected:
    void activated() override;
    QWidget* firstDataBox() const override { return txtName_; }

private:
    ClientRules rules_;
    QLineEdit* txtName_ = nullptr;
};

} // namespace qv
