/*
 * Works out the net, VAT and total of an expense line in whole hundredths, which keeps binary
 * fractions out of the sums. fromRow turns a stored row into integers, leaveAmount recomputes what
 * depends on the cell just left, and money() turns the results back into field values. No table is
 * written here: the caller gets the changes, or the name of a field that is too narrow.
 */
#include "sheets/expense_amounts.h"

#include "data/ratetext.h"
#include "platform/store/tabledef.h"

#include <cmath>

namespace qv {

namespace {

double money(std::int64_t h) { return double(h) / 100.0; }

} // namespace

// The width counts the sign and the decimal point: -1234.50 needs 8 characters. An unknown field,
// or one without a positive width, accepts any amount.
bool amountFits(const TableDef& def, const QString& field, std::int64_t h) {
    const FieldDef* f = def.field(field);
    return !f || f->width <= 0 || QString::number(money(h), 'f', f->decimals).size() <= f->width;
}

QString amountTooWideMessage(const QString& columnHeader) {
    return QStringLiteral("The amount worked out is too large for the %1 column.\nThe line keeps its amounts.")
        .arg(columnHeader);
}

std::int64_t divRound(std::int64_t num, std::int64_t den) {
    if (den < 0) {
        num = -num;
        den = -den;
    }
    // Half the divisor is added before the truncating division: 5 / 2 gives (5 + 1) / 2 = 3, and
    // -5 / 2 gives -3. den must not be zero.
    const std::int64_t half = den / 2;
    return num >= 0 ? (num + half) / den : -((-num + half) / den);
}

std::int64_t hundredths(double v) { return std::llround(v * 100.0); }

LineAmounts LineAmounts::fromRow(const QVariantMap& row) {
    auto h = [&row](const char* f) { return hundredths(row.value(QLatin1String(f)).toDouble()); };
    LineAmounts a;
    a.quant = h("exp_quant");
    a.rate = h("exp_q_rate");
    a.net = h("exp_net");
    a.vatr = h("exp_vatr");
    a.vata = h("exp_vata");
    a.total = h("exp_total");
    return a;
}

AmountResult leaveAmount(AmountCell cell, const LineAmounts& a, const TableDef& def) {
    AmountResult r;
    std::int64_t n = a.net, v = a.vata, g = a.total;
    switch (cell) {
    case AmountCell::Quantity:
    case AmountCell::Rate:
        // Hundredths times hundredths, so one factor of 100 is taken out: 3.00 at 0.45 is 300 * 45
        // / 100 = 135. If either is zero, a net typed by hand stays.
        if (a.quant != 0 && a.rate != 0) n = divRound(a.quant * a.rate, 100);
        break;
    case AmountCell::Net: r.totals = true; break;
    case AmountCell::VatRate:
        // 20% is held as 2000, hence 10000: a net of 1000 gives 200 VAT and a total of 1200.
        v = divRound(n * a.vatr, 10000);
        g = divRound(n * (10000 + a.vatr), 10000);
        r.writes.insert(QStringLiteral("exp_vatt"), rateText(money(a.vatr)));
        r.totals = true;
        break;
    case AmountCell::VatAmount:
        if (n != 0) g = n + v;
        else n = g - v;
        r.totals = true;
        break;
    case AmountCell::Total:
        if (n == 0 && v == 0) {
            // The total is split at the line's rate: 1200 at 20% gives 1200 * 10000 / 12000 = 1000
            // net. VAT is the remainder, so the two add up to the total despite rounding.
            n = divRound(g * 10000, 10000 + a.vatr);
            v = g - n;
        } else if (n == 0) {
            n = g - v;
        }
        r.totals = true;
        break;
    }
    const struct {
        const char* field;
        std::int64_t was, now;
    } worked[] = {{"exp_net", a.net, n}, {"exp_vata", a.vata, v}, {"exp_total", a.total, g}};
    for (const auto& w : worked) {
        if (w.was == w.now) continue;
        const QString field = QLatin1String(w.field);
        if (!amountFits(def, field, w.now)) {
            // One amount too wide drops them all, with any exp_vatt already entered, so the line
            // is not left half changed.
            r.writes.clear();
            r.totals = false;
            r.tooWide = field;
            return r;
        }
        r.writes.insert(field, money(w.now));
    }
    return r;
}

} // namespace qv
