#pragma once
// How a report computes its expressions: an evaluator is handed the text of an
// expression and the scope of the row being printed.
#include <QString>
#include <QVariant>
#include <functional>

namespace qv {

// The names an expression can see while a report runs: _pageno, _pagetotal, the
// report variables, the fields of the rows, then any the caller adds.
class ReportScope {
public:
    virtual ~ReportScope() = default;
    virtual bool has(const QString& name) const = 0;
    virtual QVariant value(const QString& name) const = 0;
};

class ReportEvaluator {
public:
    virtual ~ReportEvaluator() = default;
    // Throws on an expression it cannot evaluate.
    virtual QVariant evaluate(const QString& expression, const ReportScope& scope) = 0;
    // The reason an expression would not evaluate; empty when it is sound.
    virtual QString check(const QString& expression) = 0;
};

// Conditions print when the value is true (an empty condition always does).
bool isTrue(const QVariant& v);

} // namespace qv
