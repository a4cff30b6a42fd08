#pragma once
// The daily expense sheet's rules, without a widget: the eight kinds of expense with
// the fixed meal allowances, a line's arithmetic as its amount cells are left, the
// new sheet's one line, and the sheet's totals. Periods, lists, finding or making a
// sheet and authorising are the daily sheets' (daily.h).
#include "sheets/daily.h"
#include "sheets/expense_amounts.h"
#include "sheets/expense_rules.h"

#include <QStringList>
#include <optional>

namespace qv {

// "Breakfast" ... "Other", in the order of the Expense Code list.
QStringList dailyExpenseKinds();
// The fixed net, VAT and total of a meal kind; none for the other kinds.
std::optional<LineAmounts> mealAllowance(const QString& kind);
// The fields a meal kind writes over the line; empty for the other kinds.
QVariantMap mealWrites(const QString& kind);

// The amount cell just left, as totals is told it.
enum class DailyAmount { None, Net, Vat, Total };
// Net or VAT left: total = net + VAT; Total left: net = total - VAT; none: nothing.
// In whole pence; a worked-out amount too wide for its field writes nothing.
AmountResult dailyLineAmounts(DailyAmount left, const LineAmounts& line, const TableDef& lines);

// The new sheet's one line: class "C" and the default client and principal.
QList<QVariantMap> dailyExpenseSheetLines(const DailyDefaults& defaults);
// What Insert Row gives a line beside its key and the defaults: class "C".
QVariantMap dailyExpenseInsertedLine();

} // namespace qv
