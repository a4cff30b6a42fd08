#pragma once
// Reports over the session's data: the driving alias with its passes, every open
// alias reachable as alias.field, the session's variables, date format, clock and
// text comparison; and the designer opened on a layout of the program folder.
#include "platform/expr/reportevaluator.h"
#include "platform/report/renderer.h"
#include "platform/report/rowsource.h"

#include <QList>
#include <QStringList>

namespace qv {

class Alias;
class Session;

class SessionReport {
public:
    // Aliases of the run itself (own) are found by name before the session's.
    SessionReport(Session& s, const ReportLayout& layout, Alias& driving, QList<Alias*> passes = {},
                  QList<Alias*> own = {});
    SessionReport(const SessionReport&) = delete;
    SessionReport& operator=(const SessionReport&) = delete;

    ReportRenderer& renderer() { return renderer_; }
    ExprReportEvaluator& evaluator() { return evaluator_; }

private:
    AliasRowSource rows_;
    ExprReportEvaluator evaluator_;
    ReportRenderer renderer_;
};

// The designer's field list for a table: its fields, then the fields of the
// session's other open aliases (alias.field), the session's variables and the
// configuration's fields (config.field).
QStringList designerChoices(Session& s, const QString& table);

// The designer's preview lays out this many rows of its table at most.
inline constexpr int DesignerPreviewRows = 500;

// Opens the designer on a layout of the program folder (new or existing), with the
// fields of the table (an open alias; empty for none) to place and preview over.
void designLayout(Session& s, const QString& name, const QString& table = {});

} // namespace qv
