/*
 * Lists the uplift rates in a modal box and writes the chosen letter and multiplier to the
 * timesheet line as the box closes. The constructor loads the rows, notes which line it was opened
 * on and settles whether that line may change. Every way of closing then meets in done(), which
 * does the writing. A position in the list is used directly as an index into rows_, so the list
 * must keep the order in which it was filled.
 */
#include "sheets/uplifts.h"

#include "platform/desktop/helpviewer.h"
#include "platform/session.h"
#include "platform/store/alias.h"
#include "sheets/codecells.h"

#include <QHeaderView>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qv {

QList<UpliftRow> upliftRows(Database& db) {
    QList<UpliftRow> rows;
    QSqlQuery q = db.exec(QStringLiteral("SELECT up_lett, up_rate, up_char, up_desc, up_def FROM %1 "
                                         "ORDER BY up_rate, _recno")
                              .arg(db.qualified(QStringLiteral("uplifts"))));
    while (q.next())
        rows << UpliftRow{q.value(0).toString(), q.value(1).toDouble(), q.value(2).toString(), q.value(3).toString(),
                          q.value(4).toBool()};
    return rows;
}

// Both letters are compared trimmed but case-sensitive. With rows A, B (default) and C, the class
// "C " gives 2, an unknown "Z" or a blank class gives 1, and without a default either gives 0.
int upliftStartRow(const QList<UpliftRow>& rows, const QString& lineClass) {
    if (rows.isEmpty()) return -1;
    const QString own = lineClass.trimmed();
    if (!own.isEmpty())
        for (int i = 0; i < rows.size(); ++i)
            if (rows.at(i).up_lett.trimmed() == own) return i;
    for (int i = 0; i < rows.size(); ++i)
        if (rows.at(i).up_def) return i;
    return 0;
}

// Puts the question to the rule for the overtime code cell, with a line that has nothing but its
// lock filled in, so the pop-up and the cell agree.
bool mayChangeUplift(Session& s, bool sheetReadOnly, bool lineLocked) {
    CodeLine line;
    line.locked = lineLocked;
    return !codeCellReadOnly(s, CodeColumn::Overtime, line, sheetReadOnly);
}

void writeUplift(Alias& line, const UpliftRow& row) {
    line.replace({{QStringLiteral("tim_ot"), row.up_lett}, {QStringLiteral("tim_uplift"), row.up_rate}});
}

frmUplifts::frmUplifts(Session& s, Alias& line, LineAccess access, QWidget* parent)
    : Dialog(parent), s_(s), line_(line), access_(std::move(access)), rows_(upliftRows(s.db())) {
    setObjectName(QStringLiteral("frmUplifts"));
    setWindowTitle(QStringLiteral("Uplift Rates"));
    // Without a current line recno_ stays 0, editing is switched off and the list opens as for a
    // blank class. The tests below stop at !onLine, so tim_locked is not read then.
    const bool onLine = !line_.eof() && line_.recno() > 0;
    recno_ = onLine ? line_.recno() : 0;
    if (!onLine || !mayChangeUplift(s_, !access_.editable, line_.value(QStringLiteral("tim_locked")).toBool()))
        access_.editable = false;

    lstUplifts = new QTreeWidget(this);
    lstUplifts->setObjectName(QStringLiteral("lstUplifts"));
    lstUplifts->setColumnCount(2);
    lstUplifts->setHeaderHidden(true);
    lstUplifts->setRootIsDecorated(false);
    lstUplifts->setStatusTip(QStringLiteral("Select from the list of uplift rates"));
    for (const UpliftRow& r : rows_) new QTreeWidgetItem(lstUplifts, {r.up_char, r.up_desc});
    lstUplifts->resizeColumnToContents(0);
    lstUplifts->setMinimumWidth(lstUplifts->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 50);
    // An empty table gives -1 here, which highlight() ignores, leaving nothing selected.
    highlight(upliftStartRow(rows_, onLine ? line_.text(QStringLiteral("tim_ot")) : QString()));
    connect(lstUplifts, &QTreeWidget::itemDoubleClicked, this, [this] { accept(); });

    QPushButton* ok = button(QStringLiteral("cmdOK"), QStringLiteral("OK"), this);
    setDefaultButton(ok);
    connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this, this,
                             [this] { Q_EMIT helpRequested(QString::fromLatin1(HelpTopic)); });
    f1->setContext(Qt::WindowShortcut);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lstUplifts, 1);
    layout->addLayout(buttonRow({ok}, Qt::AlignHCenter));
}

int frmUplifts::highlighted() const {
    QTreeWidgetItem* i = lstUplifts->currentItem();
    return i ? lstUplifts->indexOfTopLevelItem(i) : -1;
}

void frmUplifts::highlight(int row) {
    if (row >= 0 && row < lstUplifts->topLevelItemCount()) lstUplifts->setCurrentItem(lstUplifts->topLevelItem(row));
}

void frmUplifts::done(int r) {
    // OK, a double-click and the close box all write the highlighted class
    const int i = highlighted();
    // written_ is set before the write, so a second call of done() cannot write again, even when
    // the first attempt failed. Without a highlighted row i is -1 and the box closes with the line
    // untouched.
    if (!written_ && access_.editable && i >= 0 && i < rows_.size()) {
        written_ = true;
        runGuarded(s_.errors(), [&] {
            access_.write([&] {
                // The alias is shared and may have moved while the box was open. It is put back on
                // the line noted at the start, and if that row cannot be reached nothing is
                // written.
                if (line_.recno() != recno_ && !line_.go(recno_)) return;
                writeUplift(line_, rows_.at(i));
            });
        }, QStringLiteral("uplifts"));
    }
    Dialog::done(r);
}

void uplifts(Session& s, Alias& line, const LineAccess& access, QWidget* parent) {
    frmUplifts pop(s, line, access, parent);
    connectHelp(s, &pop);
    s.ui().execDialog(pop);
}

} // namespace qv
