/*
 * Builds a three-page dialog from one table of page definitions, each page's grid editing its
 * session alias in place. The buttons pass a 1-based page number to addRow and deleteRow, which
 * change the alias and then use focusCell to bring the grid's cursor to it. Closing runs through
 * done, which settles the open cells and then calls rewriteRateTexts so that the text columns
 * agree with the numbers.
 */
#include "admin/rates.h"

#include "admin/admscreens.h"
#include "data/ratetext.h"
#include "platform/session.h"
#include "platform/ui/grid.h"
#include "platform/ui/menu.h"

#include <QDir>
#include <QHeaderView>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qv {

void rewriteRateTexts(Session& s) {
    Database& db = s.db();
    WriteTransaction tx(db);
    for (const auto& [table, rate, text] : {std::tuple{"vat_rate", "vat_rate", "vat_text"},
                                           std::tuple{"uplifts", "up_rate", "up_char"}}) {
        const QString t = db.qualified(QString::fromLatin1(table));
        QSqlQuery q = db.exec(QStringLiteral("SELECT _recno, %1 FROM %2").arg(QString::fromLatin1(rate), t));
        // The rows are collected first so that the select has been read to its end before the
        // updates change the table under it.
        QList<std::pair<qint64, QString>> rows;
        while (q.next()) rows.append({q.value(0).toLongLong(), rateText(q.value(1).toDouble())});
        for (const auto& [recno, value] : rows)
            db.exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE _recno = ?").arg(t, QString::fromLatin1(text)),
                    {value, recno});
    }
    tx.commit();
}

namespace {

// What it takes to build one page. cols has room for five columns and ncols says how many are
// filled; the others have null names and must not be read. The focus members are column indexes
// counted from 0.
struct PageDef {
    const char* caption;
    const char* alias;
    const char* grid;
    struct Col {
        const char* header;
        const char* field;
        const char* mask;
        bool tick;
    } cols[5];
    int ncols;
    const char* newStatus;
    const char* deleteStatus;
    int newFocus, deleteFocus;
    const char* help;
};

// The order is shared: an entry's index is also its tab index, its place in pages_ and its place
// in addRow's starting values, so a page moved here must be moved there too. Uplifts put the
// cursor on column 3, Rate, after a delete, and on column 0, Default, after New.
const PageDef Defs[3] = {
    {"VAT Rates", "vat_rate", "grdVat",
     {{"Vat Rate", "vat_rate", nullptr, false}, {"Description", "vat_type", nullptr, false}}, 2,
     "Add new VAT rate", "Delete the highlighted VAT rate", 0, 0, "VAT Rates"},
    {"Uplift Rates", "uplifts", "grdUplifts",
     {{"Default", "up_def", nullptr, true},
      {"Code", "up_lett", nullptr, false},
      {"Row", "up_row", "#", false},
      {"Rate", "up_rate", nullptr, false},
      {"Description", "up_desc", nullptr, false}},
     5, "Add new uplift rate", "Delete the highlighted uplift rate", 0, 3, "Defining Uplifts"},
    {"Period Endings", "months", "grdMonths",
     {{"Period End", "m_end", nullptr, false}, {"Description", "month", nullptr, false}, {"Hours", "m_hours", nullptr, false}},
     3, "Add new period ending", "Delete the highlighted period ending", 0, 0, "Period Endings"},
};

} // namespace

RatesForm::RatesForm(Session& s, int first, QWidget* parent) : Dialog(parent), s_(s) {
    setObjectName(QStringLiteral("rates"));
    setWindowTitle(QStringLiteral("Rates"));
    setWindowIcon(QIcon(QDir(s.programFolder).filePath(QStringLiteral("harnwick.ico"))));
    setModal(true);
    pgfRates_ = pageFrame(QStringLiteral("pgfRates"),
                          {QString::fromLatin1(Defs[0].caption), QString::fromLatin1(Defs[1].caption),
                           QString::fromLatin1(Defs[2].caption)},
                          this);
    for (int p = 0; p < 3; ++p) {
        const PageDef& d = Defs[p];
        Page& pg = pages_.at(std::size_t(p));
        pg.newFocus = d.newFocus;
        pg.deleteFocus = d.deleteFocus;
        auto* layout = new QVBoxLayout(page(pgfRates_, p + 1));
        const QString aliasName = QString::fromLatin1(d.alias);
        // A page whose alias the session lacks still gets its tab and buttons, with alias and grid
        // left null; addRow, deleteRow, focusCell and done test for that.
        if (s.hasAlias(aliasName)) {
            pg.alias = &s.alias(aliasName);
            pg.alias->clearFilter();
            pg.alias->setOrder(1);
            pg.alias->goTop();
            pg.grid = new Grid(s, *pg.alias);
            pg.grid->setObjectName(QString::fromLatin1(d.grid));
            for (int c = 0; c < d.ncols; ++c) {
                GridColumn col{QString::fromLatin1(d.cols[c].field), {}, QString::fromLatin1(d.cols[c].header)};
                if (d.cols[c].mask) col.format.inputMask = QString::fromLatin1(d.cols[c].mask);
                col.tick = d.cols[c].tick;
                if (col.tick) col.status = QStringLiteral("Use this code as default");
                pg.grid->addColumn(std::move(col));
            }
            pg.grid->horizontalHeader()->setStretchLastSection(true);
            layout->addWidget(pg.grid);
        }
        pg.cmdNew = button(QStringLiteral("cmdNew"), QStringLiteral("+"));
        pg.cmdNew->setToolTip(QStringLiteral("New"));
        pg.cmdNew->setStatusTip(QString::fromLatin1(d.newStatus));
        pg.cmdDelete = button(QStringLiteral("cmdDelete"), QStringLiteral("-"));
        pg.cmdDelete->setToolTip(QStringLiteral("Delete"));
        pg.cmdDelete->setStatusTip(QString::fromLatin1(d.deleteStatus));
        for (QPushButton* b : {pg.cmdNew, pg.cmdDelete}) b->setAutoDefault(false);
        onSignal(pg.cmdNew, &QPushButton::clicked, s.errors(), [this, p](bool) { addRow(p + 1); }, objectName());
        onSignal(pg.cmdDelete, &QPushButton::clicked, s.errors(), [this, p](bool) { deleteRow(p + 1); }, objectName());
        layout->addLayout(buttonRow({pg.cmdNew, pg.cmdDelete}, Qt::AlignLeft));
    }
    cmdOK_ = button(QStringLiteral("cmdOK"), QStringLiteral("&OK"), this);
    cmdOK_->setAutoDefault(false);
    connect(cmdOK_, &QPushButton::clicked, this, &QDialog::accept);
    QPushButton* help = helpButton(s, [this] { return helpTopic(); }, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pgfRates_);
    layout->addLayout(buttonRow({cmdOK_, help}));
    // first is 1-based and the tab index 0-based: 2 opens tab 1, Uplift Rates, while 0 or 4 falls
    // back to the first tab.
    pgfRates_->setCurrentIndex(first >= 1 && first <= 3 ? first - 1 : 0);
    resize(560, 360);
}

int RatesForm::currentPage() const { return pgfRates_->currentIndex() + 1; }

QString RatesForm::helpTopic() const { return QString::fromLatin1(Defs[pgfRates_->currentIndex()].help); }

void RatesForm::focusCell(int page, int column) {
    Page& pg = pages_.at(std::size_t(page - 1));
    if (!pg.grid) return;
    pg.grid->refresh();
    pg.grid->syncToAlias();
    const int row = pg.grid->gridModel().currentRow();
    if (row >= 0) pg.grid->setCurrentIndex(pg.grid->gridModel().index(row, column));
    pg.grid->setFocus(Qt::OtherFocusReason);
}

void RatesForm::addRow(int page) {
    Page& pg = pages_.at(std::size_t(page - 1));
    // The alias is tested first because the grid is null whenever the alias is.
    if (!pg.alias || !pg.grid->leaveCell()) return;
    static const QVariantMap values[3] = {
        {{QStringLiteral("vat_rate"), 0.0}, {QStringLiteral("vat_type"), QString()}},
        {{QStringLiteral("up_rate"), 0.0}, {QStringLiteral("up_desc"), QString()}},
        {{QStringLiteral("m_end"), QDate()}, {QStringLiteral("month"), QString()}}};
    pg.alias->append(values[page - 1]);
    focusCell(page, pg.newFocus);
}

// Keeps the cursor near the deleted row. The place is read before the removal and then counted
// again from the top: if place is 3 and three rows remain, skipping 3 from the first runs past the
// end and goBottom takes the last row.
void RatesForm::deleteRow(int page) {
    Page& pg = pages_.at(std::size_t(page - 1));
    if (!pg.alias || pg.alias->eof() || pg.alias->recno() <= 0) return;
    const qint64 place = pg.alias->position();
    pg.alias->remove();
    pg.alias->goTop();
    if (place > 0) {
        pg.alias->skip(int(place));
        if (pg.alias->eof()) pg.alias->goBottom();
    }
    focusCell(page, pg.deleteFocus);
}

// The flag limits the rewriting to the first call. The cells are left before it, or a rate still
// being typed would miss its text copy; the result of leaveCell is not looked at, so closing goes
// ahead regardless.
void RatesForm::done(int result) {
    if (!rewritten_) {
        rewritten_ = true;
        for (const Page& pg : pages_)
            if (pg.grid) pg.grid->leaveCell();
        runGuarded(s_.errors(), [this] { rewriteRateTexts(s_); }, objectName());
    }
    Dialog::done(result);
}

void openRates(Session& s, int page, QWidget* parent) {
    RatesForm form(s, page, parent);
    s.ui().execDialog(form);
}

} // namespace qv
