/*
 * Runs one SQLite connection over several schemas: the program file as main, the data and archive
 * files attached to it, temp, and a bookkeeping file attached as sys that records sessions, locks
 * and markers. The program is opened first and the data folder attached after it. Writes go
 * through beginWrite, which takes file-lock gates, opens the transaction and checks the locks the
 * write depends on, then through commitWrite or rollbackWrite, which free the gates. A session
 * proves that it is alive by holding a byte of the data folder's lock file, so rows left behind by
 * one that ended count for nothing.
 */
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

#include <algorithm>
#include <atomic>

namespace qv {

namespace {

// Qt's connection names are shared by the whole process, so each opening takes a fresh number.
std::atomic<int> connectionCounter{0};

// The lock row that goes with exclusive use. unlockAll spares it, because releaseExclusive has to
// give back the byte and the row together.
const QString exclusiveResource = QStringLiteral("*exclusive*");

// SQLITE_BUSY / SQLITE_LOCKED: another session holds the file; SQLITE_CORRUPT /
// SQLITE_NOTADB: its pages are damaged, which a caller may repair.
StoreError engineError(int rc, const QString& text, const QString& sql) {
    // Extended result codes keep the primary code in their low byte: 261, a kind of busy, gives 5,
    // which is SQLITE_BUSY.
    const int primary = rc & 0xff;
    const int number = primary == SQLITE_BUSY || primary == SQLITE_LOCKED          ? err::FileInUse
                       : primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB ? err::TableCorrupted
                                                                                 : err::SqlError;
    return StoreError(number, text + QStringLiteral(" [") + sql.left(200) + QLatin1Char(']'));
}

QString hostName() {
    static const QString h = QSysInfo::machineHostName();
    return h;
}

} // namespace

Database::Database(QObject* parent) : QObject(parent) {}

Database::~Database() { close(); }

// The names data and arch must stay the same as those in the ATTACH statements of attachData and
// attachArchive.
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

// An error without a native code converts to 0 here and so ends up as a plain SqlError.
void Database::failWith(const QSqlError& e, const QString& sql) const {
    QString text = e.text().trimmed();
    if (text.isEmpty()) text = QStringLiteral("database error");
    throw engineError(e.nativeErrorCode().toInt(), text, sql);
}

// Closes whatever was open first, so a second call moves the object to another program folder
// under a new session id. If the file cannot be opened, the connection is unregistered again
// before the throw.
void Database::openProgram(const QString& programFolder, bool create) {
    close();
    const QString path = QDir(programFolder).filePath(QLatin1String(ProgramFile));
    if (!create && !QFileInfo::exists(path))
        throw StoreError(err::FileDoesNotExist, QStringLiteral("File \"%1\" does not exist").arg(path));
    if (create) QDir().mkpath(programFolder);
    connName_ = QStringLiteral("qv_session_%1").arg(++connectionCounter);
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connName_);
    db_.setDatabaseName(path);
    // This is how long SQLite itself waits for a busy file; takeGates applies the same limit to
    // its own waiting.
    db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(writeWaitMs_));
    if (!db_.open()) {
        const QString text = db_.lastError().text();
        // The handle must let go of the connection before removeDatabase, which otherwise finds it
        // still in use.
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(connName_);
        connName_.clear();
        throw StoreError(err::FileInUse, QStringLiteral("Cannot open %1: %2").arg(path, text));
    }
    programFolder_ = programFolder;
    sessionId_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // With a rollback journal a commit needs the readers off the file, which is why beginWrite
    // ends an open read transaction before it waits at a gate.
    exec(QStringLiteral("PRAGMA main.journal_mode=DELETE"));
    exec(QStringLiteral("PRAGMA main.synchronous=FULL"));
    exec(QStringLiteral("PRAGMA temp_store=FILE"));

    programLocks_ = std::make_unique<LockFile>();
    // a program folder that cannot be written has no gate: its tables are read only
    if (!programLocks_->open(QDir(programFolder).filePath(QLatin1String(ProgramLockFileName)))) programLocks_.reset();

    // A timer needs the application's event loop. Without an application object nothing polls by
    // itself, and pollChanges has to be called.
    if (QCoreApplication::instance()) {
        pollTimer_ = new QTimer(this);
        pollTimer_->setInterval(2'000);
        connect(pollTimer_, &QTimer::timeout, this, [this] {
            // An exception must not escape into the event loop. A poll that fails is simply made
            // again at the next tick.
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

// Takes the lock file and a session byte before touching the databases, then attaches data and
// sys, makes the session tables and enters this session. A failure up to the first ATTACH frees
// the byte as the local lock file is destroyed; a later one is undone by detachData.
void Database::attachData(const QString& dataFolder, bool create) {
    if (!isOpen()) throw StoreError(err::FileDoesNotExist, QStringLiteral("The program database is not open"));
    detachData();
    const QString path = QDir(dataFolder).filePath(QLatin1String(DataFile));
    if (!QFileInfo::exists(path)) {
        if (!create)
            throw StoreError(err::FileDoesNotExist, QStringLiteral("File \"%1\" does not exist").arg(path));
        QDir().mkpath(dataFolder);
    }
    auto locks = std::make_unique<LockFile>();
    if (!locks->open(QDir(dataFolder).filePath(QLatin1String(LockFileName))))
        throw StoreError(err::FileInUse,
                         QStringLiteral("The data folder %1 cannot be written: the folder or file is read-only")
                             .arg(dataFolder));
    // this session's own byte: held for as long as it is attached
    qint64 slot = -1;
    // Takes the first free byte: if other sessions hold slots 0 and 1, this one gets 2. The loop
    // stops there, since slot is no longer negative.
    for (qint64 i = 0; i < MaxSlots && slot < 0; ++i)
        if (locks->tryLock(off_t(SlotBase + i))) slot = i;
    if (slot < 0) throw StoreError(err::FileInUse, QStringLiteral("Too many sessions use the data folder %1").arg(dataFolder));
    // taken before looking, as exclusive use is: of a joining session and one taking
    // exclusive use at once, at least one sees the other
    if (locks->heldByOther(off_t(ExclusiveByte)))
        throw StoreError(err::FileInUse,
                         QStringLiteral("File access is denied: the data folder is in exclusive use by another session"));
    exec(QStringLiteral("ATTACH DATABASE ? AS data"), {path});
    // Set before the remaining steps, because detachData returns at once while dataFolder_ is
    // empty and could then undo nothing.
    dataFolder_ = dataFolder;
    dataLocks_ = std::move(locks);
    slot_ = slot;
    // locate prefers the data file to the program file, so a name resolved before this point may
    // now belong to another schema.
    invalidateDefs();
    try {
        exec(QStringLiteral("ATTACH DATABASE ? AS sys"), {QDir(dataFolder).filePath(QLatin1String(StoreFile))});
        exec(QStringLiteral("PRAGMA data.journal_mode=DELETE"));
        exec(QStringLiteral("PRAGMA data.synchronous=FULL"));
        exec(QStringLiteral("PRAGMA sys.journal_mode=DELETE"));
        exec(QStringLiteral("PRAGMA sys.synchronous=FULL"));
        ensureSessionTables();
        registerSession();
        dataVersion_ = scalar(QStringLiteral("PRAGMA data.data_version")).toInt();
    } catch (...) {
        detachData();
        throw;
    }
}

// The session's rows go first, while sys is still attached and the gate can still be taken. The
// byte is freed last, so the session counts as alive until its databases are detached.
void Database::detachData() {
    if (dataFolder_.isEmpty()) return;
    try {
        unregisterSession();
    } catch (const StoreError&) {
        // the rows of a session whose byte is free count for nothing
    }
    // Clearing the flag is enough: unregisterSession deletes the lock row, and closing the lock
    // file frees the exclusive byte.
    exclusive_ = false;
    // Cached statements name tables of the schemas about to go, so they are dropped before the
    // DETACH.
    clearStatements();
    for (const char* schemaName : {"sys", "data"}) {
        // Each schema has its own try, so that a failure on sys does not keep data attached.
        try {
            exec(QStringLiteral("DETACH DATABASE %1").arg(QLatin1String(schemaName)));
        } catch (const StoreError&) {
        }
    }
    dataLocks_.reset();   // closing it frees this session's byte
    slot_ = -1;
    dataFolder_.clear();
    invalidateDefs();
}

// The archive has no lock file, hence no session byte and no gate: writers to it meet only at
// SQLite's own file locks.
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

// Works from the inside out: the read or write transaction ends, the schemas are detached, the
// statements are finalised, and only then is the connection closed. On an object that was never
// opened it does no harm, which lets openProgram and the destructor call it freely.
void Database::close() {
    if (!connName_.isEmpty()) {
        if (readOpen_) closeRead();
        if (txDepth_ > 0) {
            try {
                exec(QStringLiteral("ROLLBACK"));
            } catch (const StoreError&) {
            }
            // Zeroed by hand so that the bookkeeping write in detachData begins a transaction of
            // its own. A gate still held from the abandoned write is not taken twice.
            txDepth_ = 0;
        }
        detachArchive();
        detachData();
        // Finalises even the statements still lent out, since none may outlive the connection.
        // Their Statement objects learn of it through closed_.
        clearStatements(true);
        db_.close();
        db_ = QSqlDatabase();
        handle_ = nullptr;
        QSqlDatabase::removeDatabase(connName_);
        connName_.clear();
    }
    // The data folder's lock file has gone with detachData, so only the program gate can still
    // need freeing. It must happen before programLocks_ is reset.
    releaseGates();
    programLocks_.reset();
    delete pollTimer_;
    pollTimer_ = nullptr;
    programFolder_.clear();
    invalidateDefs();
}

// ---- statements -------------------------------------------------------------

QSqlQuery Database::exec(const QString& sql, const QVariantList& params) {
    // Parameters are bound by position from 0, in list order. Forward only spares Qt from caching
    // rows, so a caller can walk the result just once.
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    if (!q.prepare(sql)) fail(q, sql);
    for (int i = 0; i < params.size(); ++i) q.bindValue(i, params.at(i));
    if (!q.exec()) fail(q, sql);
    return q;
}

QVariant Database::scalar(const QString& sql, const QVariantList& params) {
    QSqlQuery q = exec(sql, params);
    // Stays invalid when no row comes back. tableExists, indexMissing, holdsLock and markerExists
    // select a constant 1 and read presence from that.
    QVariant v;
    if (q.next()) v = q.value(0);
    q.finish();
    return v;
}

// Fetched once and remembered. close() clears it, because the pointer dies with the connection and
// the next opening has another.
sqlite3* Database::handle() {
    if (!handle_) {
        const QVariant h = db_.driver()->handle();
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0) handle_ = *static_cast<sqlite3* const*>(h.data());
        if (!handle_) throw StoreError(err::SqlError, QStringLiteral("The database engine is not available"));
    }
    return handle_;
}

// Keeps one compiled statement per SQL text and lends it to one Statement at a time. When the same
// text is wanted while its statement is lent, a second one is compiled and owned is set, which
// tells the borrower to finalise it itself.
sqlite3_stmt* Database::cachedStatement(const QString& sql, bool& owned) {
    owned = false;
    auto it = statements_.find(sql);
    if (it != statements_.end() && !lent_.contains(it.value())) {
        lent_.insert(it.value());
        return it.value();
    }
    sqlite3_stmt* st = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v3(handle(), utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &st,
                                      nullptr);
    if (rc != SQLITE_OK) {
        const QString text = QString::fromUtf8(sqlite3_errmsg(handle()));
        sqlite3_finalize(st);
        throw engineError(rc, text, sql);
    }
    if (it == statements_.end()) {
        statements_.insert(sql, st);
        lent_.insert(st);
    } else {
        owned = true;   // the cached one is in use further up the stack
    }
    return st;
}

void Database::clearStatements(bool closing) {
    // A statement a live Statement is still reading is finalised by that Statement, not
    // from under it; only the connection's end finalises every one, and then the
    // Statement leaves it alone.
    for (sqlite3_stmt* st : std::as_const(statements_)) {
        // The mark goes in either case: release looks in closed_ and orphans_ first, and a
        // statement found there is never lent again.
        const bool inUse = lent_.remove(st);
        if (inUse && !closing) {
            orphans_.insert(st);
            continue;
        }
        sqlite3_finalize(st);
        if (inUse) closed_.insert(st);
    }
    statements_.clear();
    if (closing) {
        for (sqlite3_stmt* st : std::as_const(orphans_)) sqlite3_finalize(st);
        closed_ += orphans_;
        orphans_.clear();
    }
}

// List entry 0 goes to SQLite's parameter 1 and so on. A placeholder beyond the end of the list
// reads as NULL, since release clears a cached statement's bindings before it is lent again.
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
        if (rc != SQLITE_OK) {
            const QString why = QString::fromUtf8(sqlite3_errmsg(db_.handle()));
            release();   // no destructor runs for a constructor that throws
            throw StoreError(err::SqlError, why);
        }
    }
}

Statement::~Statement() { release(); }

// Settles who disposes of the statement: one that was finalised with the connection is left alone,
// a private or orphaned one is finalised, and a cached one goes back for the next borrower.
// Clearing st_ makes a second call do nothing.
void Statement::release() {
    if (!st_) return;
    if (db_.closed_.remove(st_)) {
        // finalised with its connection
    } else if (owned_ || db_.orphans_.remove(st_)) {
        sqlite3_finalize(st_);
    } else {
        // The reset ends a result that was read only in part, which would otherwise keep its read
        // lock on the file.
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
        db_.lent_.remove(st_);
    }
    st_ = nullptr;
}

// Also runs statements that give no rows: the first call does the work and returns false, as
// openRead does with BEGIN.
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
        // Asked after the text, because fetching the text may convert the value and so change its
        // length in bytes.
        const int n = sqlite3_column_bytes(st_, i);
        // Empty text comes back as an empty string that is not null, which keeps it apart from the
        // invalid variant given for NULL.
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

// data_version moves when another connection commits to the data file, not for this connection's
// own commits, so the signal stands for outside changes only. Several commits between two polls
// give one signal.
bool Database::pollChanges() {
    if (!hasData()) return false;
    const int v = scalar(QStringLiteral("PRAGMA data.data_version")).toInt();
    if (v == dataVersion_) return false;
    dataVersion_ = v;
    Q_EMIT externalChange();
    return true;
}

// ---- transactions ------------------------------------------------------------

unsigned Database::needOf(Role r) {
    switch (r) {
    case Role::Data: return NeedData;
    case Role::Program: return NeedProgram;
    case Role::Archive:
    case Role::Temp: return 0;
    }
    return NeedData;
}

// Waiting writers queue in the kernel at the queue byte, and only its holder waits at
// the gate: one that has just written cannot take the gate again ahead of the others.
void Database::takeGates(unsigned need) {
    auto take = [this](LockFile* f, unsigned bit, const QString& folder) {
        // A program folder without a lock file has no gate to take, and a gate held since an outer
        // write is not taken again.
        if (!f || (gatesHeld_ & bit)) return;
        QElapsedTimer t;
        t.start();
        bool got = false;
        if (f->lock(off_t(QueueByte), writeWaitMs_)) {
            // Queue and gate share one time limit: with a wait of 5000 ms, 3000 ms spent in the
            // queue leave 2000 ms for the gate.
            got = f->lock(off_t(GateByte), int(std::max<qint64>(0, writeWaitMs_ - t.elapsed())));
            // Left whether or not the gate was won, so that the next writer in the queue can move
            // up to wait at the gate.
            f->unlock(off_t(QueueByte));
        }
        if (!got)
            throw StoreError(err::FileInUse,
                             QStringLiteral("File access is denied: another session has been writing to %1 for %2 "
                                            "seconds")
                                 .arg(folder, QString::number(writeWaitMs_ / 1000.0)));
        gatesHeld_ |= bit;
    };
    // Bookkeeping and data writes share one gate, recorded under NeedData for both, so
    // releaseGates has just two bits to look at.
    if (need & (NeedData | NeedBook)) take(dataLocks_.get(), NeedData, dataFolder_);
    if (need & NeedProgram) take(programLocks_.get(), NeedProgram, programFolder_);
}

void Database::releaseGates() {
    if ((gatesHeld_ & NeedData) && dataLocks_) dataLocks_->unlock(off_t(GateByte));
    if ((gatesHeld_ & NeedProgram) && programLocks_) programLocks_->unlock(off_t(GateByte));
    gatesHeld_ = 0;
    // the write is over: a read transaction it interrupted goes on with a new snapshot
    if (readDepth_ > 0 && !readOpen_ && txDepth_ == 0 && isOpen()) {
        try {
            openRead();
        } catch (const StoreError&) {
            // the reads go on one statement at a time
        }
    }
}

// A plain BEGIN takes no lock; the snapshot is fixed by the first read that follows. Each opening
// gets a new number, so rows read ahead in an earlier snapshot cannot pass for current ones.
void Database::openRead() {
    Statement(*this, QStringLiteral("BEGIN")).next();
    readOpen_ = true;
    snapshot_ = ++snapshots_;
}

void Database::closeRead() {
    // Cleared before the COMMIT, so that the state reads as closed even if both statements fail.
    readOpen_ = false;
    snapshot_ = 0;
    // COMMIT, not ROLLBACK: a TEMP table written meanwhile keeps what was written
    try {
        Statement(*this, QStringLiteral("COMMIT")).next();
    } catch (const StoreError&) {
        try {
            Statement(*this, QStringLiteral("ROLLBACK")).next();
        } catch (const StoreError&) {
        }
    }
}

// Counts the rows changed through this connection since it opened. Two equal readings mean that it
// changed no rows in between.
qint64 Database::totalChanges() { return sqlite3_total_changes64(handle()); }

ReadTransaction::ReadTransaction(Database& db) : db_(db) {
    // Only the outermost ReadTransaction opens anything. Begun inside a write it just counts, and
    // releaseGates opens the read once that write is over.
    if (db_.readDepth_++ == 0 && db_.txDepth_ == 0 && db_.isOpen()) {
        try {
            db_.openRead();
        } catch (...) {
            // No destructor runs for a constructor that throws, so the count is taken back here.
            --db_.readDepth_;
            throw;
        }
    }
}

ReadTransaction::~ReadTransaction() {
    // readOpen_ may be false here, when a write ended the read and it could not be opened again.
    if (--db_.readDepth_ == 0 && db_.readOpen_) db_.closeRead();
}

void Database::checkHeld(const QString& resource) {
    if (!holdsLock(resource)) throw LockLost(resource);
}

// Ends an open read, takes the gates, begins the transaction and then makes the checks, all before
// the caller writes a row. A nested call takes just the gates still lacking and deepens the count.
// If a check fails, this level is rolled back, which for a nested call dooms the outer transaction
// too.
void Database::beginWrite(unsigned need, const QString& requiredLock) {
    if (!hasData()) need &= ~unsigned(NeedData | NeedBook);
    const bool outer = txDepth_ == 0;
    // Noted before takeGates sets the bit: a nested write that brings the data gate into a
    // program-only transaction still has to pass the exclusive-use check.
    const bool hadData = gatesHeld_ & NeedData;
    // never queue at a gate holding a read lock: the gate's holder may be waiting for it
    if (outer && readOpen_) closeRead();
    try {
        takeGates(need);
        if (outer) {
            txAbort_ = false;
            exec(QStringLiteral("BEGIN"));
        }
        ++txDepth_;
    } catch (...) {
        // A nested call leaves the gates alone; they belong to the transaction that goes on around
        // it.
        if (outer) releaseGates();
        throw;
    }
    // checked inside the transaction, so that they hold until it commits
    try {
        // once per transaction: a nested write joins what was checked at its start
        if ((need & NeedData) && (outer || !hadData) && dataLocks_ && dataLocks_->heldByOther(off_t(ExclusiveByte)))
            throw StoreError(err::FileInUse,
                             QStringLiteral("File access is denied: the data folder is in exclusive use by another "
                                            "session"));
        // If fences applied here as well, a session that had lost a fenced lock could never take
        // it back.
        if (need == NeedBook) {
            // taking and giving back locks is not a write that depends on one
        } else if (hasData()) {
            // Fences apply to nested writes and whatever the role: once a fenced lock is lost,
            // even a write to a temp table is refused.
            for (const QString& f : std::as_const(fences_)) checkHeld(f);
            if (!requiredLock.isEmpty()) checkHeld(requiredLock);
        } else if (!requiredLock.isEmpty() || !fences_.isEmpty()) {
            // Without a data folder no lock can be held, so the one asked for counts as lost. The
            // error names the required lock or else the first fence.
            throw LockLost(requiredLock.isEmpty() ? fences_.constFirst() : requiredLock);
        }
    } catch (...) {
        rollbackWrite();
        throw;
    }
}

// Only the outermost call reaches the engine. There are no savepoints, so a nested write that was
// rolled back cannot be undone alone: the whole transaction is rolled back and the outer caller
// gets an error in place of its commit.
void Database::commitWrite() {
    if (txDepth_ <= 0) return;
    if (--txDepth_ > 0) return;
    if (txAbort_) {
        txAbort_ = false;
        try {
            exec(QStringLiteral("ROLLBACK"));
        } catch (const StoreError&) {
        }
        releaseGates();
        ++localChanges_;
        throw StoreError(err::SqlError, QStringLiteral("The transaction was rolled back"));
    }
    try {
        exec(QStringLiteral("COMMIT"));
    } catch (...) {
        // A COMMIT refused as busy leaves the transaction open, so it is ended here. If SQLite has
        // ended it already, the ROLLBACK fails and that is ignored.
        try {
            exec(QStringLiteral("ROLLBACK"));
        } catch (const StoreError&) {
        }
        releaseGates();
        ++localChanges_;
        throw;
    }
    releaseGates();
    ++localChanges_;
}

// At the outermost level this undoes the transaction and frees the gates. Further in it only sets
// txAbort_, so the outer code runs on until its own commit fails.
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
    releaseGates();
    // what was read ahead may hold the rolled-back writes
    ++localChanges_;
}

WriteTransaction::WriteTransaction(Database& db, Role role, const QString& requiredLock) : db_(db) {
    db_.beginWrite(Database::needOf(role), requiredLock);
}

WriteTransaction::~WriteTransaction() {
    // Leaving the scope without commit, by an exception too, undoes the write.
    if (!done_) db_.rollbackWrite();
}

void WriteTransaction::commit() {
    if (done_) return;
    // Set first, because commitWrite lowers the depth even when it throws. A second lowering from
    // the destructor would strike an enclosing transaction.
    done_ = true;
    db_.commitWrite();
}

// While the fence stands, each beginWrite except the bookkeeping's own checks that this session
// still holds the lock.
LockFence::LockFence(Database& db, const QString& resource) : db_(db) {
    db_.fences_.push_back(resource);
    // a transaction open already is checked now
    if (db_.txDepth_ > 0) {
        try {
            db_.checkHeld(resource);
        } catch (...) {
            db_.fences_.removeLast();
            throw;
        }
    }
}

LockFence::~LockFence() {
    // Takes off the newest entry, whichever fence it came from, so fences must be destroyed in the
    // reverse order of their making.
    if (!db_.fences_.isEmpty()) db_.fences_.removeLast();
}

// ---- tables -------------------------------------------------------------------

bool Database::tableExists(Role r, const QString& table) {
    // A schema that is not attached cannot be queried without an SQL error, so the answer for it
    // is given first.
    if (r == Role::Data && !hasData()) return false;
    if (r == Role::Archive && !hasArchive()) return false;
    const QString master = r == Role::Temp ? QStringLiteral("temp.sqlite_master")
                                           : schema(r) + QStringLiteral(".sqlite_master");
    return scalar(QStringLiteral("SELECT 1 FROM %1 WHERE type='table' AND name=? COLLATE NOCASE").arg(master),
                  {table})
        .isValid();
}

// Finds the schema a table lives in: a temp table hides one of the same name in the data file,
// which hides the program's, then the archive's. A table with a home is looked for there alone.
// Misses are not remembered, so a table created later is found. Empty means not found.
QString Database::locate(const QString& table) {
    const QString key = table.toLower();
    auto it = located_.constFind(key);
    if (it != located_.constEnd()) return it.value();
    if (auto home = homes_.constFind(key); home != homes_.constEnd()) {
        if (!tableExists(home.value(), table)) return {};
        located_.insert(key, schema(home.value()));
        return schema(home.value());
    }
    for (Role r : {Role::Temp, Role::Data, Role::Program, Role::Archive}) {
        if (tableExists(r, table)) {
            located_.insert(key, schema(r));
            return schema(r);
        }
    }
    return {};
}

// What was remembered under the old rule is dropped, so the next locate looks in the new home.
void Database::setHome(const QString& table, Role r) {
    homes_.insert(table.toLower(), r);
    located_.remove(table.toLower());
    defs_.remove(table.toLower());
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
    // Column 1 of table_info is the name and column 2 the declared type. _recno is skipped as the
    // row's number rather than a field, and so is a column whose type fromSql does not recognise.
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

// The drop, the new table and its registered index tags share one transaction, so a failure on the
// way leaves the old table in place.
void Database::createTable(Role r, const TableDef& def, bool replace) {
    const QString name = def.name.toLower();
    const QString qname = schema(r) + QLatin1Char('.') + quoteIdent(name);
    // AUTOINCREMENT keeps the number of a deleted row from being given out again.
    QStringList cols{QStringLiteral("_recno INTEGER PRIMARY KEY AUTOINCREMENT")};
    for (const auto& f : def.fields) cols << f.columnDeclaration();
    {
        WriteTransaction tx(*this, r);
        if (tableExists(r, name)) {
            if (!replace)
                throw StoreError(err::FileExists, QStringLiteral("File \"%1\" already exists").arg(name.toUpper()));
            exec(QStringLiteral("DROP TABLE %1").arg(qname));
        }
        exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(qname, cols.join(QStringLiteral(", "))));
        // Forgotten before buildIndex, which reads the new columns through tableDef and would
        // otherwise get the replaced table's.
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
        WriteTransaction tx(*this, r);
        exec(QStringLiteral("DROP TABLE IF EXISTS %1.%2").arg(schema(r), quoteIdent(name)));
        tx.commit();
    }
    defs_.remove(name);
    located_.remove(name);
    clearStatements();
}

void Database::renameTable(Role r, const QString& from, const QString& to) {
    {
        WriteTransaction tx(*this, r);
        exec(QStringLiteral("ALTER TABLE %1.%2 RENAME TO %3").arg(schema(r), quoteIdent(from.toLower()), quoteIdent(to.toLower())));
        tx.commit();
    }
    // Both names are forgotten: the old one is gone, and the new one may have been resolved to a
    // table in another schema.
    for (const QString& name : {from.toLower(), to.toLower()}) {
        defs_.remove(name);
        located_.remove(name);
    }
    clearStatements();
}

// ---- index tags -------------------------------------------------------------------

namespace {

// Gives the column as CREATE INDEX wants it, with DESC for a descending part. A key on a field the
// table lacks throws, which rolls back the index build around it.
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

// Builds one index per tag, counting from 1. Dropping each first lets it run again over existing
// indexes, and within createTable its transaction joins the one already open.
void Database::buildIndex(Role r, const TableIndex& idx) {
    const TableDef def = tableDef(idx.table);
    WriteTransaction tx(*this, r);
    for (int n = 1; n <= idx.tags.size(); ++n) {
        QStringList cols;
        for (const auto& k : idx.tags.at(n - 1).key) cols << keyColumn(def, k);
        const QString iname = schema(r) + QLatin1Char('.') + quoteIdent(idx.sqlName(n).toLower());
        exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(iname));
        // SQLite takes the schema on the index's name only; the table after ON stands bare and is
        // looked up in that same schema.
        exec(QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                 .arg(iname, quoteIdent(idx.table.toLower()), cols.join(QStringLiteral(", "))));
    }
    tx.commit();
    clearStatements();
}

void Database::dropIndex(Role r, const TableIndex& idx) {
    WriteTransaction tx(*this, r);
    for (int n = 1; n <= idx.tags.size(); ++n)
        exec(QStringLiteral("DROP INDEX IF EXISTS %1.%2").arg(schema(r), quoteIdent(idx.sqlName(n).toLower())));
    tx.commit();
    clearStatements();
}

// Goes by the index names alone and does not compare key columns, so a tag whose key has changed
// needs a call to buildIndex.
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

// The pointer leads into indexes_, so it should not be kept across a later registerIndex.
const TableIndex* Database::index(const QString& table) const {
    auto it = indexes_.constFind(table.toLower());
    return it == indexes_.constEnd() ? nullptr : &it.value();
}

// ---- sessions, locks and markers --------------------------------------------------

QDateTime Database::nowUtc() const { return clock_ ? clock_() : QDateTime::currentDateTimeUtc(); }

void Database::setWriteWait(int ms) {
    // One limit serves both the gates and SQLite's own busy wait. A negative value counts as 0.
    writeWaitMs_ = std::max(0, ms);
    if (isOpen()) sqlite3_busy_timeout(handle(), writeWaitMs_);
}

// The bookkeeping's own write: it queues at the data folder's gate and never moves
// the data file's change counter.
void Database::bookWrite(const std::function<void()>& fn) {
    // Within an open transaction this work becomes part of it: a lock row written there vanishes
    // again if that transaction is rolled back.
    beginWrite(NeedBook, {});
    try {
        fn();
    } catch (...) {
        rollbackWrite();
        throw;
    }
    commitWrite();
}

void Database::ensureSessionTables() {
    bookWrite([this] {
        // slot is UNIQUE, one row per byte, so registerSession has to delete the previous owner's
        // row before it inserts its own.
        exec(QStringLiteral("CREATE TABLE IF NOT EXISTS sys._sessions (id TEXT PRIMARY KEY, slot INTEGER NOT NULL "
                            "UNIQUE, user TEXT NOT NULL DEFAULT '', host TEXT NOT NULL DEFAULT '', pid INTEGER NOT "
                            "NULL DEFAULT 0, started INTEGER NOT NULL DEFAULT 0)"));
        // The primary key allows a resource one holder at a time; taking a lock over replaces the
        // row.
        exec(QStringLiteral("CREATE TABLE IF NOT EXISTS sys._locks (resource TEXT PRIMARY KEY, session TEXT NOT "
                            "NULL, taken INTEGER NOT NULL DEFAULT 0)"));
        exec(QStringLiteral("CREATE TABLE IF NOT EXISTS sys._markers (name TEXT PRIMARY KEY, session TEXT NOT "
                            "NULL DEFAULT '', made INTEGER NOT NULL DEFAULT 0)"));
    });
}

bool Database::slotAlive(qint64 slot) const {
    // This session's own byte is answered from slot_, since the lock file is asked only about
    // bytes held by others.
    if (slot == slot_) return true;
    return dataLocks_ && slot >= 0 && dataLocks_->heldByOther(off_t(SlotBase + slot));
}

void Database::registerSession() {
    bookWrite([&] {
        // whoever had this byte before is gone; so is every session whose byte is free
        QList<QPair<QString, qint64>> rows;
        {
            // The rows are gathered first and the query is gone before the deletes begin, so the
            // table does not change under a running read.
            QSqlQuery q = exec(QStringLiteral("SELECT id, slot FROM sys._sessions"));
            while (q.next()) rows.push_back({q.value(0).toString(), q.value(1).toLongLong()});
        }
        for (const auto& r : rows) {
            // Say this session has slot 2, and rows exist for 0 (held), 1 (free) and 2 (an earlier
            // owner). Row 0 stays, while 1 and 2 go with their locks. The test against slot_ is
            // needed because slotAlive answers true for this session's own byte.
            if (r.second != slot_ && slotAlive(r.second)) continue;
            exec(QStringLiteral("DELETE FROM sys._locks WHERE session=?"), {r.first});
            exec(QStringLiteral("DELETE FROM sys._sessions WHERE id=?"), {r.first});
        }
        // A null string would be bound as NULL, which the NOT NULL user column refuses, so it is
        // written as empty text.
        exec(QStringLiteral("INSERT INTO sys._sessions (id, slot, user, host, pid, started) VALUES (?,?,?,?,?,?)"),
             {sessionId_, slot_, user_.isNull() ? QStringLiteral("") : user_, hostName(), qint64(QCoreApplication::applicationPid()), nowSecs()});
    });
}

void Database::unregisterSession() {
    if (!hasData()) return;
    bookWrite([&] {
        exec(QStringLiteral("DELETE FROM sys._locks WHERE session=?"), {sessionId_});
        exec(QStringLiteral("DELETE FROM sys._sessions WHERE id=?"), {sessionId_});
    });
}

void Database::setSessionUser(const QString& user) {
    // Kept even without a data folder; registerSession writes it when one is attached.
    user_ = user;
    if (!hasData()) return;
    bookWrite([&] {
        exec(QStringLiteral("UPDATE sys._sessions SET user=? WHERE id=?"),
             {user.isNull() ? QStringLiteral("") : user, sessionId_});
    });
}

// Takes both a row and a held byte. After a crash the row remains, but the system frees the byte
// with the process, and the session counts as gone.
bool Database::isLive(const QString& id) {
    if (id == sessionId_) return hasData();
    if (!hasData()) return false;
    const QVariant slot = scalar(QStringLiteral("SELECT slot FROM sys._sessions WHERE id=?"), {id});
    return slot.isValid() && slotAlive(slot.toLongLong());
}

int Database::otherLiveSessions() {
    if (!hasData()) return 0;
    QList<qint64> slots;
    {
        QSqlQuery q = exec(QStringLiteral("SELECT slot FROM sys._sessions WHERE id<>?"), {sessionId_});
        while (q.next()) slots << q.value(0).toLongLong();
    }
    int n = 0;
    // A row bearing this session's own slot under another id is left from an earlier owner of the
    // byte and is not counted.
    for (qint64 slot : std::as_const(slots))
        if (slot != slot_ && slotAlive(slot)) ++n;
    return n;
}

// Takes the lock when it is free, already this session's, or left by a session that is no longer
// live. Taking it twice is not counted: one unlock gives it back. With a timeout of 0 there is a
// single try, and false means that somebody else held it or the file stayed busy.
bool Database::tryLock(const QString& resource, int timeoutMs) {
    if (!hasData()) throw StoreError(err::FileDoesNotExist, QStringLiteral("No data folder is open"));
    QElapsedTimer t;
    t.start();
    const int savedWait = writeWaitMs_;
    // Puts the session's usual wait back on every way out, by return or by exception.
    struct Restore {
        Database& db;
        int wait;
        ~Restore() {
            db.writeWaitMs_ = wait;
            if (db.isOpen()) sqlite3_busy_timeout(db.handle(), wait);
        }
    } restore{*this, savedWait};
    for (;;) {
        // every wait inside the try, at the gate or for the file, keeps to what is left
        const int left = int(std::max<qint64>(0, timeoutMs - t.elapsed()));
        if (txDepth_ == 0) {
            // With timeoutMs 1000 and 300 ms gone, the wait set for this try is 700 ms. Inside an
            // open transaction the usual wait stays in force.
            writeWaitMs_ = std::max(left, 1);
            sqlite3_busy_timeout(handle(), writeWaitMs_);
        }
        try {
            bool taken = false;
            bookWrite([&] {
                const QString holder =
                    scalar(QStringLiteral("SELECT session FROM sys._locks WHERE resource=?"), {resource}).toString();
                // Looking and taking happen in one bookkeeping write behind the gate, so two
                // sessions cannot both find the lock free.
                if (holder.isEmpty() || holder == sessionId_ || !isLive(holder)) {
                    exec(QStringLiteral("INSERT OR REPLACE INTO sys._locks (resource, session, taken) VALUES (?,?,?)"),
                         {resource, sessionId_, nowSecs()});
                    taken = true;
                }
            });
            if (taken) return true;
        } catch (const StoreError& e) {
            // another session's long write: try again until the time is up
            if (e.number() != err::FileInUse) throw;
        }
        if (t.elapsed() >= timeoutMs) return false;
        // Sleeps 50 ms between tries, or just what is left near the end: 20 ms when 20 remain.
        QThread::msleep(std::clamp<qint64>(timeoutMs - t.elapsed(), 1, 50));
    }
}

void Database::unlock(const QString& resource) {
    if (!hasData()) return;
    bookWrite([&] {
        // The session is part of the condition, so a lock that another session has taken over
        // meanwhile is left alone.
        exec(QStringLiteral("DELETE FROM sys._locks WHERE resource=? AND session=?"), {resource, sessionId_});
    });
}

void Database::unlockAll() {
    if (!hasData()) return;
    bookWrite([&] {
        exec(QStringLiteral("DELETE FROM sys._locks WHERE session=? AND resource<>?"), {sessionId_, exclusiveResource});
    });
}

QString Database::lockHolder(const QString& resource) {
    if (!hasData()) return {};
    const QString holder =
        scalar(QStringLiteral("SELECT session FROM sys._locks WHERE resource=?"), {resource}).toString();
    // A dead holder is reported as nobody. Its row stays until the lock is taken over or a joining
    // session clears it.
    if (holder.isEmpty() || !isLive(holder)) return {};
    return holder;
}

bool Database::holdsLock(const QString& resource) {
    if (!hasData()) return false;
    return scalar(QStringLiteral("SELECT 1 FROM sys._locks WHERE resource=? AND session=?"), {resource, sessionId_})
        .isValid();
}

// Asks for the whole data folder. It fails at once when another session is live, without waiting
// for it to leave; calling it again while exclusive use is held does nothing.
void Database::acquireExclusive() {
    if (!hasData()) throw StoreError(err::FileDoesNotExist, QStringLiteral("No data folder is open"));
    if (exclusive_) return;
    auto denied = [] {
        return StoreError(err::FileInUse,
                          QStringLiteral("File access is denied: a table is still open in another session"));
    };
    // the byte first, then the look: a session joining meanwhile sees the byte and stays out
    if (!dataLocks_->tryLock(off_t(ExclusiveByte))) throw denied();
    try {
        if (otherLiveSessions() > 0) throw denied();
        // The byte is what keeps others out. The row lets lockHolder name this session as the one
        // in exclusive use.
        bookWrite([&] {
            exec(QStringLiteral("INSERT OR REPLACE INTO sys._locks (resource, session, taken) VALUES (?,?,?)"),
                 {exclusiveResource, sessionId_, nowSecs()});
        });
    } catch (...) {
        // A refusal must not leave the byte taken, or no session could join or write to the data
        // folder.
        dataLocks_->unlock(off_t(ExclusiveByte));
        throw;
    }
    exclusive_ = true;
}

void Database::releaseExclusive() {
    if (!exclusive_) return;
    exclusive_ = false;
    if (dataLocks_) dataLocks_->unlock(off_t(ExclusiveByte));
    unlock(exclusiveResource);
}

void Database::createMarker(const QString& name) {
    if (!hasData()) throw StoreError(err::FileDoesNotExist, QStringLiteral("No data folder is open"));
    // Names are kept in lower case, as dropMarker and markerExists look them up. Making a marker
    // again replaces its session and time. Unlike locks, markers are not removed when their
    // session ends; they last until dropMarker.
    bookWrite([&] {
        exec(QStringLiteral("INSERT OR REPLACE INTO sys._markers (name, session, made) VALUES (?,?,?)"),
             {name.toLower(), sessionId_, nowSecs()});
    });
}

void Database::dropMarker(const QString& name) {
    if (!hasData()) return;
    bookWrite([&] {
        exec(QStringLiteral("DELETE FROM sys._markers WHERE name=?"), {name.toLower()});
    });
}

bool Database::markerExists(const QString& name) {
    if (!hasData()) return false;
    return scalar(QStringLiteral("SELECT 1 FROM sys._markers WHERE name=?"), {name.toLower()}).isValid();
}

void Database::compact(Role r) {
    // VACUUM fails while another statement is running or a transaction is open, so idle statements
    // are finalised here, and the caller must have no read or write transaction open.
    clearStatements();
    exec(QStringLiteral("VACUUM %1").arg(schema(r)));
}

QString Database::integrityCheck(Role r) {
    // scalar returns only the first row: "ok" for a sound schema, otherwise the first problem
    // found.
    return scalar(QStringLiteral("PRAGMA %1.integrity_check").arg(schema(r))).toString();
}

// ---- the data file's own check -----------------------------------------------------

namespace {

quint32 bigEndian(const QByteArray& b, int at, int n) {
    quint32 v = 0;
    // The first byte weighs most: 0x10 0x00 gives 16 * 256 = 4096.
    for (int i = 0; i < n; ++i) v = (v << 8) | quint8(b.at(at + i));
    return v;
}

// The mode's bits, not only this user's access: a file nobody may write is read-only
// even to an administrator's session.
bool noWriteBits(const QFileInfo& fi) {
    return !(fi.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther)) || !fi.isWritable();
}

} // namespace

// Goes from cheap checks to dear ones: header, size, schema and first pages, the quick check, then
// write access. The result is empty when there is no file or no problem, and otherwise a phrase to
// follow the file's name. It uses none of the session's own connection, so it can run before the
// folder is attached.
QString Database::dataFileProblem(const QString& folder) {
    const QString path = QDir(folder).filePath(QLatin1String(DataFile));
    const QFileInfo fi(path);
    if (!fi.exists()) return {};
    const QString damaged = QStringLiteral("is damaged");
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("cannot be read");
    const QByteArray head = f.read(100);
    const qint64 size = f.size();
    f.close();
    static const QByteArray magic("SQLite format 3\0", 16);
    if (size == 0) return damaged;
    // A file shorter than the magic is compared by the part it has, so a data file cut off after
    // 10 bytes is reported as damaged and not as foreign.
    if (!head.startsWith(magic.left(std::min<qsizetype>(head.size(), magic.size()))))
        return QStringLiteral("is not a Quorvella data file");
    if (head.size() < 100) return damaged;
    quint32 pageSize = bigEndian(head, 16, 2);
    // Two bytes cannot hold 65536, so the file format writes it as 1.
    if (pageSize == 1) pageSize = 65536;
    // A power of two shares no bit with the number below it: 4096 & 4095 is 0, while 5000 & 4999
    // is not.
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0) return damaged;
    if (size % pageSize != 0) return damaged;
    // the page count in the header is valid while its stamp matches the change counter
    if (bigEndian(head, 24, 4) == bigEndian(head, 92, 4) && qint64(bigEndian(head, 28, 4)) * pageSize != size)
        return damaged;

    // the schema and every table's first page, read through a connection that cannot
    // write; only a corrupt or foreign page counts (a hot journal waits for the opening)
    sqlite3* probe = nullptr;
    const QByteArray name = QFile::encodeName(path);
    int rc = sqlite3_open_v2(name.constData(), &probe, SQLITE_OPEN_READONLY, nullptr);
    auto run = [&](const QByteArray& sql, QByteArrayList* firstColumn) {
        sqlite3_stmt* st = nullptr;
        int r = sqlite3_prepare_v2(probe, sql.constData(), -1, &st, nullptr);
        // Runs the statement to its end. r is set back to SQLITE_OK after each row to keep the
        // loop going, and the final SQLITE_DONE is handed back as SQLITE_OK.
        while (r == SQLITE_OK && (r = sqlite3_step(st)) == SQLITE_ROW) {
            if (firstColumn) firstColumn->push_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            r = SQLITE_OK;
        }
        sqlite3_finalize(st);
        return r == SQLITE_DONE ? SQLITE_OK : r;
    };
    QByteArrayList tables;
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(probe, 5000);
        rc = run("SELECT name FROM sqlite_master WHERE type = 'table'", &tables);
    }
    for (const QByteArray& t : std::as_const(tables)) {
        if (rc != SQLITE_OK) break;
        QByteArray quoted = t;
        // A quote inside a table's name is doubled, so that it does not end the quoted name early.
        quoted.replace('"', "\"\"");
        rc = run("SELECT * FROM \"" + quoted + "\" LIMIT 1", nullptr);
    }
    // a small file is checked whole; a large one by the pages above, to open quickly
    bool sound = true;
    if (rc == SQLITE_OK && size <= 64LL * 1024 * 1024) {
        QByteArrayList result;
        rc = run("PRAGMA quick_check", &result);
        // If the check could not run, sound stays true and rc decides below: a busy file is not a
        // damaged one.
        sound = rc != SQLITE_OK || (result.size() == 1 && result.first() == "ok");
    }
    sqlite3_close(probe);
    const int primary = rc & 0xff;
    // Other failures, such as a busy file, are passed over here and left for the real opening to
    // report.
    if (!sound || primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) return damaged;

    // The folder counts as well as the file, since SQLite creates its rollback journal beside the
    // database.
    if (noWriteBits(fi) || noWriteBits(QFileInfo(folder)))
        return QStringLiteral("cannot be written: the folder or file is read-only");
    return {};
}

} // namespace qv
