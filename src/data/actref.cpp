#include "data/actref.h"

#include "platform/session.h"

namespace qv {

namespace {
// The mark of the highest number given lives in the data folder beside the
// activities, so every session on the folder shares it.
const QString MarkTable = QStringLiteral("data._actref");
}

qint64 nextActRef(Session& s) {
    Database& db = s.db();
    // Joins the caller's transaction; on its own it still reads and marks atomically.
    WriteTransaction tx(db);
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (given INTEGER NOT NULL)").arg(MarkTable));
    const qint64 given = db.scalar(QStringLiteral("SELECT MAX(given) FROM %1").arg(MarkTable)).toLongLong();
    const qint64 inUse =
        db.scalar(QStringLiteral("SELECT MAX(act_ref) FROM %1").arg(db.qualified(QStringLiteral("activity"))))
            .toLongLong();
    const qint64 next = std::max(given, inUse) + 1;
    db.exec(QStringLiteral("DELETE FROM %1").arg(MarkTable));
    db.exec(QStringLiteral("INSERT INTO %1 (given) VALUES (?)").arg(MarkTable), {next});
    tx.commit();
    return next;
}

} // namespace qv
