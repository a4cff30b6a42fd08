/*
 * Builds the ordered list that says which tables are indexed, on which keys, and which rows
 * compaction drops. The small helpers make single entries, and build() chains them in processing
 * order. The result is made once and shared: the opening and the making of an empty database both
 * walk it, while a lookup by table name hands out a pointer into it. A table added here is
 * therefore also expected by indexDataFolder, unless it is optional or belongs to the program
 * folder.
 */
#include "data/indexcatalog.h"

namespace qv {

namespace {

CatalogEntry tags(const QString& table, const QList<IndexTag>& list, const QString& blankKey = {}) {
    CatalogEntry e;
    e.index.table = table;
    e.index.tags = list;
    e.blankKey = blankKey;
    return e;
}

// The one tag gets an empty name and singleKey is set, so the key is known by its table alone. The
// blank key passes straight through: time_pri with emp drops rows whose emp_code is blank.
CatalogEntry single(const QString& table, const QStringList& key, const QString& blankKey = {}) {
    CatalogEntry e = tags(table, {IndexTag::of(QString(), key)}, blankKey);
    e.index.singleKey = true;
    return e;
}

IndexTag tag(const char* name, const QStringList& key) { return IndexTag::of(QLatin1String(name), key); }

QList<CatalogEntry> build() {
    using L = QStringList;
    const QString clt = QStringLiteral("clt_code");
    const QString emp = QStringLiteral("emp_code");
    QList<CatalogEntry> c;

    // These two are built apart because both flags differ from the defaults. Without optional,
    // indexDataFolder would throw for a data folder that has no such tables.
    CatalogEntry invPri = single(QStringLiteral("inv_pri"), L{"clt_code", "prj_code", "invdat"});
    CatalogEntry invSec = single(QStringLiteral("inv_sec"), L{"clt_code", "prj_code", "act_code"});
    for (CatalogEntry* e : {&invPri, &invSec}) {
        e->compacted = false;
        e->optional = true;
        c.append(*e);
    }
    c.append(tags(QStringLiteral("client"), {tag("clt_code", L{"clt_code"}), tag("clt_name", L{"clt_name"})}, clt));
    // A project with a blank client code goes, whatever its project code.
    c.append(tags(QStringLiteral("project"),
                  {tag("prj_code", L{"clt_code", "prj_code"}), tag("prj_desc", L{"prj_desc"})}, clt));
    // No blank key is given here, so a row stays even when its client code is blank, unlike in
    // client and project.
    c.append(tags(QStringLiteral("proj_sec"),
                  {tag("clt_prj_sq", L{"clt_code", "prj_code", "bud_seq"}), tag("clt_prj", L{"clt_code", "prj_code"})}));
    c.append(tags(QStringLiteral("job"), {tag("job_code", L{"job_code"}), tag("job_title", L{"job_title"})}));
    // Global activities have blank client and project codes and stay.
    c.append(tags(QStringLiteral("activity"),
                  {tag("act_code", L{"prj_code", "act_code"}), tag("act_desc", L{"act_desc"}),
                   tag("act_srch", L{"act_code"}), tag("act_ref", L{"act_ref"}),
                   tag("act_clt", L{"clt_code", "prj_code", "act_code"})}));
    c.append(tags(QStringLiteral("employee"), {tag("emp_code", L{"emp_code"}), tag("emp_lname", L{"emp_lname"})}, emp));
    c.append(tags(QStringLiteral("departmt"), {tag("dep_code", L{"dep_code"}), tag("dep_title", L{"dep_title"})}));
    c.append(single(QStringLiteral("time_pri"), L{"emp_code", "tim_wedate"}, emp));
    c.append(single(QStringLiteral("time_sec"), L{"emp_code", "tim_wedate"}, emp));
    c.append(single(QStringLiteral("expn_pri"), L{"emp_code", "exp_medate"}, emp));
    c.append(tags(QStringLiteral("expn_sec"),
                  {tag("emp", L{"emp_code", "exp_medate"}), tag("cltprj", L{"clt_code", "prj_code"}),
                   tag("cpa", L{"clt_code", "prj_code", "act_code"})},
                  emp));
    c.append(single(QStringLiteral("charge"), L{"code"}));
    c.append(single(QStringLiteral("stages"), L{"act_code"}));
    c.append(single(QStringLiteral("vat_rate"), L{"vat_rate"}));
    c.append(tags(QStringLiteral("uplifts"), {tag("uplifts", L{"up_rate"}), tag("codes", L{"up_lett"})}));
    c.append(single(QStringLiteral("self_add"), L{"clt_code", "prj_code"}));
    c.append(single(QStringLiteral("months"), L{"m_end"}));
    c.append(single(QStringLiteral("actstaff"), L{"act_code", "emp_code"}));
    c.append(single(QStringLiteral("emp_rate"), L{"emp_code", "from_date"}));
    c.append(single(QStringLiteral("skills"), L{"emp_code", "job_code"}));
    c.append(single(QStringLiteral("quals"), L{"qual_type"}));
    // The program role makes indexDataFolder pass this entry over and makes registerIndexCatalog
    // fix the table's home in the program folder.
    CatalogEntry reports = single(QStringLiteral("reports"), L{"rep_name"});
    reports.role = Role::Program;
    c.append(reports);
    return c;
}

} // namespace

const QList<CatalogEntry>& indexCatalog() {
    // Built on the first call and not altered afterwards, so the entry pointers that catalogEntry
    // returns stay valid while the program runs.
    static const QList<CatalogEntry> catalog = build();
    return catalog;
}

const CatalogEntry* catalogEntry(const QString& table) {
    // " CLIENT " finds client. The file name counts, not the alias: departmt has an entry,
    // department gives null.
    const QString name = table.trimmed();
    for (const CatalogEntry& e : indexCatalog())
        if (e.index.table.compare(name, Qt::CaseInsensitive) == 0) return &e;
    return nullptr;
}

QStringList neverIndexedTables() {
    return {QStringLiteral("logfile"), QStringLiteral("vocab"),  QStringLiteral("config"),
            QStringLiteral("hw6_dict"), QStringLiteral("risks"), QStringLiteral("overseas")};
}

} // namespace qv
