/*
 * Prints the names of the users whose log rows of today are still open. The names are queried in
 * logon order, wrapped as one-column rows in memory and rendered through a layout that is
 * generated and saved just before printing.
 */
#include "data/loglist.h"

#include "platform/expr/reportevaluator.h"
#include "platform/report/layoutfile.h"
#include "platform/report/output.h"
#include "platform/report/renderer.h"
#include "platform/session.h"

#include <QTime>

namespace qv {

ReportLayout logListLayout() {
    return LayoutBuilder(QStringLiteral("loglist"), QStringLiteral("logfile"))
        .band(BandKind::PageHeader, 24)
        .text(QStringLiteral("Username"), {0, 0, 160, 14})
        .bold()
        .line({0, 18, 160, 0})
        .band(BandKind::Detail, 14)
        .field(QStringLiteral("username"), {0, 0, 160, 14})
        .build();
}

QStringList logListUsers(Session& s) {
    Database& db = s.db();
    if (!db.hasData() || !db.tableExists(Role::Data, QStringLiteral("logfile"))) return {};
    // the log keeps UTC; "today" is the user's own day
    const QString midnight = QDateTime(s.today(), QTime(0, 0)).toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // In a zone one hour ahead of UTC, local midnight becomes 23:00:00 of the day before. The
    // fixed-width text compares as the times do, and _recno settles equal logon times.
    QSqlQuery q = db.exec(QStringLiteral("SELECT username FROM data.logfile WHERE (date_off IS NULL OR date_off = '') AND date_on > ? "
                                         "ORDER BY date_on, _recno"),
                          {midnight});
    // A user with two open rows is listed twice.
    QStringList users;
    while (q.next()) users << q.value(0).toString();
    return users;
}

void printLogList(Session& s) {
    const ReportLayout layout = logListLayout();
    LayoutFile::save(s.programFolder, layout);
    QList<QVariantList> rows;
    for (const QString& u : logListUsers(s)) rows << QVariantList{u};
    // The column name must match the field that logListLayout puts in the detail band.
    MemoryRowSource source({QStringLiteral("username")}, rows);
    ExprReportEvaluator evaluator;
    evaluator.setDateSettings(s.dates);
    ReportRenderer renderer(layout, source, evaluator);
    renderer.setDateSettings(s.dates);
    printReport(s.ui(), renderer, layout.name);
}

} // namespace qv
