#pragma once
// The daily expense sheet de_exps ("Daily Expense Form"): each day's expenses of a
// week period against a principal, the eight kinds with the fixed meal allowances,
// the line's arithmetic and the sheet's net, VAT and gross on view, Authorise /
// Re-open. The screen's own steps run under the handler that passes errors over,
// for their span only; its writes are reported under the session's handler.
#include "sheets/dailyform.h"
#include "sheets/de_exps_rules.h"

class QLineEdit;

namespace qv {

class DeExps : public DailySheetForm {
    Q_OBJECT
public:
    explicit DeExps(Session& s, QWidget* parent = nullptr);

    static constexpr const char* HelpTopic = "Entering Expense Sheets";

    // The line arithmetic for the amount cell just left (typed: its value, not yet
    // written), the line's write, then the sheet's sums into the three boxes; the
    // current line stays current. "Unexpected error in program!" abandons the
    // operation when the lines are not open.
    // False when a worked-out amount does not fit (the cell keeps the cursor).
    bool totals(DailyAmount left = DailyAmount::None, const QVariantMap& typed = {});
    ExpenseTotals shownTotals() const { return shown_; }

protected:
    void operation(const std::function<void()>& fn) override;
    QList<QVariantMap> newSheetLines() const override { return dailyExpenseSheetLines(defaults_); }
    QVariantMap insertedLine() const override { return dailyExpenseInsertedLine(); }
    void sheetShown() override { totals(); }
    void linesChanged() override { totals(); }
    void print() override;

private:
    void buildGrid();
    // Leaving a cell that writes more than itself: the fields in one write; a failed
    // write puts the stored value back in the cell.
    bool leaveWith(const QString& field, const QVariantMap& writes);
    bool writeLine(const QString& step, const QVariantMap& writes);
    bool leaveAmount(DailyAmount cell, const QString& field, const QVariant& typed);
    void kindChosen();

    ExpenseTotals shown_;
    QLineEdit* txtNetTotal = nullptr;
    QLineEdit* txtVATTotal = nullptr;
    QLineEdit* txtGrandTotal = nullptr;
};

// Opens the screen in the workspace, or brings the open one forward; null when it
// does not open.
DeExps* de_exps(Session& s, MainWindow& mw);

} // namespace qv
