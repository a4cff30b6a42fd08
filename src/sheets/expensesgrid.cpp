// frmExpenses' grid cells: the code cells with their checks and look-ups, the
// amounts worked out as their cells are left, the VAT % look-up, the redirect to a
// missing client or project, the double-click that opens the line's details, and the
// row buttons: Insert Row, Delete Row and the Authorise / Re-open button.
#include "platform/session.h"
#include "platform/ui/forms.h"
#include "platform/ui/grid.h"
#include "sheets/exp_det.h"
#include "sheets/exp_prnt.h"
#include "sheets/expense_amounts.h"
#include "sheets/expensecells.h"
#include "sheets/expenses.h"
#include "sheets/sheetscreen.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <optional>

namespace qv {

namespace {

const QString Module = QStringLiteral("expenses");
const QString Lines = QStringLiteral("expn_sec");

std::optional<AmountCell> amountCellNamed(const QString& name) {
    static const struct {
        const char* name;
        AmountCell cell;
    } cells[] = {{"colQuant", AmountCell::Quantity}, {"colRate", AmountCell::Rate},
                 {"colNet", AmountCell::Net},        {"colVatr", AmountCell::VatRate},
                 {"colVata", AmountCell::VatAmount}, {"colTotal", AmountCell::Total}};
    // The names must match those given in buildColumns. A name not in the table, such as colDept,
    // gives nullopt and gets no amount check.
    for (const auto& c : cells)
        if (name == QLatin1String(c.name)) return c.cell;
    return std::nullopt;
}

// The cells whose double-click opens the line's details, and whose entry waits for
// the line's client and project.
bool detailCell(const QString& name) {
    // colVatr is missing on purpose: its double-click belongs to the VAT look-up. redirectEntry
    // adds it back, since its entry also waits for client and project.
    for (const char* n : {"colDate", "colDescr", "colQuant", "colRate", "colNet", "colVata", "colTotal"})
        if (name == QLatin1String(n)) return true;
    return false;
}

} // namespace

QString frmExpenses::columnName(int column) const { return columnObject(columns_, column); }

// Sorts a column by its object name: code cells get upper case, a check and a look-up, while
// amount cells get a check and some a mask. Date and description fall through both branches and
// keep only the read-only rule and the double-click.
GridColumn frmExpenses::cellColumn(const QString& name, const QString& field, const QString& header) {
    GridColumn g;
    g.field = field;
    g.header = header;
    // The check and look-up below hold this reference after the method returns, so the alias must
    // live as long as the grid's columns.
    Alias& lines = s_.alias(Lines);
    // Asked whenever the grid needs it, so a sheet that is authorised or re-opened changes without
    // its columns being rebuilt.
    g.readOnlyWhen = [this](const GridRow&) { return sheet_.readOnly(); };
    if (const auto code = codeColumnNamed(name)) {
        const CodeColumn c = *code;
        g.format.upper = true;
        g.check = [this, c, &lines](const QVariant& v) {
            // On a read-only sheet the cell may be left freely, with nothing tested or written.
            if (sheet_.readOnly()) return true;
            // Term 12 is also the heading of colSubActivity, so the refusal names the column as
            // the user sees it.
            const bool ok = leaveExpenseCode(s_, lines, c, v.toString(), s_.vocabTerm(12).trimmed());
            // A code does not touch the amounts, so the totals are not shown again.
            if (ok) lineChanged(false);
            return ok;
        };
        g.lookup = [this, c, header, &lines] {
            QWidget* editor = grdExpnsheets->cellEditor();
            auto* box = qobject_cast<QLineEdit*>(editor);
            // Text still in an open editor has not reached the table yet, so it is preferred to
            // the stored code as the start of the look-up.
            const QString value = box && box->isVisible() ? box->text() : lines.text(expenseCodeField(c));
            lookupExpenseCode(s_, lines, c, value, header, sheet_.state() == ExpenseState::Authorised);
        };
    } else if (const auto cell = amountCellNamed(name)) {
        if (*cell == AmountCell::Net) g.format.inputMask = QStringLiteral("#####.##");
        if (*cell == AmountCell::VatRate) {
            g.format.inputMask = QStringLiteral("99.99");
            g.lookup = [this] { lookupVat(); };
        }
        const AmountCell which = *cell;
        g.check = [this, which, field](const QVariant& v) { return leaveAmountCell(which, field, v); };
    }
    if (detailCell(name)) g.doubleClick = [this] { showDetails(); };
    return g;
}

void frmExpenses::wireCells() {
    onSignal(cmdPrint, &QPushButton::clicked, s_.errors(), [this](bool) {
        // Leaving the cell first runs its check and stores what was typed, so the print includes
        // it. If the cell refuses to be left, nothing is printed.
        if (!grdExpnsheets->leaveCell()) return;
        exp_prnt(s_, this);
    }, Module);
    grdExpnsheets->setRedirect([this](const QModelIndex& i) { return redirectEntry(i); });
    connect(grdExpnsheets, &Grid::cellEntered, this, [this](const QModelIndex& i) {
        // entering a code cell: a look-up no longer stands between the cell and its check
        if (codeColumnNamed(columnName(i.column()))) s_.pbOK_To_Search = false;
    });
    connect(grdExpnsheets, &Grid::rowChanged, this, [this](int) { showCurrentClient(); });
    onSignal(cmdInsert, &QPushButton::clicked, s_.errors(), [this](bool) { insertLine(); }, Module);
    onSignal(cmdDelete, &QPushButton::clicked, s_.errors(), [this](bool) { deleteLine(); }, Module);
    onSignal(cmdPostIt, &QPushButton::clicked, s_.errors(), [this](bool) { authoriseOrReopen(); }, Module);
}

// Lays the typed value over a copy of the stored row, has leaveAmount work out the dependent
// amounts, and writes them all at once. If one is too wide, false keeps the user in the cell and
// the table is unchanged. lookupVat comes through here too, so a chosen rate follows the same path
// as a typed one.
bool frmExpenses::leaveAmountCell(AmountCell cell, const QString& field, const QVariant& typed) {
    if (sheet_.readOnly()) return true;
    Alias& lines = s_.alias(Lines);
    if (lines.eof()) return true;
    QVariantMap row = lines.row();
    row.insert(field, typed);
    const AmountResult r = leaveAmount(cell, LineAmounts::fromRow(row), lines.def());
    if (!r.tooWide.isEmpty()) {
        // The message names the column that overflowed, which need not be the one typed in. Net,
        // VAT amount and total are always shown, so column() cannot give -1 here.
        s_.ui().messageBox(
            amountTooWideMessage(grdExpnsheets->gridModel().column(column(amountColumnOf(r.tooWide))).header),
            Buttons::Ok, Icon::Exclamation, Button::Ok, QString::fromLatin1(AmountEntryErrorTitle));
        return false;
    }
    QVariantMap writes = r.writes;
    // Added after the worked-out amounts, so what the user typed wins if leaveAmount also returned
    // that field.
    writes.insert(field, typed);
    {
        WriteTransaction tx(s_.db());
        lines.replace(writes);
        tx.commit();
    }
    // Runs after the block above has committed and ended its transaction, so the totals are taken
    // from the new amounts.
    if (r.totals) sheet_.recomputeTotals();
    lineChanged(r.totals);
    return true;
}

QString frmExpenses::amountColumnOf(const QString& field) {
    if (field == QLatin1String("exp_net")) return QStringLiteral("colNet");
    if (field == QLatin1String("exp_vata")) return QStringLiteral("colVata");
    return QStringLiteral("colTotal");
}

void frmExpenses::lookupVat() {
    if (sheet_.state() == ExpenseState::Authorised) return;
    Alias& lines = s_.alias(Lines);
    if (lines.eof()) return;
    double chosen = 0;
    // A cancelled look-up ends here, so the line and its amounts stay as they were.
    if (!lookupVatRate(s_, lines.value(QStringLiteral("exp_vatr")).toDouble(), chosen)) return;
    // worked out as leaving the VAT % cell with the chosen rate
    leaveAmountCell(AmountCell::VatRate, QStringLiteral("exp_vatr"), chosen);
}

// An empty index lets the entry go ahead. Entering colNet on a line with neither code leads to
// colClient, and once that is filled, to colProject. A column that is not shown is passed over,
// because the user could not fill it in.
QModelIndex frmExpenses::redirectEntry(const QModelIndex& entering) {
    const QString name = columnName(entering.column());
    if (!detailCell(name) && name != QLatin1String("colVatr")) return {};
    Alias& lines = s_.alias(Lines);
    if (lines.eof()) return {};
    const int client = column(QStringLiteral("colClient"));
    if (client >= 0 && lines.text(QStringLiteral("clt_code")).trimmed().isEmpty()) return entering.siblingAtColumn(client);
    const int project = column(QStringLiteral("colProject"));
    if (project >= 0 && lines.text(QStringLiteral("prj_code")).trimmed().isEmpty())
        return entering.siblingAtColumn(project);
    return {};
}

void frmExpenses::showDetails() {
    Alias& lines = s_.alias(Lines);
    if (lines.eof()) return;
    // The details screen is given the same alias and may move it, so the line's number is noted
    // beforehand.
    const qint64 line = lines.recno();
    exp_det(s_, lines, this);
    lines.go(line);   // the grid stays on its line
    grdExpnsheets->refresh();
}

void frmExpenses::lineChanged(bool totalsChanged) {
    if (totalsChanged) showTotals();
    showCurrentClient();
    // the grid reads the line again once the cell has been left
    QTimer::singleShot(0, this, [this] { grdExpnsheets->refresh(); });
}

// The refresh comes first so that currentRow describes the line the alias was just put on. If
// there is no row, the grid still takes the focus.
void frmExpenses::focusDepartment() {
    grdExpnsheets->refresh();
    const int row = grdExpnsheets->gridModel().currentRow();
    const int col = column(QStringLiteral("colDept"));
    if (row >= 0 && col >= 0) grdExpnsheets->setCurrentIndex(grdExpnsheets->gridModel().index(row, col));
    grdExpnsheets->setFocus();
}

void frmExpenses::insertLine() {
    // The state is tested first, so leaveCell and its possible message do not run unless the sheet
    // is open.
    if (sheet_.state() != ExpenseState::Open || !grdExpnsheets->leaveCell()) return;
    const qint64 recno = addExpenseRow(s_, sheet_.header());
    grdExpnsheets->refresh();
    // A record number of 0 means there is no new line to go to, and the alias stays where it is.
    if (recno) s_.alias(Lines).go(recno);
    focusDepartment();
}

// An open cell must pass its check before the line can go. Totals are worked out again once the
// removal is committed, so they no longer include it.
void frmExpenses::deleteLine() {
    if (sheet_.state() != ExpenseState::Open || !grdExpnsheets->leaveCell()) return;
    Alias& lines = s_.alias(Lines);
    if (lines.eof()) return;
    {
        WriteTransaction tx(s_.db());
        lines.remove();
        tx.commit();
    }
    // the next line, or the last when the deleted one ended the sheet
    if (!lines.skip() || lines.eof()) lines.goBottom();
    sheet_.recomputeTotals();
    showTotals();
    focusDepartment();
}

void frmExpenses::authoriseOrReopen() {
    // Must come before the state changes: once the sheet is read-only, the cell checks return
    // without writing and a value still being typed would be lost.
    if (!grdExpnsheets->leaveCell()) return;
    sheet_.authoriseOrReopen();
    applyState();
    refreshSheet();
}

} // namespace qv
