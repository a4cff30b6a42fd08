/*
 * Evaluates report expressions by parsing each distinct text once and keeping the tree in parsed_
 * under that text. ReportNames serves twice over the same scope: as resolver while parsing, where
 * names get their types, and as context while evaluating, where they get their values. Settings
 * and scope are taken afresh on each evaluate call, but the types found at the first parse stay
 * with the kept tree. check parses against AnyName instead and keeps nothing.
 */
#include "platform/expr/reportevaluator.h"

#include "platform/expr/node.h"

namespace qv {

namespace {

QString qualified(const QString& alias, const QString& name) {
    return alias.isEmpty() ? name : alias + QLatin1Char('.') + name;
}

// Every name of the report's scope, typed by its current value. Text has no
// width here, so it is not padded.
class ReportNames : public Resolver, public Context {
public:
    ReportNames(const ReportScope& scope, bool exact, const std::function<QDateTime()>& clock,
                const DateSettings& dates)
        : scope_(scope), exact_(exact), clock_(clock), dates_(dates) {}

    std::optional<FieldRef> resolveField(const QString& alias, const QString& name) const override {
        // A name without an alias is no field here; namedType looks it up as a plain scope key.
        if (alias.isEmpty() || !scope_.has(qualified(alias, name))) return std::nullopt;
        FieldDef def;
        def.name = name;
        switch (expr::typeOfValue(scope_.value(qualified(alias, name)))) {
        case ExprType::Number: def.type = 'N'; break;
        case ExprType::Date: def.type = 'D'; break;
        case ExprType::DateTime: def.type = 'T'; break;
        case ExprType::Logical: def.type = 'L'; break;
        case ExprType::Blob: def.type = 'G'; break;
        case ExprType::Text: def.type = 'M'; break;
        }
        return FieldRef{alias, false, def};
    }
    std::optional<ExprType> namedType(const QString& name) const override {
        if (!scope_.has(name)) return std::nullopt;
        return expr::typeOfValue(scope_.value(name));
    }
    QVariant fieldValue(const FieldRef& f) const override { return scope_.value(qualified(f.alias, f.def.name)); }
    QVariant namedValue(const QString& name) const override { return scope_.value(name); }
    bool exactCompare() const override { return exact_; }
    QDateTime now() const override { return clock_ ? clock_() : QDateTime::currentDateTime(); }
    DateSettings dateSettings() const override { return dates_; }

private:
    // Scope and clock are held by reference, so an instance must not outlive them; evaluate keeps
    // it on the stack for one call.
    const ReportScope& scope_;
    bool exact_;
    const std::function<QDateTime()>& clock_;
    DateSettings dates_;
};

// Knows every name, as text: enough to find faults of syntax and unknown functions.
class AnyName : public Resolver {
public:
    std::optional<FieldRef> resolveField(const QString& alias, const QString& name) const override {
        FieldDef def;
        def.name = name;
        def.type = 'M';
        return FieldRef{alias, alias.isEmpty(), def};
    }
};

} // namespace

QVariant ExprReportEvaluator::evaluate(const QString& expression, const ReportScope& scope) {
    const ReportNames names(scope, exact_, clock_, dates_);
    auto it = parsed_.find(expression);
    // When parse throws, nothing is inserted, so the same text is parsed again next time.
    if (it == parsed_.end()) it = parsed_.insert(expression, Expression::parse(expression, names));
    return it->evaluate(names);
}

QString ExprReportEvaluator::check(const QString& expression) {
    try {
        Expression::parse(expression, AnyName());
    } catch (const ExprError& e) {
        // Type faults are passed over because AnyName calls every name text: a sum of a numeric
        // name and 1 can look mismatched here and still be right at run time.
        if (e.kind() != ExprError::Type) return QString::fromStdString(e.what());
    }
    return {};
}

} // namespace qv
