/*
 * Adds rows to one table through a single prepared INSERT. The constructor finds the table's
 * schema, works out a limit for each numeric field and compiles the statement; append then binds
 * one value per field, runs the statement in a write transaction and returns the new row's number.
 * Since the statement is tied to the connection it was compiled on, append must not be called once
 * that connection has closed.
 */
#include "platform/store/appender.h"

#include <sqlite3.h>

#include <cmath>

namespace qv {

Appender::Appender(Database& db, const QString& table, const QStringList& fields) : db_(db) {
    const TableDef def = db_.tableDef(table);
    const QString schema = db_.locate(table);
    role_ = schema == Database::schema(Role::Temp)      ? Role::Temp
            : schema == Database::schema(Role::Program) ? Role::Program
            : schema == Database::schema(Role::Archive) ? Role::Archive
                                                         : Role::Data;
    QStringList cols, marks;
    for (const QString& name : fields) {
        const FieldDef* f = def.field(name);
        if (!f)
            throw StoreError(err::FieldNotFound,
                             QStringLiteral("Field \"%1\" is not found in %2").arg(name.toUpper(), table.toUpper()));
        Rule r;
        r.field = *f;
        if (f->type == 'N' && f->width > 0) {
            // the shown number "-ddd.dd" is at most width characters
            const int digits = f->width - (f->decimals > 0 ? f->decimals + 1 : 0);
            // Width 8 with 2 decimals leaves 5 digits: a positive number must stay below 100000, a
            // negative one above -10000, because the minus sign takes a place.
            r.maxPositive = std::pow(10.0, std::max(1, digits));
            // With a single digit a sign has no room, so the limit is 0 and a negative number goes
            // to the field's own check.
            r.maxNegative = digits > 1 ? std::pow(10.0, digits - 1) : 0;
        }
        rules_.push_back(r);
        cols << quoteIdent(f->name.toLower());
        marks << QStringLiteral("?");
    }
    const QString sql = cols.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(db_.qualified(table))
                                       : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                             .arg(db_.qualified(table), cols.join(QLatin1Char(',')),
                                                  marks.join(QLatin1Char(',')));
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v3(db_.handle(), utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &st_,
                           nullptr) != SQLITE_OK) {
        const QString text = QString::fromUtf8(sqlite3_errmsg(db_.handle()));
        sqlite3_finalize(st_);
        st_ = nullptr;
        throw StoreError(err::SqlError, text);
    }
}

Appender::~Appender() { sqlite3_finalize(st_); }

qint64 Appender::append(const QVariantList& values) {
    if (values.size() != qsizetype(rules_.size()))
        throw StoreError(err::SqlError, QStringLiteral("%1 values for %2 fields").arg(values.size()).arg(rules_.size()));
    // A statement that has run refuses new bindings until it is reset. The last row's bindings
    // need no clearing, as each one is overwritten below.
    sqlite3_reset(st_);
    for (std::size_t i = 0; i < rules_.size(); ++i) {
        const Rule& r = rules_[i];
        const QVariant& v = values.at(qsizetype(i));
        const int at = int(i) + 1;
        int rc = SQLITE_OK;
        const int type = v.typeId();
        if (r.field.type == 'N' && (type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::LongLong)) {
            // Rounded before the limits are tested: 99999.996 with 2 decimals becomes 100000 and
            // no longer fits width 8.
            double x = roundTo(v.toDouble(), r.field.decimals);
            // out of its width (or not finite): the field's own check and message
            if (!std::isfinite(x) || (r.maxPositive > 0 && (x >= r.maxPositive || (x < 0 && -x >= r.maxNegative))))
                x = r.field.toStored(v).toDouble();
            rc = r.field.decimals == 0 ? sqlite3_bind_int64(st_, at, sqlite3_int64(x)) : sqlite3_bind_double(st_, at, x);
        } else {
            const QVariant stored = r.field.toStored(v);
            switch (stored.typeId()) {
            case QMetaType::LongLong:
            case QMetaType::Int:
            case QMetaType::Bool: rc = sqlite3_bind_int64(st_, at, stored.toLongLong()); break;
            case QMetaType::Double: rc = sqlite3_bind_double(st_, at, stored.toDouble()); break;
            case QMetaType::QByteArray: {
                const QByteArray b = stored.toByteArray();
                // SQLITE_TRANSIENT makes SQLite copy the bytes, which are gone by the time the
                // statement runs.
                rc = sqlite3_bind_blob64(st_, at, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QByteArray t = stored.toString().toUtf8();
                rc = sqlite3_bind_text64(st_, at, t.constData(), sqlite3_uint64(t.size()), SQLITE_TRANSIENT,
                                         SQLITE_UTF8);
            }
            }
        }
        if (rc != SQLITE_OK) throw StoreError(err::SqlError, QString::fromUtf8(sqlite3_errmsg(db_.handle())));
    }
    // Begun after the binding, so that a refused value never takes a gate. Inside a caller's own
    // write transaction this one merely nests, and many rows share one commit.
    WriteTransaction tx(db_, role_);
    const int rc = sqlite3_step(st_);
    if (rc != SQLITE_DONE) {
        const QString text = QString::fromUtf8(sqlite3_errmsg(db_.handle()));
        sqlite3_reset(st_);
        // The low byte is the primary result code. The throw leaves tx uncommitted, and its
        // destructor rolls back.
        throw StoreError((rc & 0xff) == SQLITE_BUSY ? err::FileInUse : err::SqlError, text);
    }
    const qint64 recno = sqlite3_last_insert_rowid(db_.handle());
    tx.commit();
    db_.noteWrite();
    return recno;
}

} // namespace qv
