/*
 * Runs the client screen: the rules object answers the code entry's questions about adding and
 * deleting, and the constructor builds the detail boxes bound to the alias client. The rules are
 * registered before any bound row is added, and without the alias the constructor stops there. The
 * project button filters the shared alias project to the current client, opens the project screen
 * as a dialog and redraws when it closes.
 */
#include "admin/clients.h"

#include "admin/admscreens.h"
#include "platform/session.h"
#include "platform/ui/bound.h"
#include "platform/ui/menu.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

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
    // With an empty code the condition would match the rows without a client in project, activity
    // and actstaff, and the deletion would take them too, so no step is given.
    if (code.isEmpty()) return {};
    // Both sides are trimmed, so rows whose stored code has padding blanks go with their client as
    // well.
    const Predicate p{QStringLiteral("trim(\"clt_code\") = ?"), {code}};
    return {{QStringLiteral("project"), p}, {QStringLiteral("activity"), p}, {QStringLiteral("actstaff"), p}};
}

ClientScreen::ClientScreen(Session& s, QWidget* parent) : Clients(s, parent) {
    setTable(QStringLiteral("client"));
    setSummaryHeaders(QStringLiteral("Code"), QStringLiteral("Name"));
    bindCodeBox(QStringLiteral("client"), QStringLiteral("clt_code"));
    nextButton()->setText(s.vocProject);
    okButton()->setText(withAccess(QStringLiteral("Exit"), QLatin1Char('x')));
    insertButton(helpButton(s, [] { return QString::fromLatin1(HelpTopic); }, this), okButton());
    onSignal(nextButton(), &QPushButton::clicked, s.errors(), [this](bool) { openProjects(); }, objectName());
    useCodeEntry(rules_);
    if (!s.hasAlias(QStringLiteral("client"))) return;
    Alias& client = s.alias(QStringLiteral("client"));

    // The class's Type and Budget boxes come last, bound to the client's fields.
    if (auto* rows = qobject_cast<QFormLayout*>(txtCltType_->parentWidget()->layout())) {
        // removeRow also deletes the widgets, so both members must not be used until new boxes are
        // assigned at the end of the constructor.
        rows->removeRow(txtCltType_);
        rows->removeRow(txtBudget_);
    }
    const struct {
        const char* caption;
        const char* field;
    } boxes[] = {{"Name", "clt_name"},   {"Address", "clt_adl1"}, {"", "clt_adl2"},    {"", "clt_town"},
                 {"", "clt_cnty"},       {"", "clt_contry"},      {"", "clt_pcod"},    {"Contact", "clt_contac"},
                 {"Tel", "clt_telp"},    {"Telex", "clt_telx"},   {"Fax", "clt_fax"}};
    // The eleven boxes are named Text2 to Text12; an empty caption continues the address above it.
    int n = 2;
    for (const auto& b : boxes) {
        QLineEdit* box = bindings().textBox(QStringLiteral("Text%1").arg(n++), client, QString::fromLatin1(b.field));
        addDetailsRow(QString::fromLatin1(b.caption), box);
        // The first box, the name, is kept for firstDataBox.
        if (!txtName_) txtName_ = box;
    }
    addDetailsRow({}, bindings().checkBox(QStringLiteral("chkInUse"), QStringLiteral("In Use"), client,
                                          QStringLiteral("clt_in_use")));
    txtCltType_ = bindings().textBox(QStringLiteral("txtCltType"), client, QStringLiteral("clt_type"));
    addDetailsRow(QStringLiteral("Type"), txtCltType_);
    txtBudget_ = bindings().textBox(QStringLiteral("txtBudget"), client, QStringLiteral("clt_budg"));
    addDetailsRow(QStringLiteral("Budget"), txtBudget_);
}

void ClientScreen::activated() { setTable(QStringLiteral("client")); }

void ClientScreen::openProjects() {
    Alias& client = s_.alias(QStringLiteral("client"));
    // No client row, or one without a positive record number, leaves nothing to drill into.
    if (client.eof() || client.recno() <= 0) return;
    Alias& project = s_.alias(QStringLiteral("project"));
    // The filter and the first row are set before the screen is made, so it opens on this client's
    // projects.
    project.setFilter(Predicate::equals(QStringLiteral("clt_code"), client.text(QStringLiteral("clt_code"))));
    project.goTop();
    auto screen = createAdminScreen(s_, QStringLiteral("projscrn"), this);
    screen->setCaption(s_.vocProject + QStringLiteral(" for ") + s_.vocClient + QLatin1Char(' ') +
                       client.text(QStringLiteral("clt_name")).trimmed());
    screen->setSummarySource(project, QStringLiteral("prj_code"), QStringLiteral("prj_desc"));
    s_.ui().execDialog(*screen);
    redraw();
}

} // namespace qv
