/*
 * Runs one query on a database file over a short-lived read-only connection; a failed open,
 * prepare or execution counts as no row.
 */
#include "data/probefile.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

namespace qv {

bool probeHasRow(const QString& file, const QString& sql, const QVariantList& params) {
    // addDatabase replaces a connection of the same name, so each probe takes a fresh one.
    const QString name = QStringLiteral("qv_probe_") + QUuid::createUuid().toString(QUuid::Id128);
    bool found = false;
    {
        QSqlDatabase probe = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        probe.setDatabaseName(file);
        probe.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        if (probe.open()) {
            QSqlQuery q(probe);
            q.prepare(sql);
            for (const QVariant& p : params) q.addBindValue(p);
            found = q.exec() && q.next();
            q.finish();
        }
        probe.close();
    }
    // The block above has ended by now, because Qt wants the query and the connection object
    // destroyed before the name is removed.
    QSqlDatabase::removeDatabase(name);
    return found;
}

} // namespace qv
