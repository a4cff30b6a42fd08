#include "platform/store/database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSysInfo>
#include <QSqlError>
#include <QSqlDriver>
#include <QSqlRecord>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <sqlite3.h>

#include <atomic>
#include <csignal>
#include <cerrno>
#include <sys/types.h>
#include <unistd.h>

namespace qv {

namespace {

std::atomic<int> connectionCounter{0};

const QString exclusiveResource = QStringLiteral("*exclusive*");

bool processAlive(qint64 pid) {
    if (pid <= 0) return true;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// SQLITE_BUSY / SQLITE_LOCKED: another session holds the file.
StoreError engineError(int rc, const QString& text, const QString& sql) {
    return StoreError(rc == SQLITE_BUSY || rc == SQLITE_LOCKED ? err::FileInUse : err::SqlError,
                      text + QStringLiteral(" [") + sql.left(200) + QLatin1Char(']'));
}

QString hostName() {
    static const QString h = QSysInfo::machineHostName();
    return h;
}

} // namespace

Database::Database(QObject* parent) : QObject(parent) {}

Database::~Database() { close(); }

QString Database::schema(Role r) {
    switch (r) {
    case Role::Program: return QStringLiteral("main");
    case Role::Data: return QStringLiteral("data");
    case Role::Archive: return QStringLiteral("arch");
    case Role::Temp: return QStringLiteral("temp");
    }
    return QStringLiteral("main");
}

void Database::fail(const QSqlQuery& q, const QString& sql) const { failWith(q.lastError(), sql); }

void Database::failWith(const QSqlError& e, const QString& sql) const {
    QString text = e.text().trimmed();
    if (text.isEmpty()) text = QStringLiteral("database error");
    throw engineError(e.nativeErrorCode().toInt(), text, sql);
}

void Database::openProgram(const QString& programFolder, bool create) {
    close();
    const QString path = QDir(programFolder).filePath(QLatin1String(ProgramFile));
    if (!create && !QFileInfo::exists(path))
        throw StoreError(err::FileDoesNotExist, QStringLiteral("File \"%1\" does not exist").arg(path));
    if (create) QDir().mkpath(programFolder);
    connName_ = QStringLiteral("qv_session_%1").arg(++connectionCounter);
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connName_);
    db_.setDatabaseName(path);
    db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (!db_.open()) {
        const QString text = db_.lastError().text();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(connName_);
        connName_.clear();
        throw StoreError(err::FileInUse, QStringLiteral("Cannot open %1: %2").arg(path, text));
    }
    programFolder_ = programFolder;
    sessionId_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
    exec(QStringLiteral("PRAGMA main.journal_mode=DELETE"));
    exec(QStringLiteral("PRAGMA main.synchronous=FULL"));
    exec(QStringLiteral("PRAGMA temp_store=FILE"));

    if (QCoreApplication::instance()) {
        heartbeatTimer_ = new QTimer(this);
        heartbeatTimer_->setInterval(10'000);
        connect(heartbeatTimer_, &QTimer::timeout, this, [this] {
            try {
                heartbeat();
            } catch (const StoreError&) {
                // a busy moment; the next beat will do
            }
        });
        heartbeatTimer_->start();
        pollTimer_ = new QTimer(this);
        pollTimer_->setInterval(2'000);
        connect(pollTimer_, &QTimer::timeout, this, [this] {
            try {
                pollChanges();
            } catch (const StoreError&) {
            }
        });
        pollTimer_->start();
    }
}

bool Database::isOpen() const { return db_.isValid() && db_.isOpen(); }

bool Database::dataFileExists(const QString& folder) {
    return QFileInfo::exists(QDir(folder).filePath(QLatin1String(DataFile)));
}

void Database::attachData(const QString& dataFolder, bool create) {
    if (!isOpen()) throw StoreError(err::FileDoesNotExist, QStringLiteral("The program database is not open"));
    detachData();
    const QString path = QDir(dataFolder).filePath(QLatin1String(DataFile));
    if (!QFileInfo::exists(path)) {
        if (!create)
            throw StoreError(err::FileDoesNotExist, QStringLiteral("File \"%1\" does not exist").arg(path));
        QDir().mkpath(dataFolder);
    }
    exec(QStringLiteral("ATTACH DATABASE ? AS data"), {path});
    dataFolder_ = dataFolder;
    invalidateDefs();
    try {
        exec(QStringLiteral("PRAGMA data.journal_mode=DELETE"));
        exec(QStringLiteral("PRAGMA data.synchronous=FULL"));
        ensureSessionTables();
        registerSession();
        dataVersion_ = scalar(QStringLiteral("PRAGMA data.data_version")).toInt();
    } catch (...) {
        detachData();
        throw;
    }
}

void Database::detachData() {
    if (dataFolder_.isEmpty()) return;
    try {
        unregisterSession();
    } catch (const StoreError&) {
        // the row goes stale by itself
    }
    exclusive_ = false;
    clearStatements();
    try {
        exec(QStringLiteral("DETACH DATABASE data"));
    } catch (const StoreError&) {
    }
    dataFolder_.clear();
    invalidateDefs();
}

void Database::attachArchive(const QString& archiveFolder, bool create) {
    detachArchive();
    const QString path = QDir(archiveFolder).filePath(QLatin1String(ArchiveFile));
    if (!QFileInfo::exists(path)) {
        if (!create)
            throw StoreError(err::FileDoesNotExist, QStringLiteral("File \"%1\" does not exist").arg(path));
        QDir().mkpath(archiveFolder);
    }
    exec(QStringLiteral("ATTACH DATABASE ? AS arch"), {path});
    exec(QStringLiteral("PRAGMA arch.journal_mode=DELETE"));
    exec(QStringLiteral("PRAGMA arch.synchronous=FULL"));
    archiveFolder_ = archiveFolder;
    invalidateDefs();
}

void Database::detachArchive() {
    if (archiveFolder_.isEmpty()) return;
    clearStatements();
    try {
        exec(QStringLiteral("DETACH DATABASE arch"));
    } catch (const StoreError&) {
    }
    archiveFolder_.clear();
    invalidateDefs();
}

void Database::close() {
    if (!connName_.isEmpty()) {
        if (txDepth_ > 0) {
            try {
                exec(QStringLiteral("ROLLBACK"));
            } catch (const StoreError&) {
            }
            txDepth_ = 0;
        }
        detachArchive();
        detachData();
        clearStatements();
        db_.close();
        db_ = QSqlDatabase();
        handle_ = nullptr;
        QSqlDatabase::removeDatabase(connName_);
        connName_.clear();
    }
    delete heartbeatTimer_;
    heartbeatTimer_ = nullptr;
    delete pollTimer_;
    pollTimer_ = nullptr;
    programFolder_.clear();
    invalidateDefs();
}

// ---- statements -------------------------------------------------------------

QSqlQuery Database::exec(const QString& sql, const QVariantList& params) {
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    if (!q.prepare(sql)) fail(q, sql);
    for (int i = 0; i < params.size(); ++i) q.bindValue(i, params.at(i));
    if (!q.exec()) fail(q, sql);
    return q;
}

QVariant Database::scalar(const QString& sql, const QVariantList& params) {
    QSqlQuery q = exec(sql, params);
    QVariant v;
    if (q.next()) v = q.value(0);
    q.finish();
    return v;
}

sqlite3* Database::handle() {
    if (!handle_) {
        const QVariant h = db_.driver()->handle();
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0) handle_ = *static_cast<sqlite3* const*>(h.data());
        if (!handle_) throw StoreError(err::SqlError, QStringLiteral("The database engine is not available"));
    }
    return handle_;
}

sqlite3_stmt* Database::cachedStatement(const QString& sql, bool& owned) {
    owned = false;
    auto it = statements_.find(sql);
    if (it != statements_.end() && !sqlite3_stmt_busy(it.value())) return it.value();
    sqlite3_stmt* st = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v3(handle(), utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &st,
                                      nullptr);
    if (rc != SQLITE_OK) {
        const QString text = QString::fromUtf8(sqlite3_errmsg(handle()));
        sqlite3_finalize(st);
        throw engineError(rc, text, sql);
    }
    if (it == statements_.end())
        statements_.insert(sql, st);
    else
        owned = true;   // the cached one is in use further up the stack
    return st;
}

void Database::clearStatements() {
    for (sqlite3_stmt* st : std::as_const(statements_)) sqlite3_finalize(st);
    statements_.clear();
}

Statement::Statement(Database& db, const QString& sql, const QVariantList& params) : db_(db), sql_(sql) {
    st_ = db_.cachedStatement(sql, owned_);
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params.at(i);
        int rc = SQLITE_OK;
        if (!v.isValid() || v.isNull()) {
            rc = sqlite3_bind_null(st_, i + 1);
        } else {
            switch (v.typeId()) {
            case QMetaType::LongLong:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::Bool: rc = sqlite3_bind_int64(st_, i + 1, v.toLongLong()); break;
            case QMetaType::Double:
            case QMetaType::Float: rc = sqlite3_bind_double(st_, i + 1, v.toDouble()); break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                rc = sqlite3_bind_blob64(st_, i + 1, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QByteArray t = v.toString().toUtf8();
                rc = sqlite3_bind_text64(st_, i + 1, t.constData(), sqlite3_uint64(t.size()), SQLITE_TRANSIENT,
                                         SQLITE_UTF8);
            }
            }
        }
        if (rc != SQLITE_OK)
            throw StoreError(err::SqlError, QString::fromUtf8(sqlite3_errmsg(db_.handle())));
    }
}

Statement::~Statement() {
    if (owned_) {
        sqlite3_finalize(st_);
    } else {
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
    }
}

bool Statement::next() {
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    const QString text = QString::fromUtf8(sqlite3_errmsg(db_.handle()));
    sqlite3_reset(st_);
    throw engineError(rc, text, sql_);
}

int Statement::columns() const { return sqlite3_column_count(st_); }

QVariant Statement::value(int i) const {
    switch (sqlite3_column_type(st_, i)) {
    case SQLITE_INTEGER: return QVariant(qint64(sqlite3_column_int64(st_, i)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(st_, i));
    case SQLITE_TEXT: {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st_, i));
        const int n = sqlite3_column_bytes(st_, i);
        return n == 0 ? QVariant(QString(QLatin1String(""))) : QVariant(QString::fromUtf8(t, n));
    }
    case SQLITE_BLOB: {
        const auto* b = static_cast<const char*>(sqlite3_column_blob(st_, i));
        return QVariant(QByteArray(b, sqlite3_column_bytes(st_, i)));
    }
    default: return {};
    }
}

qint64 Statement::int64(int i) const { return sqlite3_column_int64(st_, i); }

int Statement::changes() const { return sqlite3_changes(db_.handle()); }

qint64 Statement::lastInsertId() const { return sqlite3_last_insert_rowid(db_.handle()); }

bool Database::pollChanges() {
    if (!hasData()) return false;
    const int v = scalar(QStringLiteral("PRAGMA data.data_version")).toInt();
    if (v == dataVersion_) return false;
    dataVersion_ = v;
    Q_EMIT externalChange();
    return true;
}

// ---- transactions ------------------------------------------------------------

void Database::beginWrite() {
    if (txDepth_++ > 0) return;
    txAbort_ = false;
    try {
        exec(QStringLiteral("BEGIN IMMEDIATE"));
    } catch (...) {
        txDepth_ = 0;
        throw;
    }
}

void Database::commitWrite() {
    if (txDepth_ <= 0) return;
    if (--txDepth_ > 0) return;
    if (txAbort_) {
        txAbort_ = false;
        exec(QStringLiteral("ROLLBACK"));
        throw StoreError(err::SqlError, QStringLiteral("The transaction was rolled back"));
    }
    try {
        exec(QStringLiteral("COMMIT"));
    } catch (...) {
        try {
            exec(QStringLiteral("ROLLBACK"));
        } catch (const StoreError&) {
        }
        throw;
    }
    ++localChanges_;
}

void Database::rollbackWrite() {
    if (txDepth_ <= 0) return;
    if (--txDepth_ > 0) {
        txAbort_ = true;
        return;
    }
    txAbort_ = false;
    try {
        exec(QStringLiteral("ROLLBACK"));
    } catch (const StoreError&) {
    }
    // what was read ahead may hold the rolled-back writes
    ++localChanges_;
}

WriteTransaction::WriteTransaction(Database& db) : db_(db) { db_.beginWrite(); }

WriteTransaction::~WriteTransaction() {
    if (!done_) db_.rollbackWrite();
}

void WriteTransaction::commit() {
    if (done_) return;
    done_ = true;
    db_.commitWrite();
}

// ---- tables -------------------------------------------------------------------

bool Database::tableExists(Role r, const QString& table) {
    if (r == Role::Data && !hasData()) return false;
    if (r == Role::Archive && !hasArchive()) return false;
    const QString master = r == Role::Temp ? QStringLiteral("temp.sqlite_master")
                                           : schema(r) + QStringLiteral(".sqlite_master");
    return scalar(QStringLiteral("SELECT 1 FROM %1 WHERE type='table' AND name=? COLLATE NOCASE").arg(master),
                  {table})
        .isValid();
}

QString Database::locate(const QString& table) {
    const QString key = table.toLower();
    auto it = located_.constFind(key);
    if (it != located_.constEnd()) return it.value();
    for (Role r : {Role::Temp, Role::Data, Role::Program, Role::Archive}) {
        if (tableExists(r, table)) {
            located_.insert(key, schema(r));
            return schema(r);
        }
    }
    return {};
}

QString Database::qualified(const QString& table) {
    const QString s = locate(table);
    if (s.isEmpty())
        throw StoreError(err::FileDoesNotExist, QStringLiteral("File \"%1\" does not exist").arg(table.toUpper()));
    return s + QLatin1Char('.') + quoteIdent(table.toLower());
}

TableDef Database::tableDef(const QString& table) {
    const QString key = table.toLower();
    auto it = defs_.constFind(key);
    if (it != defs_.constEnd()) return it.value();
    const QString s = locate(table);
    if (s.isEmpty())
        throw StoreError(err::FileDoesNotExist, QStringLiteral("File \"%1\" does not exist").arg(table.toUpper()));
    TableDef def;
    def.name = key;
    QSqlQuery q = exec(QStringLiteral("PRAGMA %1.table_info(%2)").arg(s, quoteIdent(key)));
    while (q.next()) {
        const QString name = q.value(1).toString();
        if (name == QLatin1String("_recno")) continue;
        auto f = FieldDef::fromSql(name, q.value(2).toString());
        if (f) def.fields.push_back(*f);
    }
    defs_.insert(key, def);
    return def;
}

void Database::createTable(Role r, const TableDef& def, bool replace) {
    const QString name = def.name.toLower();
    const QString qname = schema(r) + QLatin1Char('.') + quoteIdent(name);
    QStringList cols{QStringLiteral("_recno INTEGER PRIMARY KEY AUTOINCREMENT")};
    for (const auto& f : def.fields) {
        QString c = quoteIdent(f.name.toLower()) + QLatin1Char(' ') + f.sqlType();
        switch (f.type) {
        case 'C':
        case 'M':
        case 'D':
        case 'T': c += QStringLiteral(" NOT NULL DEFAULT ''"); break;
        case 'N':
        case 'L': c += QStringLiteral(" NOT NULL DEFAULT 0"); break;
        default: break;
        }
        cols << c;
    }
    {
        WriteTransaction tx(*this);
        if (tableExists(r, name)) {
            if (!replace)
                throw StoreError(err::FileExists, QStringLiteral("File \"%1\" already exists").arg(name.toUpper()));
            exec(QStringLiteral("DROP TABLE %1").arg(qname));
        }
        exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(qname, cols.join(QStringLiteral(", "))));
        defs_.remove(name);
        located_.remove(name);
        if (const TableIndex* idx = index(name)) buildIndex(r, *idx);
        tx.commit();
    }
    clearStatements();
}

void Database::dropTable(Role r, const QString& table) {
    const QString name = table.toLower();
    {
        WriteTransaction tx(*this);
        exec(QStringLiteral("DROP TABLE IF EXISTS %1.%2").arg(schema(r), quoteIdent(name)));
        tx.commit();
    }
    defs_.remove(name);
    located_.remove(name);
    clearStatements();
}

// ---- index tags -------------------------------------------------------------------

namespace {

QString keyColumn(const TableDef& def, const KeyPart& k) {
    const FieldDef* f = def.field(k.field);
    if (!f)
        throw StoreError(err::FieldNotFound,
                         QStringLiteral("Field \"%1\" is not found in %2").arg(k.field.toUpper(), def.name.toUpper()));
    QString col = quoteIdent(f->name.toLower());
    if (k.descending) col += QStringLiteral(" DESC");
    return col;
}

} // namespace

void Database::buildIndex(Role r, const TableIndex& idx) {
    const TableDef def = tableDef(idx.table);
    WriteTransaction tx(*this);
    for (int n = 1; n <= idx.tags.size(); ++n) {
        QStringList cols;
        for (const auto& k : idx.tags.at(n - 1).key) cols << keyColumn(def, k);
        const QString iname = schema(r) + QLatin1Char('.') + quoteIdent(idx.sqlName(n).toLower());
        exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(iname));
        exec(QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                 .arg(iname, quoteIdent(idx.table.toLower()), cols.join(QStringLiteral(", "))));
    }
    tx.commit();
    clearStatements();
}

void Database::dropIndex(Role r, const TableIndex& idx) {
    WriteTransaction tx(*this);
    for (int n = 1; n <= idx.tags.size(); ++n)
        exec(QStringLiteral("DROP INDEX IF EXISTS %1.%2").arg(schema(r), quoteIdent(idx.sqlName(n).toLower())));
    tx.commit();
    clearStatements();
}

bool Database::indexMissing(Role r, const TableIndex& idx) {
    const QString master = schema(r) + QStringLiteral(".sqlite_master");
    for (int n = 1; n <= idx.tags.size(); ++n) {
        if (!scalar(QStringLiteral("SELECT 1 FROM %1 WHERE type='index' AND name=? COLLATE NOCASE").arg(master),
                    {idx.sqlName(n)})
                 .isValid())
            return true;
    }
    return false;
}

void Database::registerIndex(const TableIndex& idx) { indexes_.insert(idx.table.toLower(), idx); }

const TableIndex* Database::index(const QString& table) const {
    auto it = indexes_.constFind(table.toLower());
    return it == indexes_.constEnd() ? nullptr : &it.value();
}

// ---- sessions, locks and markers --------------------------------------------------

QDateTime Database::nowUtc() const { return clock_ ? clock_() : QDateTime::currentDateTimeUtc(); }

void Database::ensureSessionTables() {
    WriteTransaction tx(*this);
    exec(QStringLiteral("CREATE TABLE IF NOT EXISTS data._sessions (id TEXT PRIMARY KEY, user TEXT NOT NULL "
                        "DEFAULT '', host TEXT NOT NULL DEFAULT '', pid INTEGER NOT NULL DEFAULT 0, started "
                        "INTEGER NOT NULL DEFAULT 0, heartbeat INTEGER NOT NULL DEFAULT 0)"));
    exec(QStringLiteral("CREATE TABLE IF NOT EXISTS data._locks (resource TEXT PRIMARY KEY, session TEXT NOT "
                        "NULL, taken INTEGER NOT NULL DEFAULT 0)"));
    tx.commit();
}

void Database::registerSession() {
    WriteTransaction tx(*this);
    // While another live session uses the folder exclusively, nobody else may join.
    const QString holder = scalar(QStringLiteral("SELECT session FROM data._locks WHERE resource=?"),
                                  {exclusiveResource})
                               .toString();
    if (!holder.isEmpty() && holder != sessionId_ && isLive(holder))
        throw StoreError(err::FileInUse,
                         QStringLiteral("File access is denied: the data folder is in exclusive use by another session"));
    const qint64 now = nowSecs();
    exec(QStringLiteral("INSERT OR REPLACE INTO data._sessions (id, user, host, pid, started, heartbeat) VALUES "
                        "(?,?,?,?,?,?)"),
         {sessionId_, user_, hostName(), qint64(QCoreApplication::applicationPid()), now, now});
    // Rows of sessions long gone, and their locks, are cleared on the way in.
    exec(QStringLiteral("DELETE FROM data._sessions WHERE heartbeat < ?"), {now - 10 * staleAfter_});
    exec(QStringLiteral("DELETE FROM data._locks WHERE session NOT IN (SELECT id FROM data._sessions)"));
    tx.commit();
    lastBeat_ = now;
}

void Database::unregisterSession() {
    if (!hasData()) return;
    WriteTransaction tx(*this);
    exec(QStringLiteral("DELETE FROM data._locks WHERE session=?"), {sessionId_});
    exec(QStringLiteral("DELETE FROM data._sessions WHERE id=?"), {sessionId_});
    tx.commit();
}

void Database::setSessionUser(const QString& user) {
    user_ = user;
    if (!hasData()) return;
    WriteTransaction tx(*this);
    exec(QStringLiteral("UPDATE data._sessions SET user=? WHERE id=?"), {user, sessionId_});
    tx.commit();
}

void Database::heartbeat() {
    if (!hasData()) return;
    const qint64 now = nowSecs();
    WriteTransaction tx(*this);
    QSqlQuery q = exec(QStringLiteral("UPDATE data._sessions SET heartbeat=? WHERE id=?"), {now, sessionId_});
    const bool present = q.numRowsAffected() > 0;
    q.finish();
    tx.commit();
    lastBeat_ = now;
    // A row removed by another session that took us for gone: join again.
    if (!present) registerSession();
}

bool Database::isLive(const QString& id) {
    if (id == sessionId_) return true;
    QSqlQuery q = exec(QStringLiteral("SELECT host, pid, heartbeat FROM data._sessions WHERE id=?"), {id});
    if (!q.next()) return false;
    const QString host = q.value(0).toString();
    const qint64 pid = q.value(1).toLongLong();
    const qint64 beat = q.value(2).toLongLong();
    q.finish();
    if (beat < nowSecs() - staleAfter_) return false;
    if (host == hostName() && pid != QCoreApplication::applicationPid() && !processAlive(pid)) return false;
    return true;
}

int Database::otherLiveSessions() {
    if (!hasData()) return 0;
    QStringList ids;
    QSqlQuery q = exec(QStringLiteral("SELECT id FROM data._sessions WHERE id<>?"), {sessionId_});
    while (q.next()) ids << q.value(0).toString();
    q.finish();
    int n = 0;
    for (const auto& id : ids)
        if (isLive(id)) ++n;
    return n;
}

bool Database::tryLock(const QString& resource, int timeoutMs) {
    if (!hasData()) throw StoreError(err::FileDoesNotExist, QStringLiteral("No data folder is open"));
    QElapsedTimer t;
    t.start();
    for (;;) {
        try {
            WriteTransaction tx(*this);
            const QString holder =
                scalar(QStringLiteral("SELECT session FROM data._locks WHERE resource=?"), {resource}).toString();
            if (holder.isEmpty() || holder == sessionId_ || !isLive(holder)) {
                exec(QStringLiteral("INSERT OR REPLACE INTO data._locks (resource, session, taken) VALUES (?,?,?)"),
                     {resource, sessionId_, nowSecs()});
                tx.commit();
                return true;
            }
        } catch (const StoreError& e) {
            // another session's long write: try again until the time is up
            if (e.number() != err::FileInUse) throw;
        }
        if (t.elapsed() >= timeoutMs) return false;
        QThread::msleep(50);
    }
}

void Database::unlock(const QString& resource) {
    if (!hasData()) return;
    WriteTransaction tx(*this);
    exec(QStringLiteral("DELETE FROM data._locks WHERE resource=? AND session=?"), {resource, sessionId_});
    tx.commit();
}

void Database::unlockAll() {
    if (!hasData()) return;
    WriteTransaction tx(*this);
    exec(QStringLiteral("DELETE FROM data._locks WHERE session=? AND resource<>?"), {sessionId_, exclusiveResource});
    tx.commit();
}

QString Database::lockHolder(const QString& resource) {
    if (!hasData()) return {};
    const QString holder =
        scalar(QStringLiteral("SELECT session FROM data._locks WHERE resource=?"), {resource}).toString();
    if (holder.isEmpty() || !isLive(holder)) return {};
    return holder;
}

void Database::acquireExclusive() {
    if (!hasData()) throw StoreError(err::FileDoesNotExist, QStringLiteral("No data folder is open"));
    WriteTransaction tx(*this);
    if (otherLiveSessions() > 0)
        throw StoreError(err::FileInUse,
                         QStringLiteral("File access is denied: a table is still open in another session"));
    exec(QStringLiteral("INSERT OR REPLACE INTO data._locks (resource, session, taken) VALUES (?,?,?)"),
         {exclusiveResource, sessionId_, nowSecs()});
    tx.commit();
    exclusive_ = true;
}

void Database::releaseExclusive() {
    if (!exclusive_) return;
    unlock(exclusiveResource);
    exclusive_ = false;
}

void Database::createMarker(const QString& name) {
    WriteTransaction tx(*this);
    exec(QStringLiteral("CREATE TABLE IF NOT EXISTS data.%1 (session TEXT NOT NULL DEFAULT '', made INTEGER NOT "
                        "NULL DEFAULT 0)")
             .arg(quoteIdent(name.toLower())));
    exec(QStringLiteral("INSERT INTO data.%1 (session, made) VALUES (?,?)").arg(quoteIdent(name.toLower())),
         {sessionId_, nowSecs()});
    tx.commit();
}

void Database::dropMarker(const QString& name) { dropTable(Role::Data, name); }

bool Database::markerExists(const QString& name) { return tableExists(Role::Data, name); }

void Database::compact(Role r) {
    clearStatements();
    exec(QStringLiteral("VACUUM %1").arg(schema(r)));
}

QString Database::integrityCheck(Role r) {
    return scalar(QStringLiteral("PRAGMA %1.integrity_check").arg(schema(r))).toString();
}

} // namespace qv
