#pragma once
// The arithmetic of an expense line, without a widget: what leaving the quantity,
// rate, net, VAT %, VAT amount or total cell works out from the stored amounts.
// Amounts are reckoned in whole pence (rates in hundredths) and rounded halves away
// from zero; a number holding zero counts as empty.
#include <QString>
#include <QVariantMap>
#include <cstdint>

namespace qv {

struct TableDef;

enum class AmountCell { Quantity, Rate, Net, VatRate, VatAmount, Total };

// Q, R, N, P, V and G of the line, in hundredths.
struct LineAmounts {
    std::int64_t quant = 0, rate = 0, net = 0, vatr = 0, vata = 0, total = 0;
    static LineAmounts fromRow(const QVariantMap& row);
};

struct AmountResult {
    QVariantMap writes;       // the fields worked out (the cell's own value included)
    bool totals = false;      // the sheet totals are recomputed
    QString tooWide;          // a worked-out field that does not fit: nothing is written
};

// Leaving the cell with its new value (already in the line): the fields to write.
AmountResult leaveAmount(AmountCell cell, const LineAmounts& line, const TableDef& lines);

// Whether the amount (in hundredths) fits its field's width.
bool amountFits(const TableDef& def, const QString& field, std::int64_t hundredths);
// What a line is told when an amount worked out does not fit its column.
QString amountTooWideMessage(const QString& columnHeader);
inline constexpr const char* AmountEntryErrorTitle = "Harnwick Data Entry Error";

// A rounded division of whole numbers, halves away from zero.
std::int64_t divRound(std::int64_t num, std::int64_t den);
// Hundredths of a value, rounded halves away from zero.
std::int64_t hundredths(double v);

} // namespace qv
