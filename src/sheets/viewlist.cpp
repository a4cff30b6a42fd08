/*
 * Shows one timesheet's lines read-only with its total, and lets the user switch the sheet between
 * authorised and open. Heading, total, text colour and button caption come from the current row of
 * the postlist alias, while the lines come from the viewlist alias. The row's tim_posted mark is
 * the state they share: toggleStatus() changes it, and showMark() brings the button and grid into
 * line with it.
 */
#include "sheets/viewlist.h"

#include "platform/desktop/helpviewer.h"
#include "platform/session.h"
#include "platform/ui/fieldformat.h"
#include "platform/ui/grid.h"
#include "sheets/periods.h"
#include "sheets/postthem_rules.h"

#include <QDir>
#include <QIcon>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace qv {

namespace {
const QString Module = QStringLiteral("viewlist");
}

// The postlist alias must already stand on the sheet's row, since heading and total are read once,
// here. header is kept for the later status write and takes no part in choosing the lines.
frmViewList::frmViewList(Session& s, qint64 header, QWidget* parent) : Dialog(parent), s_(s), header_(header) {
    setObjectName(QStringLiteral("frmViewList"));
    setWindowTitle(QStringLiteral("Timesheet Summary"));
    setWindowIcon(QIcon(QDir(s_.programFolder).filePath(QStringLiteral("harnwick.ico"))));
    // Clears just these two bits, so the dialog's other window flags stay as they were.
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    Alias& row = s_.alias(QStringLiteral("postlist"));

    const QString style = s_.alias(QStringLiteral("config")).text(QStringLiteral("cfg_style")).trimmed();
    // The three texts go in with a single arg() call, so a name that happens to contain "%2" is
    // not taken for a placeholder.
    lblHeading = label(QStringLiteral("lblHeading"),
                       QStringLiteral("Timesheet Summary for %1 for %2 %3")
                           .arg(row.text(QStringLiteral("full_name")).trimmed(), style,
                                formatDate(row.value(QStringLiteral("tim_wedate")).toDate(), s_.dates)),
                       this);
    txtTotal = new QLineEdit(this);
    txtTotal->setObjectName(QStringLiteral("txtTotal"));
    txtTotal->setReadOnly(true);
    txtTotal->setFocusPolicy(Qt::NoFocus);
    txtTotal->setAlignment(Qt::AlignRight);
    // Two decimals, padded on the left to seven characters: 37.5 becomes "37.50" with two spaces
    // before it. A longer figure is not cut.
    txtTotal->setText(QString::number(row.value(QStringLiteral("tim_tothrs")).toDouble(), 'f', 2).rightJustified(7));

    grdLines = new Grid(s_, s_.openAlias(QStringLiteral("viewlist")), this);
    grdLines->setObjectName(QStringLiteral("grdLines"));
    // the terms as the vocabulary table holds them now
    QStringList terms;
    // Skips the first vocabulary row and takes the second to the fifth, in stored order, as the
    // headings of the four code columns. If there are fewer rows, terms.value() leaves the
    // remaining headings blank.
    QSqlQuery q = s_.db().exec(QStringLiteral("SELECT voc_curr FROM %1 ORDER BY _recno LIMIT 4 OFFSET 1")
                                   .arg(s_.db().qualified(QStringLiteral("vocab"))));
    while (q.next()) terms << q.value(0).toString().trimmed();
    q.finish();
    const std::pair<const char*, QString> cols[] = {
        {"dep_code", terms.value(0)}, {"clt_code", terms.value(1)},          {"prj_code", terms.value(2)},
        {"act_code", terms.value(3)}, {"tim_ccode", QStringLiteral("Chargeable")}, {"tim_ot", QStringLiteral("O/T Class")},
        {"tim_tothrs", QStringLiteral("Hours")},
    };
    for (const auto& [field, header] : cols) {
        GridColumn c;
        c.field = QLatin1String(field);
        c.header = header;
        c.readOnly = true;
        grdLines->addColumn(c);
    }
    // The colour depends on the sheet and not on the line, so the whole grid is blue when posted
    // and black otherwise. The mark is read at each call, which is why a grid refresh is enough
    // after a change.
    grdLines->setRowColours([this](const GridRow&) {
        RowColours c;
        c.foreground = s_.alias(QStringLiteral("postlist")).value(QStringLiteral("tim_posted")).toBool()
                           ? QColor(0, 0, 255)
                           : QColor(0, 0, 0);
        return c;
    });

    cmdStatus = button(QStringLiteral("cmdStatus"), QString(), this);
    cmdClose = button(QStringLiteral("cmdClose"), QStringLiteral("&Close"), this);
    setCancelButton(cmdClose);
    onSignal(cmdStatus, &QPushButton::clicked, s_.errors(), [this](bool) { toggleStatus(); }, Module);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this, this, [this] { openHelp(s_, QString::fromLatin1(HelpTopic)); });
    f1->setContext(Qt::WidgetWithChildrenShortcut);

    // the window shows every column whole
    grdLines->setMinimumWidth(grdLines->horizontalHeader()->length() + grdLines->verticalHeader()->sizeHint().width() +
                              grdLines->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * grdLines->frameWidth() + 4);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(lblHeading);
    lay->addWidget(grdLines, 1);
    lay->addWidget(txtTotal, 0, Qt::AlignRight);
    lay->addLayout(buttonRow({cmdStatus, cmdClose}));
    // The status button was created without a caption and gets it here, once the button and the
    // grid both exist.
    showMark();
    resize(720, 360);
}

void frmViewList::showMark() {
    const bool posted = s_.alias(QStringLiteral("postlist")).value(QStringLiteral("tim_posted")).toBool();
    // The caption names what a press will do, not the present state: a posted sheet offers
    // "Re-open".
    cmdStatus->setText(posted ? QStringLiteral("&Re-open") : QStringLiteral("&Authorise"));
    grdLines->refresh();
    update();
}

void frmViewList::toggleStatus() {
    Alias& row = s_.alias(QStringLiteral("postlist"));
    // the button follows the row's mark: a second press undoes the first
    const bool posted = row.value(QStringLiteral("tim_posted")).toBool();
    // The sheet is written before the list row is marked, so if this call throws, the mark,
    // caption and colour still show the old state.
    writeSheetStatus(s_, header_, !posted);
    row.replace(QStringLiteral("tim_posted"), !posted);
    showMark();
}

} // namespace qv
