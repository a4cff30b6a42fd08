/*
 * Works out the values of a daily expense line and leaves the writing to the caller, who gets back
 * a map of fields. Amounts are added and compared in whole pence, so no rounding creeps in, and
 * money turns them into decimals as they enter the map.
 */
#include "sheets/de_exps_rules.h"

#include "platform/store/tabledef.h"

namespace qv {

namespace {

double money(std::int64_t h) { return double(h) / 100.0; }

} // namespace

QStringList dailyExpenseKinds() {
    return {QStringLiteral("Breakfast"),        QStringLiteral("Lunch"),        QStringLiteral("Evening Meal"),
            QStringLiteral("On Road Parking"),  QStringLiteral("Off Road Parking"), QStringLiteral("Dry Cleaning"),
            QStringLiteral("Fuel"),             QStringLiteral("Other")};
}

// Ignores spaces around the kind but not its case, so the names here must be spelled as in
// dailyExpenseKinds.
std::optional<LineAmounts> mealAllowance(const QString& kind) {
    // fixed amounts of the screen, not settings
    const struct {
        const char* kind;
        std::int64_t pence;
    } meals[] = {{"Breakfast", 400}, {"Lunch", 600}, {"Evening Meal", 900}};
    for (const auto& m : meals)
        if (kind.trimmed() == QLatin1String(m.kind)) {
            LineAmounts a;
            a.net = a.total = m.pence;
            return a;
        }
    return std::nullopt;
}

// VAT is among the fields, so an amount typed there earlier is written over as well.
QVariantMap mealWrites(const QString& kind) {
    const std::optional<LineAmounts> a = mealAllowance(kind);
    if (!a) return {};
    return {{QStringLiteral("exp_net"), money(a->net)},
            {QStringLiteral("exp_vata"), money(a->vata)},
            {QStringLiteral("exp_total"), money(a->total)}};
}

// Net 1000 and VAT 175 give a total of 1175, written as 11.75; leaving Total at 1175 gives back
// net 1000. If the field already holds the result, writes stays empty but totals is still set.
AmountResult dailyLineAmounts(DailyAmount left, const LineAmounts& a, const TableDef& def) {
    AmountResult r;
    QString field;
    std::int64_t worked = 0, was = 0;
    switch (left) {
    case DailyAmount::None: return r;
    case DailyAmount::Net:
    case DailyAmount::Vat:
        field = QStringLiteral("exp_total");
        worked = a.net + a.vata;
        was = a.total;
        break;
    case DailyAmount::Total:
        field = QStringLiteral("exp_net");
        worked = a.total - a.vata;
        was = a.net;
        break;
    }
    if (!amountFits(def, field, worked)) {
        r.tooWide = field;
        return r;
    }
    r.totals = true;
    if (worked != was) r.writes.insert(field, money(worked));
    return r;
}

QList<QVariantMap> dailyExpenseSheetLines(const DailyDefaults& defaults) {
    QVariantMap line = dailyExpenseInsertedLine();
    line.insert(QStringLiteral("clt_code"), defaults.client);
    line.insert(QStringLiteral("prj_code"), defaults.project);
    return {line};
}

QVariantMap dailyExpenseInsertedLine() { return {{QStringLiteral("exp_ccode"), QStringLiteral("C")}}; }

} // namespace qv
