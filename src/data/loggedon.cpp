#include "data/loggedon.h"

#include "platform/session.h"

namespace qv {

int loggedOnUsers(Session& s) {
    Database& db = s.db();
    if (!db.isOpen() || !db.hasData() || !db.tableExists(Role::Data, QStringLiteral("logfile"))) return 0;
    // date-times are stored as UTC text, which orders as the times do
    const QString since = db.nowUtc().addSecs(-86400).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return db
        .scalar(QStringLiteral("SELECT COUNT(*) FROM data.logfile WHERE (date_off IS NULL OR date_off = '') "
                               "AND date_on > ?"),
                {since})
        .toInt();
}

} // namespace qv
