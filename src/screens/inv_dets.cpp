/*
 * Builds a modal dialog whose boxes are bound to the details alias, working from a table of
 * groups, captions and fields. The caller's type decides once, at construction, whether the boxes
 * can be edited. The dialog owns the bindings for as long as it lives, and a click on OK accepts
 * it.
 */
#include "screens/inv_dets.h"

#include "platform/session.h"
#include "platform/ui/bound.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

InvDets::InvDets(Session& s, const QString& tsType, QWidget* parent)
    : Dialog(parent), bindings_(std::make_unique<Bindings>(s, this)) {
    setObjectName(QStringLiteral("inv_dets"));
    setWindowTitle(QStringLiteral("Invoice Details"));
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    Alias& details = s.alias(QStringLiteral("details"));
    // Padding is trimmed, so "C  " counts as "C". The comparison is case-sensitive, so "c" leaves
    // the boxes editable.
    const bool readOnly = tsType.trimmed() == QLatin1String("C");

    auto* layout = new QVBoxLayout(this);
    const struct {
        const char* group;
        QList<std::pair<const char*, const char*>> rows;
    } groups[] = {{" Purchase Order", {{"Number", "exp_ponum"}, {"Date", "exp_podat"}}},
                  {" Invoice", {{"Number", "exp_invoic"}, {"Date", "exp_invdat"}, {"Amount", "exp_invamt"}}},
                  {" Client Invoice", {{"Number", "exp_cltinv"}, {"Date", "exp_cltdat"}}}};
    for (const auto& g : groups) {
        auto* box = new QGroupBox(QString::fromLatin1(g.group), this);
        FormRows rows(box);
        for (const auto& [caption, field] : g.rows) {
            TextBoxOptions opts;
            opts.readOnly = readOnly;
            // The field name is kept whole: exp_ponum gives the box name txtexp_ponum.
            const QString name = QStringLiteral("txt") + QString::fromLatin1(field);
            QLineEdit* e = bindings_->textBox(name, details, QString::fromLatin1(field), opts);
            if (readOnly) e->setStyleSheet(QStringLiteral("color: blue;"));
            rows.addRow(QString::fromLatin1(caption), e);
            boxes_.append(e);
        }
        layout->addWidget(box);
    }
    cmdOK_ = button(QStringLiteral("cmdOK"), QStringLiteral("OK"), this);
    setDefaultButton(cmdOK_);
    setCancelButton(cmdOK_);
    connect(cmdOK_, &QPushButton::clicked, this, &QDialog::accept);
    layout->addLayout(buttonRow({cmdOK_}, Qt::AlignCenter));
}

// Defined here because the header only forward-declares Bindings, and destroying bindings_ needs
// the full class from bound.h.
InvDets::~InvDets() = default;

} // namespace qv
