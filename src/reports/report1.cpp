/*
 * Turns the catalogue row on which the reports alias stands into a printed or previewed report.
 * The steps load the criteria of rep_list into session variables, check the layout, build or open
 * the data that the row's class calls for, and may let a registered program replace that data
 * before a SessionReport renders it. Filters read the session variables, so the criteria must be
 * loaded before a filter is made. Aliases opened for a report belong to the run and not to the
 * session, so filters and orders set on them do not go through the session's own aliases.
 */
#include "reports/report1.h"

#include "platform/errors.h"
#include "platform/expr/sessionscope.h"
#include "platform/report/layoutfile.h"
#include "platform/report/output.h"
#include "platform/report/preview.h"
#include "platform/report/sessionreport.h"
#include "platform/session.h"
#include "admin/hour_sum.h"
#include "data/rebuildreports.h"
#include "reports/catalogue.h"
#include "reports/missing.h"
#include "reports/prog_sum.h"
#include "reports/time_sum.h"

#include <QHash>
#include <QSqlQuery>
#include <memory>
#include <vector>

namespace qv {

namespace {

// A function-local static is built on first use, so a registration made during static
// initialisation elsewhere still finds a live table. Keys are lower case; registration trims and
// lowers its names, and the look-up lowers the layout's name to match.
QHash<QString, ReportProgram>& registry() {
    static QHash<QString, ReportProgram> programs{{QStringLiteral("prog_sum"), prog_sum}};
    return programs;
}

const QString ErrorTitle = QStringLiteral("Quorvella Error Message");
const QString MessageTitle = QStringLiteral("Quorvella Message");

// Everything the run changes on the session, put back on every way out.
struct RunGuard {
    // exact keeps the caller's setting. It is copied in the initialiser list, before the
    // constructor body turns exact comparison on.
    Session& s;
    bool exact;
    explicit RunGuard(Session& session) : s(session), exact(session.exactCompare) { s.exactCompare = true; }
    ~RunGuard() {
        s.exactCompare = exact;
        // A destructor that lets an exception out while another is unwinding ends the program, so
        // a failed drop is swallowed here and the first error still reaches the caller.
        try {
            if (s.db().isOpen()) dropSummaries(s.db());
        } catch (...) {
        }
    }
};

// Ties a table column to the session variable holding its criterion, and to the name that variable
// has inside an expression.
struct Code {
    const char* field;
    QString Session::*var;
    const char* name;
};
// Order matters: filter takes the first three entries for a budget class, which leaves department,
// client and project.
const Code Codes[] = {{"dep_code", &Session::mdepcode, "mdepcode"}, {"clt_code", &Session::mcltcode, "mcltcode"},
                      {"prj_code", &Session::mprjcode, "mprjcode"}, {"act_code", &Session::mactcode, "mactcode"},
                      {"sub_act", &Session::msubact, "msubact"},    {"emp_code", &Session::mempcode, "mempcode"}};

class Run {
public:
    Run(Session& s, const ReportDef& def) : s_(s), db_(s.db()), def_(def), kind_(def.kind()) {}

    // The filter on the table def: the codes (all, or the first three for a budget
    // class) and the date part on dateField; conditions on missing columns are left out.
    Predicate filter(const TableDef& t, const QString& dateField, bool codes = true) const {
        QStringList parts;
        if (codes) {
            const int n = kind_.filter == FilterKind::Budg ? 3 : 6;
            for (int i = 0; i < n; ++i) {
                const Code& c = Codes[i];
                // An empty criterion means no restriction, and a column the table lacks is passed
                // over. With mcltcode "ABC" and the other codes empty, a table holding clt_code
                // gets the single condition ALLTRIM(clt_code) == mcltcode.
                if ((s_.*c.var).isEmpty() || !t.field(QString::fromLatin1(c.field))) continue;
                // The condition holds the variable's name, not its value, so a quote typed into a
                // code cannot change the expression's syntax. The value is supplied through
                // sessionValues when the SQL is made.
                parts << QStringLiteral("ALLTRIM(%1) == %2").arg(QString::fromLatin1(c.field), QString::fromLatin1(c.name));
            }
        }
        // Either end may stand alone: with just mFromDate valid the range is open upwards. An
        // empty dateField leaves out the date part altogether.
        if (!dateField.isEmpty() && t.field(dateField)) {
            if (s_.mFromDate.isValid()) parts << dateField + QStringLiteral(" >= mFromDate");
            if (s_.mToDate.isValid()) parts << dateField + QStringLiteral(" <= mToDate");
        }
        // No conditions gives an empty Predicate and skips the parser, which would otherwise be
        // handed an empty string.
        if (parts.isEmpty()) return {};
        // The scope has to know both the table's columns and the session names, as the conditions
        // mix the two.
        Scope scope(t);
        scope.addNamed(sessionValues(s_));
        MapRow ctx;
        ctx.names = sessionValues(s_);
        ctx.exact = true;
        return Expression::parse(parts.join(QStringLiteral(" AND ")), scope).toSql(ctx);
    }

    // An alias of the run's own over the table the session's alias of that name shows.
    Alias& own(const QString& aliasName, const QString& table = {}) {
        const QString name = aliasName.trimmed().toLower();
        QString t = table;
        if (t.isEmpty()) t = s_.hasAlias(name) ? s_.alias(name).table() : name;
        // The aliases are held by pointer, so a reference returned earlier stays valid when the
        // vector grows. They live until the Run is destroyed, and owned lists them in the order of
        // opening.
        aliases_.push_back(std::make_unique<Alias>(db_, t, name));
        return *aliases_.back();
    }
    QList<Alias*> owned() const {
        QList<Alias*> out;
        for (const auto& a : aliases_) out << a.get();
        return out;
    }

    // The sort key: the columns of the sort fields the data has, as text, date or number.
    QStringList sortKey(const TableDef& t) const {
        QStringList key;
        for (const QString& f : def_.sortFields()) {
            const FieldDef* fd = t.field(f);
            if (fd && (fd->type == 'C' || fd->type == 'D' || fd->type == 'N')) key << fd->name.toLower();
        }
        return key;
    }

    // Each relation's child stands on the first tag whose columns are its key's fields.
    void relate(Alias& parent) {
        QList<RelationSpec> specs;
        try {
            specs = def_.relationList();
        } catch (const ExprError&) {
            return;   // a list that does not parse relates nothing
        }
        for (const RelationSpec& r : specs) {
            try {
                Scope scope(parent.def());
                // The relation's key is parsed against the parent's columns, since its values come
                // from the parent row. Each relation has its own try block, so one that fails is
                // skipped and the next is still attempted.
                const QStringList keys = Expression::parse(r.key, scope).keyFields();
                QStringList wanted;
                // The child's tag must name the same fields in the same order, compared in lower
                // case. One field differs between the sides: a key of tim_actref on the parent
                // looks for a tag on act_ref in the child.
                for (const QString& k : keys) wanted << (k.compare(QLatin1String("tim_actref"), Qt::CaseInsensitive) == 0
                                                             ? QStringLiteral("act_ref") : k.toLower());
                Alias& child = own(r.alias);
                const TableIndex* idx = db_.index(child.table());
                if (!idx) continue;
                // Tags count from 1, so 0 can mean none found: a match at idx->tags[2] gives tag
                // 3. The loop stops at the first match, and a child without one stays open but
                // unrelated.
                int tag = 0;
                for (int i = 0; i < idx->tags.size() && !tag; ++i)
                    if (idx->tags[i].fields() == wanted) tag = i + 1;
                if (!tag) continue;
                child.setOrder(tag);
                // The relation takes the parent's own field names, not the translated ones in
                // wanted.
                parent.setRelation(child, keys);
            } catch (const StoreError&) {
            } catch (const ExprError&) {
            }
        }
    }

    Session& s_;
    Database& db_;
    ReportDef def_;
    ReportClass kind_;
    std::vector<std::unique_ptr<Alias>> aliases_;
};

// agg is MIN or MAX, spliced into the SQL as text, so it must come from a constant in the code.
// Empty dates are excluded because as text they would sort first and win MIN. With no dated rows
// the result is an invalid date.
QDate headerDate(Database& db, const char* agg) {
    const QVariant v = db.scalar(QStringLiteral("SELECT %1(tim_wedate) FROM %2 WHERE tim_wedate <> ''")
                                     .arg(QString::fromLatin1(agg), db.qualified(QStringLiteral("time_pri"))));
    return QDate::fromString(v.toString(), Qt::ISODate);
}

} // namespace

void registerReportProgram(const QString& name, ReportProgram program) {
    registry().insert(name.trimmed().toLower(), std::move(program));
}

void unregisterReportProgram(const QString& name) { registry().remove(name.trimmed().toLower()); }

// By the time the handler runs, runSteps has unwound and its aliases and guard are gone, so the
// repair does not meet this run's own open aliases. Other store errors, and a corrupted table when
// the catalogue itself is sound, go on to the caller unchanged.
void ReportEngine::run(const QString& device) {
    try {
        runSteps(device);
    } catch (const StoreError& e) {
        // a damaged catalogue is repaired from its backup, and the run given up
        if (e.number() != err::TableCorrupted || !reportsCatalogueDamaged(s_)) throw;
        s_.ui().messageBox(QStringLiteral("Quorvella has detected an error  - please wait while it is repaired"),
                           Buttons::Ok, Icon::Stop, Button::Ok, MessageTitle);
        repairReportsCatalogue(s_);
        // The run is given up rather than retried, so the user has to start the report again after
        // the repair.
        throw AbandonOperation();
    }
}

void ReportEngine::runSteps(const QString& device) {
    Session& s = s_;
    Database& db = s.db();
    // Declared before run and the report, so it is destroyed after them: the aliases over the
    // summary tables are closed before those tables are dropped.
    RunGuard guard(s);

    // the chosen row, read afresh
    ReportDef def;
    bool chosen = false;
    if (s.hasAlias(QStringLiteral("reports"))) {
        Alias& reports = s.alias(QStringLiteral("reports"));
        if (!reports.eof() && reports.recno() > 0) {
            // The row may have changed or gone since the alias reached it. If refresh leaves the
            // alias at the end, nothing counts as chosen and the not-found message below follows.
            reports.refresh();
            chosen = !reports.eof();
            if (chosen) def = ReportDef::fromAlias(reports);
        }
    }
    // the criteria, trimmed and upper-cased
    if (s.hasAlias(QStringLiteral("rep_list"))) {
        Alias& list = s.alias(QStringLiteral("rep_list"));
        list.goTop();
        // This array runs parallel to repListFields, so both must keep the same order. When
        // rep_list has no row the variables are cleared, and codes of an earlier run do not
        // linger.
        QString* vars[] = {&s.mdepcode, &s.mcltcode, &s.mprjcode, &s.mactcode,
                           &s.msubact,  &s.mempcode, &s.mprjmgr,  &s.mlinemgr};
        const QStringList fields = repListFields();
        for (int i = 0; i < 8; ++i) *vars[i] = list.eof() ? QString() : list.text(fields[i]).trimmed().toUpper();
    }
    const QString layoutName = def.rep_file.trimmed();
    // The name is checked before it is used to look for a file, and the tests stop at the first
    // failure.
    if (!chosen || layoutName.isEmpty() || !LayoutFile::validName(layoutName) ||
        !LayoutFile::exists(s.programFolder, layoutName)) {
        s.ui().messageBox(QStringLiteral("The selected report could not be found"), Buttons::Ok, Icon::Stop, Button::Ok,
                          ErrorTitle);
        return;
    }
    const ReportLayout layout = LayoutFile::load(s.programFolder, layoutName);
    Run run(s, def);
    // A reference into run, so it is good just as long as run lives.
    const ReportClass& kind = run.kind_;
    const QString mainFile = def.main_file.trimmed();
    const bool timeData = mainFile.compare(QLatin1String("time_sum"), Qt::CaseInsensitive) == 0;

    // filter and data
    Alias* drive = nullptr;
    QList<Alias*> passes;
    QStringList sortKey;
    QHash<QString, QString> headings;   // repeated columns headed by their codes
    switch (kind.data) {
    case DataKind::External: break;
    case DataKind::Clients: {
        Alias& client = run.own(QStringLiteral("client"));
        client.setOrder(1);
        Alias& project = run.own(QStringLiteral("project"));
        project.setOrder(QStringLiteral("prj_code"));
        Alias& activity = run.own(QStringLiteral("activity"));
        activity.setOrder(QStringLiteral("act_clt"));
        client.setRelation(project, {QStringLiteral("clt_code")}, true);
        project.setRelation(activity, {QStringLiteral("clt_code"), QStringLiteral("prj_code")}, true);
        // Leaves out clients whose code contains the character with code 5. The criteria codes and
        // dates are not applied in this class.
        client.setFilter(Predicate{QStringLiteral("instr(\"clt_code\", char(5)) = 0"), {}});
        drive = &client;
        // The passes are the child aliases besides the driving one, listed outer to inner as the
        // relations chain them: client to project, project to activity.
        passes = {&project, &activity};
        break;
    }
    case DataKind::Missing: {
        // The table dates has to be built before an alias can open over it. Its name is fixed, and
        // the Reporting form drops it on closing.
        buildMissing(s, s.mFromDate, s.mToDate, def.order.value(0));
        Alias& dates = run.own(QStringLiteral("dates"), QStringLiteral("dates"));
        dates.setFilter(run.filter(dates.def(), QStringLiteral("tim_wedate")));
        drive = &dates;
        break;
    }
    case DataKind::ResDet: {
        // every allocated employee's weeks; nobody allocated builds nothing
        const QString order1 = def.order.value(0);
        // When this returns false, drive stays null and the run ends below with the no-records
        // message.
        if (!res_sum(s, order1)) break;
        Alias& staff = run.own(QStringLiteral("stafflst"), QStringLiteral("stafflst"));
        // With emp_code as the first order field the rows run by employee and then period; any
        // other value gives period and then employee.
        const bool byEmployee = order1.trimmed().compare(QLatin1String("emp_code"), Qt::CaseInsensitive) == 0;
        staff.setOrderFields(byEmployee ? QStringList{QStringLiteral("emp_code"), QStringLiteral("period")}
                                        : QStringList{QStringLiteral("period"), QStringLiteral("emp_code")});
        staff.setFilter(run.filter(staff.def(), QStringLiteral("period")));
        drive = &staff;
        // Maps a generated column name to the project code printed above it. The names are lowered
        // to serve as keys.
        QSqlQuery q = db.exec(QStringLiteral("SELECT col_name, prj_code FROM temp.prj_head"));
        while (q.next()) headings.insert(q.value(0).toString().toLower(), q.value(1).toString());
        break;
    }
    case DataKind::BudgDet:
    case DataKind::Driving: {
        if (timeData || kind.filter == FilterKind::Time) {
            const TableDef lines = db.tableDef(QStringLiteral("time_sec"));
            const bool dated = s.mFromDate.isValid() || s.mToDate.isValid();
            // One missing end is filled from the earliest or latest week in time_pri. The result
            // goes into the session, not a local, so the calling form can show the range that was
            // used. With both ends empty the range stays open.
            if (dated) {
                if (!s.mFromDate.isValid()) s.mFromDate = headerDate(db, "MIN");
                if (!s.mToDate.isValid()) s.mToDate = headerDate(db, "MAX");
            }
            const QString scale = s.mdayscale.trimmed();
            // Monthly and Total need a range, so an undated run is summed by week whatever the
            // scale. The period summary receives its dates as arguments and its filter carries
            // codes alone; the weekly one has the dates in its filter.
            if (dated && (scale == QLatin1String("Monthly") || scale == QLatin1String("Total")))
                buildPeriodSummary(s, scale, s.mFromDate, s.mToDate, run.filter(lines, {}));
            else
                buildWeeklySummary(s, run.filter(lines, dated ? QStringLiteral("tim_wedate") : QString()));
            drive = &run.own(QStringLiteral("time_sum"), QStringLiteral("time_sum"));
            sortKey = run.sortKey(drive->def());
            break;
        }
        Alias& data = run.own(mainFile);
        QString dateField;
        if (kind.filter == FilterKind::Exp) dateField = QStringLiteral("exp_medate");
        else if (kind.filter == FilterKind::ResDet) dateField = QStringLiteral("period");
        else if (kind.filter == FilterKind::Missing) dateField = QStringLiteral("tim_wedate");
        // List reports show the whole table. For the rest, a class with no date column named above
        // is narrowed by codes alone.
        if (kind.filter != FilterKind::List) data.setFilter(run.filter(data.def(), dateField));
        sortKey = run.sortKey(data.def());
        if (!sortKey.isEmpty()) data.setOrderFields(sortKey);
        run.relate(data);
        drive = &data;
        if (kind.data == DataKind::BudgDet) {
            // The project rows drive the report and the months hang from them by client and
            // project, so the tag clt_prj_sq must be set before the relation is made.
            Alias& months = run.own(QStringLiteral("proj_sec"));
            months.setOrder(QStringLiteral("clt_prj_sq"));
            data.setRelation(months, {QStringLiteral("clt_code"), QStringLiteral("prj_code")}, true);
            passes = {&months};
        }
        break;
    }
    }

    // An External report is let through without data because its program has not run yet; it is
    // tested again after the program.
    if (kind.data != DataKind::External && (!drive || drive->count() == 0)) {
        s.ui().messageBox(QStringLiteral("No records have been selected for the report"), Buttons::Ok, Icon::Stop,
                          Button::Ok, MessageTitle);
        return;
    }
    if (drive && drive->name() == QLatin1String("time_sum")) {
        // The manager criteria apply just to time data. The alias is reopened after addManagers
        // has worked on time_sum, and the filter is set last, on the reopened alias.
        const Predicate managers = addManagers(s, sortKey, s.mprjmgr, s.mlinemgr);
        drive->reopen(QStringLiteral("time_sum"));
        drive->setFilter(managers);
    }

    // the program the layout names, from the fixed registry only
    const QString program = externalProgram(LayoutFile::storedExpressions(s.programFolder, layoutName)).toLower();
    // The contains test matters: value on a missing name would return an empty function, and
    // calling that throws.
    if (!program.isEmpty() && registry().contains(program)) {
        if (drive) drive->goTop();
        const QString selected = registry().value(program)(s);
        if (!selected.isEmpty()) {
            // The returned table takes over as the driving data. The passes belonged to the former
            // data, so they are dropped with it.
            drive = &run.own(selected, s.hasAlias(selected.toLower()) ? s.alias(selected.toLower()).table() : selected);
            passes.clear();
        }
    }
    if (!drive || drive->count() == 0) {
        if (kind.data == DataKind::External) {
            s.ui().messageBox(QStringLiteral("No records have been selected for the report"), Buttons::Ok, Icon::Stop,
                              Button::Ok, MessageTitle);
            return;
        }
    }

    drive->goTop();
    // All aliases of the run are handed over, not just the driving one, so that expressions in the
    // layout can reach the related tables.
    SessionReport report(s, layout, *drive, passes, run.owned());
    report.renderer().setColumnHeadings(headings);
    auto print = [&] {
        if (printer_) printer_(report.renderer());
        else printReport(s.ui(), report.renderer(), layout.name);
    };
    // Any device other than Preview prints straight away. After a preview, Yes prints through the
    // same renderer, with no second build of the data.
    if (device.compare(QLatin1String("Preview"), Qt::CaseInsensitive) == 0) {
        previewReport(s.ui(), report.renderer(), def.rep_name.trimmed());
        if (s.ui().messageBox(QStringLiteral("Would you like to print out this report?"), Buttons::YesNo, Icon::Question,
                              Button::Yes, QStringLiteral("Quorvella Confirmation")) == Button::Yes)
            print();
    } else {
        print();
    }
}

void report1(Session& s, const QString& device) { ReportEngine(s).run(device); }

} // namespace qv
