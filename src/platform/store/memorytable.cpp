/*
 * Serves rows held by a MemoryTable to SQLite as a read-only virtual table. createMemoryTable
 * files an Entry under the lower-case table name in the connection's Registry, and the CREATE
 * statement it then runs makes connect pick that entry up. For a query, bestIndex writes the
 * usable constraints into a plan, filter turns the plan into a range of rows, and next, eof and
 * column walk that range. The mutex guards the map from connections to registries, not the tables
 * inside a registry.
 */
#include "platform/store/memorytable.h"

#include "platform/store/database.h"

#include <QHash>
#include <QMutex>
#include <sqlite3.h>

#include <algorithm>
#include <map>

namespace qv {

namespace {

constexpr const char* ModuleName = "qv_memory";

struct Entry {
    TableDef def;
    // Counts from 0 in def.fields, while orderColumns counts table columns with _recno as 0, so
    // the same field is keyField + 1 there.
    int keyField = -1;             // the leading order field, -1 when none (or not text)
    QList<int> orderColumns;       // the order fields as table columns (from 1), then _recno (0)
    std::shared_ptr<const MemoryTable> rows;
};

// The tables of one connection, by lower-case name; owned by the module, which the
// engine deletes when the connection closes.
struct Registry {
    sqlite3* handle = nullptr;
    QHash<QString, std::shared_ptr<const Entry>> tables;
    ~Registry();
};

// Never destroyed: a connection may close during the program's exit, after statics go.
QMutex& registriesMutex() {
    static auto* m = new QMutex;
    return *m;
}
std::map<sqlite3*, Registry*>& registries() {
    static auto* r = new std::map<sqlite3*, Registry*>;
    return *r;
}

// Takes the mutex itself, so it must not run on a thread that already holds it. Erasing the handle
// keeps a later connection at the same address from finding a deleted registry.
Registry::~Registry() {
    QMutexLocker lock(&registriesMutex());
    registries().erase(handle);
}

struct Table : sqlite3_vtab {
    Registry* registry = nullptr;
    QString name;
    // Shared with the registry, so the rows stay alive for this table even after the registry has
    // dropped or replaced the entry.
    std::shared_ptr<const Entry> entry;
};

struct Cursor : sqlite3_vtab_cursor {
    qint64 pos = 0, lo = 0, hi = 0;   // the scan covers [lo, hi)
    bool reverse = false;
};

class ContextSink final : public CellSink {
public:
    explicit ContextSink(sqlite3_context* c) : c_(c) {}
    // SQLITE_TRANSIENT makes the engine copy the bytes at once, so a MemoryTable may pass a view
    // of a short-lived buffer.
    void text(QByteArrayView v) override { sqlite3_result_text(c_, v.data(), int(v.size()), SQLITE_TRANSIENT); }
    void integer(qint64 v) override { sqlite3_result_int64(c_, v); }
    void real(double v) override { sqlite3_result_double(c_, v); }

private:
    sqlite3_context* c_;
};

class TextSink final : public CellSink {
public:
    QByteArray value;
    void text(QByteArrayView v) override { value = v.toByteArray(); }
    void integer(qint64 v) override { value = QByteArray::number(v); }
    void real(double v) override { value = QByteArray::number(v); }
};

// The engine releases the message with sqlite3_free, hence sqlite3_mprintf; the "%s" keeps percent
// signs in the text from being read as formats.
int fail(char** err, const QString& why) {
    *err = sqlite3_mprintf("%s", why.toUtf8().constData());
    return SQLITE_ERROR;
}

// _recno comes first, so field i of the definition is table column i + 1; bestIndex and column
// depend on that shift.
QString declaration(const TableDef& def) {
    QStringList cols{QStringLiteral("_recno INTEGER")};
    for (const FieldDef& f : def.fields) cols << f.columnDeclaration();
    return QStringLiteral("CREATE TABLE x (%1)").arg(cols.join(QStringLiteral(", ")));
}

int connect(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** out, char** err) {
    auto* registry = static_cast<Registry*>(aux);
    // argv[2] is the table name as given in the CREATE statement; it is lowered to match the
    // registry's keys.
    const QString name = argc > 2 ? QString::fromUtf8(argv[2]).toLower() : QString();
    const auto entry = registry->tables.value(name);
    if (!entry) return fail(err, QStringLiteral("The rows of %1 are no longer held").arg(name.toUpper()));
    const int rc = sqlite3_declare_vtab(db, declaration(entry->def).toUtf8().constData());
    if (rc != SQLITE_OK) return rc;
    auto* t = new Table;
    *static_cast<sqlite3_vtab*>(t) = {};
    t->registry = registry;
    t->name = name;
    t->entry = entry;
    *out = t;
    return SQLITE_OK;
}

int disconnect(sqlite3_vtab* v) {
    delete static_cast<Table*>(v);
    return SQLITE_OK;
}

// DROP TABLE: the rows go with the table.
int destroy(sqlite3_vtab* v) {
    auto* t = static_cast<Table*>(v);
    // Removes the name only while it still stands for this table's own entry, so a newer entry
    // under the same name survives.
    if (t->registry->tables.value(t->name) == t->entry) t->registry->tables.remove(t->name);
    delete t;
    return SQLITE_OK;
}

// The plan, passed to filter in idxStr: one letter per argument ('r' _recno, 'k' the
// leading key) and its operator ('=', '>', '<'; '>' and '<' include equality).
int bestIndex(sqlite3_vtab* v, sqlite3_index_info* info) {
    const Entry& e = *static_cast<Table*>(v)->entry;
    // At least 1, so that the division by n below also works for an empty table.
    const double n = double(std::max<qint64>(1, e.rows->rowCount()));
    QByteArray plan;
    double rows = n;
    bool unique = false;
    int arg = 0;
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        if (!c.usable) continue;
        char op = 0;
        switch (c.op) {
        case SQLITE_INDEX_CONSTRAINT_EQ: op = '='; break;
        case SQLITE_INDEX_CONSTRAINT_GT:
        case SQLITE_INDEX_CONSTRAINT_GE: op = '>'; break;
        case SQLITE_INDEX_CONSTRAINT_LT:
        case SQLITE_INDEX_CONSTRAINT_LE: op = '<'; break;
        default: continue;
        }
        char kind = 0;
        // A negative column is the rowid, which equals _recno here. Without a key field keyField +
        // 1 is 0, which this branch takes, so the key branch cannot match by accident.
        if (c.iColumn <= 0) {
            kind = 'r';
        } else if (c.iColumn == e.keyField + 1) {
            // The rows are sorted byte by byte; under another collation, such as NOCASE, equal
            // keys may lie apart and a range would miss some of them.
            const char* coll = sqlite3_vtab_collation(info, i);
            if (coll && sqlite3_stricmp(coll, "BINARY") != 0) continue;
            kind = 'k';
        } else {
            continue;
        }
        plan += kind;
        plan += op;
        // filter receives the values in this numbering, so the letter pairs must be added in the
        // same order: _recno >= 5 followed by key = 'B' gives "r>k=", with 5 as argv[0].
        info->aConstraintUsage[i].argvIndex = ++arg;
        // filter relies on this: it may return too many rows, as for _recno > 5, which is planned
        // as >= 5 and also yields record 5.
        info->aConstraintUsage[i].omit = 0;   // the engine checks every row again
        if (kind == 'r' && op == '=') unique = true;
        // Rough guesses for the planner: of 1000 rows, a key equality leaves 50 and one range
        // bound about 333.
        rows /= op == '=' ? (kind == 'r' ? n : 20.0) : 3.0;
    }
    // ORDER BY the stored order (or all of it reversed): the rows come in that order
    // (_recno is unique: the terms after it change nothing)
    bool asc = true, desc = true;
    // One direction must hold for all terms up to _recno, and the terms must follow orderColumns
    // from its start. A mixed ASC and DESC list clears both flags, and the engine then sorts by
    // itself.
    for (int i = 0; i < info->nOrderBy; ++i) {
        const auto& o = info->aOrderBy[i];
        const int col = std::max(0, o.iColumn);
        if (o.desc) asc = false;
        else desc = false;
        if (col == 0) break;
        if (i >= e.orderColumns.size() || e.orderColumns.at(i) != col) asc = desc = false;
    }
    int flags = 0;
    if (info->nOrderBy > 0 && (asc || desc)) {
        info->orderByConsumed = 1;
        if (desc) flags = 1;
    }
    info->idxNum = flags;
    info->idxStr = sqlite3_mprintf("%s", plan.constData());
    info->needToFreeIdxStr = 1;
    if (unique) {
        info->idxFlags = SQLITE_INDEX_SCAN_UNIQUE;
        rows = 1;
    }
    info->estimatedRows = sqlite3_int64(std::max(1.0, rows));
    info->estimatedCost = std::max(1.0, rows);
    return SQLITE_OK;
}

int open(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
    auto* c = new Cursor;
    *static_cast<sqlite3_vtab_cursor*>(c) = {};
    *out = c;
    return SQLITE_OK;
}

int close(sqlite3_vtab_cursor* c) {
    delete static_cast<Cursor*>(c);
    return SQLITE_OK;
}

QByteArray keyText(const Entry& e, qint64 row) {
    TextSink s;
    e.rows->cell(row, e.keyField, s);
    return s.value;
}

int filter(sqlite3_vtab_cursor* vc, int idxNum, const char* idxStr, int argc, sqlite3_value** argv) {
    auto* c = static_cast<Cursor*>(vc);
    const Entry& e = *static_cast<Table*>(vc->pVtab)->entry;
    const qint64 n = e.rows->rowCount();
    qint64 lo = 0, hi = n;
    const QByteArray plan(idxStr ? idxStr : "");
    // Each argument can only narrow the range left by the ones before it.
    for (int i = 0; i < argc && 2 * i + 1 < plan.size(); ++i) {
        const char kind = plan.at(2 * i), op = plan.at(2 * i + 1);
        sqlite3_value* v = argv[i];
        if (kind == 'r') {
            // _recno r is row r - 1; a value that is not a whole number narrows nothing
            if (sqlite3_value_type(v) != SQLITE_INTEGER) continue;
            // Clamping keeps r - 1 from overflowing and makes records outside the table give an
            // empty range: 0 ends with hi = 0, n + 1 with lo = n. In between, _recno = 5 gives [4,
            // 5), the single row 4.
            const qint64 r = std::clamp<qint64>(sqlite3_value_int64(v), 0, n + 1);
            if (op != '<') lo = std::max(lo, r - 1);
            if (op != '>') hi = std::min(hi, r);
        } else {
            if (sqlite3_value_type(v) != SQLITE_TEXT) continue;
            const QByteArray key(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
            // An equality runs both searches. With keys A, B, B, C and the value B, the first sets
            // lo to 1 and the second, starting there, sets hi to 3.
            if (op != '<') {
                qint64 a = lo, b = hi;   // the first row not below the key
                while (a < b) {
                    const qint64 m = a + (b - a) / 2;
                    if (keyText(e, m) < key) a = m + 1;
                    else b = m;
                }
                lo = a;
            }
            if (op != '>') {
                qint64 a = lo, b = hi;   // the first row above the key
                while (a < b) {
                    const qint64 m = a + (b - a) / 2;
                    if (key < keyText(e, m)) b = m;
                    else a = m + 1;
                }
                hi = a;
            }
        }
    }
    c->lo = lo;
    // Contradictory bounds may cross; this turns them into an empty range.
    c->hi = std::max(lo, hi);
    c->reverse = idxNum & 1;
    // On an empty range a reverse scan starts at lo - 1 and a forward one at hi, both of which eof
    // reports as the end.
    c->pos = c->reverse ? c->hi - 1 : c->lo;
    return SQLITE_OK;
}

int next(sqlite3_vtab_cursor* vc) {
    auto* c = static_cast<Cursor*>(vc);
    c->pos += c->reverse ? -1 : 1;
    return SQLITE_OK;
}

int eof(sqlite3_vtab_cursor* vc) {
    const auto* c = static_cast<Cursor*>(vc);
    // Both ends are tested because a reverse scan leaves the range below lo.
    return c->pos < c->lo || c->pos >= c->hi;
}

int column(sqlite3_vtab_cursor* vc, sqlite3_context* ctx, int col) {
    const auto* c = static_cast<Cursor*>(vc);
    if (col == 0) {
        sqlite3_result_int64(ctx, c->pos + 1);
        return SQLITE_OK;
    }
    ContextSink sink(ctx);
    static_cast<Table*>(vc->pVtab)->entry->rows->cell(c->pos, col - 1, sink);
    return SQLITE_OK;
}

int rowid(sqlite3_vtab_cursor* vc, sqlite3_int64* out) {
    *out = static_cast<Cursor*>(vc)->pos + 1;
    return SQLITE_OK;
}

// No xUpdate: the engine refuses every INSERT, UPDATE and DELETE.
const sqlite3_module& module() {
    // Static because the engine keeps the pointer for as long as a connection has the module
    // registered.
    static const sqlite3_module m = [] {
        sqlite3_module x{};
        x.iVersion = 1;
        x.xCreate = connect;
        x.xConnect = connect;
        x.xBestIndex = bestIndex;
        x.xDisconnect = disconnect;
        x.xDestroy = destroy;
        x.xOpen = open;
        x.xClose = close;
        x.xFilter = filter;
        x.xNext = next;
        x.xEof = eof;
        x.xColumn = column;
        x.xRowid = rowid;
        return x;
    }();
    return m;
}

Registry& registryOf(sqlite3* h) {
    QMutexLocker lock(&registriesMutex());
    auto it = registries().find(h);
    if (it != registries().end()) return *it->second;
    auto* r = new Registry;
    r->handle = h;
    if (sqlite3_create_module_v2(h, ModuleName, &module(), r, [](void* p) { delete static_cast<Registry*>(p); }) !=
        SQLITE_OK) {
        r->handle = nullptr;
        lock.unlock();
        delete r;
        throw StoreError(err::SqlError, QString::fromUtf8(sqlite3_errmsg(h)));
    }
    registries()[h] = r;
    return *r;
}

} // namespace

void createMemoryTable(Database& db, const TableDef& def, const QStringList& orderFields,
                       std::shared_ptr<const MemoryTable> rows) {
    Registry& registry = registryOf(db.handle());
    auto entry = std::make_shared<Entry>();
    entry->def = def;
    entry->rows = std::move(rows);
    for (const QString& f : orderFields) {
        // Unknown fields are refused before the old table is dropped, so this error leaves an
        // existing table of that name in place.
        const int i = def.indexOf(f);
        if (i < 0)
            throw StoreError(err::FieldNotFound,
                             QStringLiteral("Field \"%1\" is not found in %2").arg(f.toUpper(), def.name.toUpper()));
        entry->orderColumns << i + 1;
    }
    entry->orderColumns << 0;
    if (!orderFields.isEmpty()) {
        const FieldDef& lead = def.fields.at(entry->orderColumns.first() - 1);
        // filter compares keys as text bytes, so a leading field of another type leaves keyField
        // at -1 and conditions on it are checked row by row by the engine.
        if (lead.isText() || lead.type == 'D' || lead.type == 'T') entry->keyField = entry->orderColumns.first() - 1;
    }
    const QString name = def.name.toLower();
    db.dropTable(Role::Temp, name);
    // Must precede the CREATE, since connect looks the entry up while that statement runs.
    registry.tables.insert(name, entry);
    try {
        db.exec(QStringLiteral("CREATE VIRTUAL TABLE temp.%1 USING %2").arg(quoteIdent(name), QLatin1String(ModuleName)));
    } catch (...) {
        // Otherwise the registry would go on holding the rows of a table that was never made.
        registry.tables.remove(name);
        throw;
    }
}

} // namespace qv
