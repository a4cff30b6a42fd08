/*
 * Binds reports and the layout designer to a session's data and settings. A report gets a row
 * source whose name lookup tries the run's own aliases before the session's open ones, an
 * evaluator set up with the session's comparison rule, dates and clock, and a renderer that finds
 * the session's values by name. The designer path uses the same set-up and lookup, but over a
 * capped number of rows of the session's own alias.
 */
#include "platform/report/sessionreport.h"

#include "platform/expr/sessionscope.h"
#include "platform/report/designer.h"
#include "platform/session.h"

#include <QHash>
#include <memory>

namespace qv {

namespace {

void configure(ExprReportEvaluator& ev, Session& s) {
    ev.setExactCompare(s.exactCompare);
    ev.setDateSettings(s.dates);
    // The clock asks the session at each call, so the session must outlive the evaluator.
    ev.setClock([&s] { return s.now(); });
}

AliasRowSource::Lookup sessionLookup(Session& s, QList<Alias*> own = {}) {
    return [&s, own](const QString& name) -> Alias* {
        for (Alias* a : own)
            if (a->name().compare(name, Qt::CaseInsensitive) == 0) return a;
        return s.hasAlias(name) ? &s.alias(name) : nullptr;
    };
}

} // namespace

SessionReport::SessionReport(Session& s, const ReportLayout& layout, Alias& driving, QList<Alias*> passes,
                             QList<Alias*> own)
    : rows_(driving, std::move(passes), sessionLookup(s, std::move(own))), renderer_(layout, rows_, evaluator_) {
    configure(evaluator_, s);
    renderer_.setDateSettings(s.dates);
    renderer_.setPictureFolder(s.programFolder);
    // The names are folded to lower case here and again at lookup, so case does not matter. The
    // lookup keeps its own copy: a session variable changed after construction does not reach it.
    QHash<QString, QVariant> values;
    const QVariantMap session = sessionValues(s);
    for (auto it = session.constBegin(); it != session.constEnd(); ++it) values.insert(it.key().toLower(), it.value());
    renderer_.setNames([values](const QString& name, QVariant& out) {
        const auto it = values.constFind(name.toLower());
        if (it == values.constEnd()) return false;
        out = *it;
        return true;
    });
}

QStringList designerChoices(Session& s, const QString& table) {
    QStringList out;
    const bool hasTable = !table.isEmpty() && s.hasAlias(table);
    if (hasTable) out << s.alias(table).def().fieldNames();
    const QString config = QStringLiteral("config");
    for (const QString& name : s.aliasNames()) {
        // The table's fields are already listed without a prefix, and config is held back so that
        // its fields come last, after the session's variables.
        if ((hasTable && name.compare(table, Qt::CaseInsensitive) == 0) ||
            name.compare(config, Qt::CaseInsensitive) == 0)
            continue;
        for (const QString& f : s.alias(name).def().fieldNames()) out << name + QLatin1Char('.') + f;
    }
    out << sessionValues(s).keys();
    if (s.hasAlias(config))
        for (const QString& f : s.alias(config).def().fieldNames()) out << config + QLatin1Char('.') + f;
    return out;
}

void designLayout(Session& s, const QString& name, const QString& table) {
    ExprReportEvaluator ev;
    configure(ev, s);
    const bool hasTable = !table.isEmpty() && s.hasAlias(table);
    std::unique_ptr<AliasRowSource> rows;
    std::unique_ptr<LimitedRowSource> first;
    qint64 at = 0;
    if (hasTable) {
        rows = std::make_unique<AliasRowSource>(s.alias(table), QList<Alias*>{}, sessionLookup(s));
        first = std::make_unique<LimitedRowSource>(*rows, DesignerPreviewRows);
        // Read before the designer can move the shared alias; 0 means there is no row to go back
        // to.
        at = s.alias(table).recno();
    }
    designLayout(s.ui(), s.programFolder, name, designerChoices(s, table), ev, first.get(),
                 hasTable ? s.alias(table).name() : QString());
    // A preview ran over the shared alias: it stands where it stood.
    if (hasTable && at != 0 && s.hasAlias(table)) s.alias(table).go(at);
}

} // namespace qv
