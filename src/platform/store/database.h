#pragma once
// One session's connection to the store: the program folder's program.db is the
// main database; the data folder's quorvella.db and the archive's archive.db are
// attached under fixed schema names; work tables and cursors are TEMP tables.
#include "platform/store/indexdef.h"
#include "platform/store/lockfile.h"
#include "platform/store/storeerror.h"
#include "platform/store/tabledef.h"

#include <QDateTime>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSet>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class QTimer;
struct sqlite3;
struct sqlite3_stmt;

namespace qv {

enum class Role { Program, Data, Archive, Temp };

class Database : public QObject {
    Q_OBJECT
public:
    explicit Database(QObject* parent = nullptr);
    ~Database() override;

    static constexpr const char* ProgramFile = "program.db";
    static constexpr const char* DataFile = "quorvella.db";
    static constexpr const char* ArchiveFile = "archive.db";

    // Opens (creating when asked) the program folder's database. Throws StoreError 1
    // when the file is missing and create is false.
    void openProgram(const QString& programFolder, bool create = false);
    bool isOpen() const;
    QString programFolder() const { return programFolder_; }

    // Attaches a data folder's database, detaching the one before (and releasing
    // this session's locks there). Registers this session in the folder's session table.
    void attachData(const QString& dataFolder, bool create = false);
    void detachData();
    bool hasData() const { return !dataFolder_.isEmpty(); }
    QString dataFolder() const { return dataFolder_; }
    static bool dataFileExists(const QString& folder);
    // Why the folder's data file must not be opened ("is damaged", "is not a Quorvella
    // data file", "cannot be written: the folder or file is read-only"), empty when it
    // may (or is not there). Reads the file's header, schema and first pages, and all
    // of a small file, without writing a byte.
    static QString dataFileProblem(const QString& folder);

    void attachArchive(const QString& archiveFolder, bool create = true);
    void detachArchive();
    bool hasArchive() const { return !archiveFolder_.isEmpty(); }

    // Closes everything: locks released, session row removed, connection closed.
    void close();

    static QString schema(Role r);   // main, data, arch, temp

    // ---- statements --------------------------------------------------------
    // Prepared, parameterised statements. Throws StoreError on failure.
    QSqlQuery exec(const QString& sql, const QVariantList& params = {});
    QVariant scalar(const QString& sql, const QVariantList& params = {});
    QSqlDatabase& connection() { return db_; }
    // The engine's own handle, for the store's hot paths (see Statement).
    sqlite3* handle();

    // Each write this session makes moves the local change counter.
    void noteWrite() { ++localChanges_; }
    // A stamp that moves whenever this session or (as seen at the last poll) another wrote.
    quint64 changeStamp() const { return localChanges_ + (quint64(dataVersion_) << 32); }
    // Polls PRAGMA data_version now; emits externalChange when another session wrote.
    bool pollChanges();
    // Nonzero while a read transaction (ReadTransaction) holds one snapshot of the
    // files; it changes whenever the snapshot does (a write in between ends it).
    quint64 readSnapshot() const { return snapshot_; }
    // Rows this connection has changed so far, by any statement.
    qint64 totalChanges();

    // ---- tables ------------------------------------------------------------
    bool tableExists(Role r, const QString& table);
    // The schema holding a table, searched temp, data, program, archive; empty when none.
    // A table given a home is found only there.
    QString locate(const QString& table);
    void setHome(const QString& table, Role r);
    // The table's definition, read from its columns' declarations (cached).
    TableDef tableDef(const QString& table);
    void createTable(Role r, const TableDef& def, bool replace = false);
    void dropTable(Role r, const QString& table);
    // Renames a table of a folder's database; its indexes follow it.
    void renameTable(Role r, const QString& from, const QString& to);
    QString qualified(const QString& table);   // "schema"."table", throws 1 when absent

    // ---- index tags ------------------------------------------------------------
    void buildIndex(Role r, const TableIndex& idx);
    void dropIndex(Role r, const TableIndex& idx);
    // True when any tag of the index is absent from the table's folder.
    bool indexMissing(Role r, const TableIndex& idx);
    // Registered index catalogue (table -> tags) used by aliases to resolve orders.
    void registerIndex(const TableIndex& idx);
    const TableIndex* index(const QString& table) const;

    // ---- sessions, locks and markers ----------------------------------------
    // The bookkeeping (sessions, record locks, markers) is a file of its own beside the
    // data file, so that it never counts as a data change; a session is alive exactly
    // while it holds its own byte of the lock file, whatever any clock says.
    static constexpr const char* StoreFile = "quorvella.sys";
    static constexpr const char* LockFileName = "quorvella.lck";
    static constexpr const char* ProgramLockFileName = "program.lck";
    // Bytes of the lock files: the write gate and its queue, exclusive use, then one
    // byte per attached session.
    static constexpr long long GateByte = 0, QueueByte = 1, ExclusiveByte = 2, SlotBase = 1024, MaxSlots = 4096;

    QString sessionId() const { return sessionId_; }
    void setSessionUser(const QString& user);
    // Other live sessions on the data folder.
    int otherLiveSessions();
    // True while the session is attached to this data folder and its process lives.
    bool isLive(const QString& sessionId);

    // A record lock named by resource (e.g. "time_pri:123"), tried for at most timeoutMs.
    bool tryLock(const QString& resource, int timeoutMs = 1000);
    void unlock(const QString& resource);
    void unlockAll();
    // The session holding a lock, empty when free (or held by a gone session).
    QString lockHolder(const QString& resource);
    // True while this session holds the lock.
    bool holdsLock(const QString& resource);

    // Exclusive use of the data folder: StoreError 1705 while another live session is
    // attached; while held, every data write of another session fails with 1705.
    void acquireExclusive();
    void releaseExclusive();
    bool isExclusive() const { return exclusive_; }

    void createMarker(const QString& name);
    void dropMarker(const QString& name);
    bool markerExists(const QString& name);

    // How long a write waits for the other sessions' writes before it fails with 1705.
    void setWriteWait(int ms);
    int writeWait() const { return writeWaitMs_; }

    void compact(Role r);   // VACUUM of the folder's database
    QString integrityCheck(Role r);

    // The session clock (UTC), settable by tests; it stamps rows, and decides nothing.
    QDateTime nowUtc() const;
    void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }

Q_SIGNALS:
    void externalChange();

private:
    friend class WriteTransaction;
    friend class ReadTransaction;
    friend class LockFence;
    // What a write transaction needs: the gates it queues at, and whether it writes data.
    enum Need : unsigned { NeedData = 1, NeedProgram = 2, NeedBook = 4 };
    static unsigned needOf(Role r);
    void beginWrite(unsigned need, const QString& requiredLock);
    void commitWrite();
    void rollbackWrite();
    void bookWrite(const std::function<void()>& fn);
    void takeGates(unsigned need);
    void releaseGates();
    void openRead();
    void closeRead();
    void checkHeld(const QString& resource);
    void registerSession();
    void unregisterSession();
    void ensureSessionTables();
    bool slotAlive(qint64 slot) const;
    void invalidateDefs() { defs_.clear(); located_.clear(); }
    qint64 nowSecs() const { return nowUtc().toSecsSinceEpoch(); }
    [[noreturn]] void fail(const QSqlQuery& q, const QString& sql) const;
    [[noreturn]] void failWith(const QSqlError& e, const QString& sql) const;

    QSqlDatabase db_;
    QString connName_;
    QString programFolder_, dataFolder_, archiveFolder_;
    QString sessionId_;
    QString user_;
    int txDepth_ = 0;
    int readDepth_ = 0;        // live ReadTransactions
    bool readOpen_ = false;    // their BEGIN is open (not suspended by a write)
    quint64 snapshot_ = 0, snapshots_ = 0;
    bool txAbort_ = false;
    unsigned gatesHeld_ = 0;
    std::unique_ptr<LockFile> dataLocks_, programLocks_;
    qint64 slot_ = -1;
    int writeWaitMs_ = 30'000;
    QStringList fences_;
    friend class Statement;
    sqlite3_stmt* cachedStatement(const QString& sql, bool& owned);
    void clearStatements(bool closing = false);
    QHash<QString, sqlite3_stmt*> statements_;
    // Cached statements a live Statement is using now; those cleared from the cache
    // meanwhile, which their Statement finalises when it is done with them; and those
    // the connection's end finalised under a live Statement.
    QSet<sqlite3_stmt*> lent_, orphans_, closed_;
    sqlite3* handle_ = nullptr;
    quint64 localChanges_ = 0;
    int dataVersion_ = 0;
    bool exclusive_ = false;
    QTimer* pollTimer_ = nullptr;
    std::function<QDateTime()> clock_;
    QHash<QString, TableDef> defs_;
    QHash<QString, QString> located_;
    QHash<QString, Role> homes_;
    QHash<QString, TableIndex> indexes_;
};

// A prepared statement run straight on the engine, kept by the Database for reuse:
// the store's navigation and writes go through it, other code uses Database::exec.
class Statement {
public:
    Statement(Database& db, const QString& sql, const QVariantList& params = {});
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool next();                       // the next row; false at the end
    int columns() const;
    QVariant value(int i) const;       // INTEGER -> qint64, REAL -> double, TEXT -> QString, BLOB -> QByteArray
    qint64 int64(int i) const;
    int changes() const;               // rows changed by the statement
    qint64 lastInsertId() const;

private:
    void release();

    Database& db_;
    sqlite3_stmt* st_ = nullptr;
    bool owned_ = false;
    QString sql_;
};

// A short write transaction; nested guards join the outer one. It locks only the
// files it writes: it queues at the write gate of the folder its role names (a data
// write never waits for program.db, TEMP work for nobody), and fails with 1705 while
// another session has exclusive use. Given a record lock, it checks inside the
// transaction that this session still holds it, and throws LockLost when not.
// Rolls back unless commit() was called.
class WriteTransaction {
public:
    explicit WriteTransaction(Database& db, Role role = Role::Data, const QString& requiredLock = {});
    WriteTransaction(Database& db, const QString& requiredLock) : WriteTransaction(db, Role::Data, requiredLock) {}
    ~WriteTransaction();
    void commit();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

private:
    Database& db_;
    bool done_ = false;
};

// One snapshot of the files for a run of reads: the engine's shared lock is taken once
// instead of by every statement, and every row read comes from the same state. Keep it
// short and never wait for the user inside it: while it lives no other session can
// commit. A write inside it ends it first (a writer never waits at the gate holding a
// read lock) and a new snapshot begins after the write. Joins an open transaction.
class ReadTransaction {
public:
    explicit ReadTransaction(Database& db);
    ~ReadTransaction();
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    Database& db_;
};

// While it lives, every write transaction of the Database checks that this session
// holds the lock (a screen's writes that depend on its record lock).
class LockFence {
public:
    LockFence(Database& db, const QString& resource);
    ~LockFence();
    LockFence(const LockFence&) = delete;
    LockFence& operator=(const LockFence&) = delete;

private:
    Database& db_;
};

} // namespace qv
