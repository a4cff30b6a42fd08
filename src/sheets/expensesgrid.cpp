// frmExpenses' grid cells and its row buttons: Insert Row, Delete Row and the
// Authorise / Re-open button.
#include "platform/session.h"
#include "platform/ui/forms.h"
#include "platform/ui/grid.h"
#include "sheets/expenses.h"
#include "sheets/sheetscreen.h"

#include <QPushButton>

namespace qv {

namespace {
const QString Module = QStringLiteral("expenses");
} // namespace

QString frmExpenses::columnName(int column) const { return columnObject(columns_, column); }

GridColumn frmExpenses::cellColumn(const QString& name, const QString& field, const QString& header) {
    Q_UNUSED(name);
    GridColumn g;
    g.field = field;
    g.header = header;
    g.readOnly = true;
    return g;
}

void frmExpenses::wireCells() {
    cmdPrint->setEnabled(false);   // the printing options join the screen with printing
    onSignal(cmdInsert, &QPushButton::clicked, s_.errors(), [this](bool) { insertLine(); }, Module);
    onSignal(cmdDelete, &QPushButton::clicked, s_.errors(), [this](bool) { deleteLine(); }, Module);
    onSignal(cmdPostIt, &QPushButton::clicked, s_.errors(), [this](bool) { authoriseOrReopen(); }, Module);
}

void frmExpenses::focusDepartment() {
    grdExpnsheets->refresh();
    const int row = grdExpnsheets->gridModel().currentRow();
    const int col = column(QStringLiteral("colDept"));
    if (row >= 0 && col >= 0) grdExpnsheets->setCurrentIndex(grdExpnsheets->gridModel().index(row, col));
    grdExpnsheets->setFocus();
}

void frmExpenses::insertLine() {
    if (sheet_.state() != ExpenseState::Open || !grdExpnsheets->leaveCell()) return;
    const qint64 recno = addExpenseRow(s_, sheet_.header());
    grdExpnsheets->refresh();
    if (recno) s_.alias(QStringLiteral("expn_sec")).go(recno);
    focusDepartment();
}

void frmExpenses::deleteLine() {
    if (sheet_.state() != ExpenseState::Open || !grdExpnsheets->leaveCell()) return;
    Alias& lines = s_.alias(QStringLiteral("expn_sec"));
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
    if (!grdExpnsheets->leaveCell()) return;
    sheet_.authoriseOrReopen();
    applyState();
    refreshSheet();
}

} // namespace qv
