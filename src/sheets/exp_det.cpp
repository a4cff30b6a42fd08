/*
 * Builds a modal form of seven text boxes in three groups, bound to fields of one alias row. The
 * constructor lays the boxes out from a table and wires OK and F1; event() reloads the row when
 * the window becomes active again; exp_det() creates the dialog on the stack, connects its help
 * and runs it. The alias is kept by reference, so it must outlive the dialog.
 */
#include "sheets/exp_det.h"

#include "platform/desktop/helpviewer.h"
#include "platform/session.h"
#include "platform/store/alias.h"
#include "platform/ui/bound.h"

#include <QEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace qv {

Exp_Dets::Exp_Dets(Session& s, Alias& line, QWidget* parent)
    : Dialog(parent), line_(line), bindings_(new Bindings(s, this)) {
    setObjectName(QStringLiteral("Exp_Dets"));
    setWindowTitle(QStringLiteral("Expense Details"));
    const struct {
        const char* caption;
        struct Box {
            const char* name;
            const char* caption;
            const char* field;
        } boxes[3];
        // How many of the three places are filled. The loop stops here because an unused place
        // holds null pointers.
        int n;
    } groups[] = {
        {" Purchase Order", {{"txtPoNumber", "Number", "exp_ponum"}, {"txtPoDate", "Date", "exp_podat"}}, 2},
        {" Invoice",
         {{"txtInvNumber", "Number", "exp_invoic"}, {"txtInvDate", "Date", "exp_invdat"}, {"txtInvAmount", "Amount", "exp_invamt"}},
         3},
        {" Client Invoice", {{"txtCltInvNumber", "Number", "exp_cltinv"}, {"txtCltInvDate", "Date", "exp_cltdat"}}, 2},
    };
    auto* layout = new QVBoxLayout(this);
    for (const auto& g : groups) {
        auto* box = new QGroupBox(QLatin1String(g.caption), this);
        FormRows rows(box);
        for (int i = 0; i < g.n; ++i)
            rows.addRow(QLatin1String(g.boxes[i].caption),
                        bindings_->textBox(QLatin1String(g.boxes[i].name), line, QLatin1String(g.boxes[i].field)));
        layout->addWidget(box);
    }
    QPushButton* ok = button(QStringLiteral("cmdOK"), QStringLiteral("OK"), this);
    setDefaultButton(ok);
    setCancelButton(ok);   // Esc answers as OK does
    connect(ok, &QPushButton::clicked, this, [this] {
        // Commit comes before accept: Enter or Esc can trigger OK while the focus is still in the
        // box being edited.
        bindings_->commit();
        accept();
    });
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this, this,
                             [this] { Q_EMIT helpRequested(QString::fromLatin1(HelpTopic)); });
    f1->setContext(Qt::WindowShortcut);
    layout->addLayout(buttonRow({ok}, Qt::AlignHCenter));
}

bool Exp_Dets::event(QEvent* e) {
    // another session may have written the line meanwhile
    if (e->type() == QEvent::WindowActivate) {
        // The row is refreshed before the boxes, which take their values from it.
        line_.refresh();
        bindings_->refresh();
    }
    return Dialog::event(e);
}

void exp_det(Session& s, Alias& line, QWidget* parent) {
    Exp_Dets pop(s, line, parent);
    connectHelp(s, &pop);
    s.ui().execDialog(pop);
}

} // namespace qv
