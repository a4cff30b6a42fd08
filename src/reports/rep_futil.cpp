/*
 * Adapts the inherited report-definition screen to edit the report catalogue and runs it modally.
 * The constructor relabels and hides inherited parts, swaps the type box for one bound to ref, and
 * replaces the column sorting. It stops before the bound parts when the reports alias is not open.
 */
#include "reports/rep_futil.h"

#include "platform/desktop/helpviewer.h"
#include "platform/session.h"
#include "platform/ui/bound.h"
#include "platform/ui/grid.h"
#include "platform/ui/menu.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace qv {

QStringList ReportCodeRules::confirmLines(const Alias& a) const {
    return {QStringLiteral("Report     : ") + a.text(QStringLiteral("rep_file"))};
}

ReportsScrn::ReportsScrn(Session& s, QWidget* parent) : ReportDefs(s, QStringLiteral("rep_file"), parent) {
    setObjectName(QStringLiteral("Reportsscrn"));
    setSummaryHeaders(QStringLiteral("Code"), QStringLiteral("Name"));
    codeLabel()->setText(QStringLiteral("Code"));
    if (codeBox()) codeBox()->setMaxLength(8);
    nextButton()->hide();   // no drill-down
    okButton()->setText(withAccess(QStringLiteral("Exit"), QLatin1Char('x')));
    QPushButton* help = button(QStringLiteral("cmdHelp"), QStringLiteral("&Help"), this);
    help->setAutoDefault(false);
    // The lambda runs after the constructor has returned, so it captures the session by reference
    // and the topic comes from a static constant.
    onSignal(help, &QPushButton::clicked, s.errors(), [&s](bool) { openHelp(s, QString::fromLatin1(HelpTopic)); },
             objectName());
    insertButton(help, okButton());
    setHelpTopic(this, QString::fromLatin1(HelpTopic));
    useCodeEntry(rules_);
    txtName_ = findChild<QLineEdit*>(QStringLiteral("Text2"));
    if (inUse()) inUse()->setText(QStringLiteral("User Defined"));
    if (!s.hasAlias(QStringLiteral("reports"))) return;
    Alias& reports = s.alias(QStringLiteral("reports"));

    // The inherited type box shows the reference; the budget box stays unbound.
    if (auto* rows = qobject_cast<QFormLayout*>(txtCltType_->parentWidget()->layout())) {
        // labelForField finds the label through the old box, so it must be asked before the box
        // leaves the form layout.
        QWidget* label = rows->labelForField(txtCltType_);
        QLineEdit* ref = bindings().textBox(QStringLiteral("txtCltType"), reports, QStringLiteral("ref"));
        ref->setParent(txtCltType_->parentWidget());
        // replaceWidget hands back the old layout item, which the caller owns, and leaves the
        // replaced widget alive; hence two deletes before the member is pointed at the new box.
        delete rows->replaceWidget(txtCltType_, ref);
        delete txtCltType_;
        txtCltType_ = ref;
        if (auto* l = qobject_cast<QLabel*>(label)) l->setText(QStringLiteral("Ref"));
    }

    // The catalogue has one tag, by title: "Code" orders by layout name, "Name" by that tag.
    if (Grid* g = summaryGrid()) {
        // Without this the inherited click handler would also run and set its own order. Naming
        // this as receiver leaves the header's other connections in place.
        disconnect(g->horizontalHeader(), &QHeaderView::sectionClicked, this, nullptr);
        connect(g->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
            runGuarded(s_.errors(), [&] {
                Alias& a = s_.alias(QStringLiteral("reports"));
                if (section == 0) a.setOrderFields({QStringLiteral("rep_file")});
                else a.setOrder(1);
                // A new order leaves the alias on its old row, so the list restarts from the first
                // row in that order.
                a.goTop();
                redraw();
            }, objectName());
        });
    }
}

QWidget* ReportsScrn::firstDataBox() const { return txtName_; }

void rep_futil(Session& s, QWidget* parent) {
    ReportsScrn screen(s, parent);
    s.ui().execDialog(screen);
}

} // namespace qv
