/*
 * Loads the report definitions shipped as a text resource and appends them to main.reports. The
 * whole resource is parsed and checked before the write transaction opens, so a malformed line
 * stops the job with the table untouched. Nothing here looks for rows already present:
 * writeStandardReports adds to whatever the table holds.
 */
#include "data/stdreports.h"

#include "platform/store/database.h"

#include <QFile>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerStdReportsResource() { Q_INIT_RESOURCE(data); }

namespace qv {

QList<StandardReport> standardReports() {
    registerStdReportsResource();
    QFile f(QStringLiteral(":/data/std_reports.txt"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        throw StoreError(err::FileDoesNotExist, QStringLiteral("The standard report definitions cannot be read"));
    QList<StandardReport> rows;
    bool header = true;
    int lineNo = 0;
    while (!f.atEnd()) {
        ++lineNo;
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        // The first line that is neither blank nor a # comment is taken as the column headings and
        // dropped unchecked.
        if (header) {
            header = false;
            continue;
        }
        // Empty fields count, so a row with blank relations still has its seven columns.
        const QStringList c = line.split(QLatin1Char('|'));
        if (c.size() != 7)
            throw StoreError(err::SqlError, QStringLiteral("std_reports.txt line %1: 7 columns expected").arg(lineNo));
        StandardReport r{c[0], c[1], c[2], c[3], c[4], {}, c[6] == QLatin1String("1")};
        // Gaps close up: "a,,b" gives the two keys a and b.
        for (const QString& s : c[5].split(QLatin1Char(','), Qt::SkipEmptyParts)) r.sort << s.trimmed();
        rows << r;
    }
    return rows;
}

void writeStandardReports(Database& db) {
    const QList<StandardReport> rows = standardReports();
    WriteTransaction tx(db);
    for (const StandardReport& r : rows) {
        QVariantList p{r.rep_name, r.rep_file, r.rep_class, r.main_file, r.relations};
        // Six order columns need six values: two sort keys are followed by four empty texts.
        for (int i = 0; i < 6; ++i) p << (i < r.sort.size() ? r.sort[i] : QStringLiteral(""));
        p << 0 << (r.mdayscale ? 1 : 0) << QStringLiteral("");
        db.exec(QStringLiteral("INSERT INTO main.reports (rep_name, rep_file, rep_class, main_file, relations, order1, "
                               "order2, order3, order4, order5, order6, user_def, mdayscale, ref) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                p);
    }
    tx.commit();
}

} // namespace qv
