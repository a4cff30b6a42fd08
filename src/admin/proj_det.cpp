#include "admin/proj_det.h"

#include "platform/session.h"

#include <QSqlQuery>

namespace qv {

namespace {
Predicate both(const Alias& a) {
    return Predicate::equals(QStringLiteral("clt_code"), a.text(QStringLiteral("clt_code"))) &&
           Predicate::equals(QStringLiteral("prj_code"), a.text(QStringLiteral("prj_code")));
}
} // namespace

QString ProjectRules::client() const {
    return s_.hasAlias(QStringLiteral("client")) ? s_.alias(QStringLiteral("client")).text(QStringLiteral("clt_code"))
                                                 : QString();
}

Predicate ProjectRules::uniqueScope(const Alias&) const { return Predicate::equals(QStringLiteral("clt_code"), client()); }

QVariantMap ProjectRules::defaults() const {
    return {{QStringLiteral("clt_code"), client()},     {QStringLiteral("prj_active"), QStringLiteral("A")},
            {QStringLiteral("prj_extern"), QStringLiteral("E")}, {QStringLiteral("prj_tandm"), QStringLiteral("T")},
            {QStringLiteral("prj_com"), QStringLiteral("C")},    {QStringLiteral("prj_ctype"), QStringLiteral("Hourly")},
            {QStringLiteral("prj_allday"), 8.0},                 {QStringLiteral("prj_hlfday"), 4.0},
            {QStringLiteral("auto_add"), false}};
}

QStringList ProjectRules::confirmLines(const Alias& a) const {
    return {QStringLiteral("Client code     : ") + a.text(QStringLiteral("clt_code")),
            QStringLiteral("Project code   : ") + a.text(QStringLiteral("prj_code"))};
}

QList<InUseTest> ProjectRules::inUseTests(const Alias& a) const { return sheetUses(kind(), both(a)); }

QList<CascadeStep> ProjectRules::cascade(const Alias& a) const { return {{QStringLiteral("actstaff"), both(a)}}; }

void closeFeeFactors(Session& s, Alias& project) {
    Database& db = s.db();
    const TableDef& def = project.def();
    const FieldDef* fee = def.field(QStringLiteral("prj_curfee"));
    const Predicate& shown = project.filter();
    const QString table = db.qualified(project.table());
    WriteTransaction tx(db);
    QSqlQuery q = db.exec(QStringLiteral("SELECT _recno, prj_curfee, prj_btcst, prj_budval, prj_bxcst FROM %1%2")
                              .arg(table, shown.isEmpty() ? QString() : QStringLiteral(" WHERE ") + shown.sql),
                          shown.params);
    struct Change {
        qint64 recno;
        QVariant last, current;
    };
    QList<Change> changes;
    while (q.next()) {
        const QVariant current = q.value(1).isNull() ? QVariant(0.0) : q.value(1);
        QVariant next = current;
        const double btcst = q.value(2).toDouble();
        if (btcst > 0) {
            try {
                next = fee->toStored((q.value(3).toDouble() - q.value(4).toDouble()) / btcst);
            } catch (const StoreError&) {
                next = current;   // too wide for the field
            }
        }
        changes.push_back({q.value(0).toLongLong(), current, next});
    }
    for (const Change& c : changes)
        db.exec(QStringLiteral("UPDATE %1 SET prj_lstfee = ?, prj_curfee = ? WHERE _recno = ?").arg(table),
                {c.last, c.current, c.recno});
    tx.commit();
    project.refresh();
}

QString managerName(Session& s, const QString& empCode) {
    if (empCode.trimmed().isEmpty()) return {};
    QSqlQuery q = s.db().exec(QStringLiteral("SELECT emp_inits, emp_lname FROM %1 WHERE emp_code = ? LIMIT 1")
                                  .arg(s.db().qualified(QStringLiteral("employee"))),
                              {empCode});
    if (!q.next()) return {};
    return q.value(0).toString().trimmed() + QLatin1Char(' ') + q.value(1).toString();
}

} // namespace qv
