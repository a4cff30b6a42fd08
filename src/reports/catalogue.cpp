/*
 * Turns a stored report definition into values the program can act on. A row read through an Alias
 * becomes a ReportDef, whose class text and driving table are sorted into a filter kind, a data
 * kind and a weekly flag. Apart from that, a constant table maps sort choices to field names, and
 * a one-row temporary table of filter codes is built.
 */
#include "reports/catalogue.h"

#include "platform/store/alias.h"
#include "platform/store/database.h"

namespace qv {

ReportClass ReportClass::of(const QString& repClass, const QString& mainFile) {
    ReportClass c;
    // Class words are compared as stored; only the driving table ignores case.
    const struct {
        const char* word;
        FilterKind kind;
    } words[] = {{"LIST", FilterKind::List},     {"MISSING", FilterKind::Missing}, {"BUDG", FilterKind::Budg},
                 {"RES_SUM", FilterKind::ResSum}, {"RES_DET", FilterKind::ResDet}, {"EXP", FilterKind::Exp}};
    // The first word found anywhere in the class wins, so the array order decides: RES_SUM_EXP
    // gives ResSum, as RES_SUM stands before EXP. No match leaves Time.
    for (const auto& w : words)
        if (repClass.contains(QLatin1String(w.word))) {
            c.filter = w.kind;
            break;
        }
    const QString whole = repClass.trimmed();
    // The driving table is tested first, so EXTERNAL overrides the class. The other tests need the
    // whole trimmed class: MISSING2 gets the filter kind Missing but keeps the data kind Driving.
    if (mainFile.trimmed().compare(QLatin1String("EXTERNAL"), Qt::CaseInsensitive) == 0) c.data = DataKind::External;
    else if (whole == QLatin1String("CLIENTS")) c.data = DataKind::Clients;
    else if (whole == QLatin1String("BUDGDET")) c.data = DataKind::BudgDet;
    else if (whole == QLatin1String("RES_DET")) c.data = DataKind::ResDet;
    else if (whole == QLatin1String("MISSING")) c.data = DataKind::Missing;
    c.weeklyOnly = whole == QLatin1String("TIMESHEETS");
    return c;
}

ReportDef ReportDef::fromAlias(const Alias& a) {
    ReportDef d;
    d.rep_name = a.text(QStringLiteral("rep_name"));
    d.rep_file = a.text(QStringLiteral("rep_file"));
    d.rep_class = a.text(QStringLiteral("rep_class"));
    d.main_file = a.text(QStringLiteral("main_file"));
    d.relations = a.text(QStringLiteral("relations"));
    d.ref = a.text(QStringLiteral("ref"));
    // A gap keeps its place here; sortFields closes it. With order1 and order3 filled, this list
    // has six entries and sortFields gives two.
    for (int i = 1; i <= 6; ++i) d.order << a.text(QStringLiteral("order%1").arg(i)).trimmed();
    d.user_def = a.value(QStringLiteral("user_def")).toBool();
    d.mdayscale = a.value(QStringLiteral("mdayscale")).toBool();
    return d;
}

QStringList ReportDef::sortFields() const {
    QStringList out;
    for (const QString& f : order)
        if (!f.trimmed().isEmpty()) out << f.trimmed();
    return out;
}

namespace {

struct Choice {
    const char* choice;
    const char* timesheet;
    const char* expenses;
};
constexpr Choice Choices[] = {{"Charge Code", "tim_ccode", "exp_ccode"}, {"Period End", "per_end", "exp_medate"},
                              {"Project", "prj_code", "prj_code"},       {"Activity", "act_code", "act_code"},
                              {"Client", "clt_code", "clt_code"},        {"Employee", "emp_code", "emp_code"},
                              {"Department", "dep_code", "dep_code"}};

} // namespace

QStringList sortChoices() {
    QStringList out;
    for (const Choice& c : Choices) out << QString::fromLatin1(c.choice);
    return out;
}

QString sortChoiceField(SortType type, const QString& choice) {
    // The match is exact, case included, on the texts sortChoices gives out: "Period End" gives
    // per_end for time sheets and exp_medate for expenses.
    for (const Choice& c : Choices)
        if (choice == QLatin1String(c.choice))
            return QString::fromLatin1(type == SortType::Timesheet ? c.timesheet : c.expenses);
    return {};
}

QStringList repListFields() {
    return {QStringLiteral("dep_code"), QStringLiteral("clt_code"), QStringLiteral("prj_code"),
            QStringLiteral("act_code"), QStringLiteral("sub_act"),  QStringLiteral("emp_code"),
            QStringLiteral("proj_mgr"), QStringLiteral("line_mgr")};
}

void makeRepList(Database& db) {
    TableDef def{QStringLiteral("rep_list"), {}};
    for (const QString& f : repListFields()) def.fields.append(FieldDef{f, 'C', 10, 0});
    // The table and its row share one transaction, committed only after both steps have returned.
    WriteTransaction tx(db);
    db.createTable(Role::Temp, def, true);
    db.exec(QStringLiteral("INSERT INTO temp.rep_list DEFAULT VALUES"));
    tx.commit();
}

} // namespace qv
