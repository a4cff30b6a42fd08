#pragma once
// The expression language as the report writer's evaluator: names come from the
// report's scope (fields, alias.field, report variables, _pageno), typed by the
// values they hold when an expression is first met.
#include "platform/expr/expression.h"
#include "platform/report/evaluator.h"

#include <QHash>

namespace qv {

class ExprReportEvaluator : public ReportEvaluator {
public:
    // The report engine's run compares text exactly.
    void setExactCompare(bool exact) { exact_ = exact; }
    void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }
    void setDateSettings(const DateSettings& s) { dates_ = s; }

    // Throws ExprError.
    QVariant evaluate(const QString& expression, const ReportScope& scope) override;
    // Syntax and unknown functions only: the names' types are known when the report runs.
    QString check(const QString& expression) override;

private:
    bool exact_ = false;
    std::function<QDateTime()> clock_;
    DateSettings dates_;
    QHash<QString, Expression> parsed_;
};

} // namespace qv
