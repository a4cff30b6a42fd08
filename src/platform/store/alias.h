#pragma once
// A work area over one table: a record pointer moved by keyset queries that read
// ahead a window of rows, an order, a filter, relations to child aliases, and
// writes that go through at once or wait in a row buffer.
#include "platform/store/database.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <vector>

namespace qv {

// A filter condition: SQL over the table's quoted columns with ? placeholders,
// and the values bound to them. Built by code or by the expression language.
struct Predicate {
    QString sql;
    QVariantList params;
    bool isEmpty() const { return sql.isEmpty(); }
    static Predicate equals(const QString& field, const QVariant& value);
    Predicate operator&&(const Predicate& other) const;
};

enum class SeekMode {
    Exact,   // the given key columns equal the values
    Prefix,  // as Exact, but the last text value need only begin the column
    Soft     // as Prefix; when nothing matches, lands on the next key (or eof)
};

class Alias {
public:
    Alias(Database& db, const QString& table, const QString& name = {});
    ~Alias();
    Alias(const Alias&) = delete;
    Alias& operator=(const Alias&) = delete;

    // Points the alias at another table (or the same one afresh): order, filter,
    // scope, relations and buffer are dropped. References to the alias stay valid.
    void reopen(const QString& table);
    // Closes the alias; every use until the next reopen throws StoreError.
    void close();
    bool isOpen() const { return open_; }

    QString name() const { return name_; }
    QString table() const { return table_; }
    const TableDef& def() const { return def_; }
    // The field's place in def() (remembered per name), -1 when it has none.
    int fieldIndex(const QString& field) const;
    Database& database() { return db_; }

    // ---- order ---------------------------------------------------------------
    // 0 is the stored order (_recno); n the n-th tag of the table's index.
    void setOrder(int n);
    void setOrder(const QString& tag);
    // An order given directly as key columns (for work tables and cursors).
    void setOrderFields(const QStringList& fields);
    int order() const { return order_; }
    QString orderTag() const;
    QStringList orderFields() const { return keyFields_; }

    // ---- navigation ----------------------------------------------------------
    bool goTop();
    bool goBottom();
    bool skip(int n = 1);
    bool go(qint64 recno);
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    qint64 recno() const { return eof_ ? 0 : recno_; }
    // Seeks by the current order's leading key columns; true when found.
    bool seek(const QVariantList& key, SeekMode mode = SeekMode::Exact);
    bool found() const { return found_; }

    // ---- filter and scope ----------------------------------------------------
    void setFilter(const Predicate& p);
    void clearFilter();
    const Predicate& filter() const { return filter_; }
    // Restricts the alias to rows whose leading key columns equal the values
    // (what a one-to-many relation sets on its child).
    void setScope(const QStringList& fields, const QVariantList& values);
    void clearScope();

    qint64 count();   // rows that pass the filter and scope

    // ---- relations -----------------------------------------------------------
    // Whenever this alias moves, the child seeks parentFields' values in its order.
    // One-to-many also scopes the child to the matching rows.
    void setRelation(Alias& child, const QStringList& parentFields, bool oneToMany = false);
    void clearRelations();

    // ---- data ----------------------------------------------------------------
    QVariant value(const QString& field) const;     // typed; empty value at eof
    QString text(const QString& field) const;       // the stored text
    QString padded(const QString& field) const;     // a C field padded to its width
    QVariantMap row() const;
    void replace(const QString& field, const QVariant& v);
    void replace(const QVariantMap& values);
    // Adds a row (blank but for values) and stands on it.
    qint64 append(const QVariantMap& values = {});
    void remove();   // deletes the current row; the pointer stays until moved

    // ---- row buffering -------------------------------------------------------
    void setBuffering(bool on);
    bool buffering() const { return buffering_; }
    bool modified() const { return !pending_.isEmpty() || pendingAppend_; }
    void tableUpdate();   // writes the buffered row
    void tableRevert();   // drops the buffered changes

    // Re-reads the current row from the table.
    void refresh();

    // Every write through the alias checks, inside its transaction, that this session
    // holds the record lock (empty: none). Kept when the alias is reopened, so that a
    // screen's grid never writes unchecked into rows it did not choose.
    void setWriteLock(const QString& resource) { writeLock_ = resource; }
    const QString& writeLock() const { return writeLock_; }
    // A further check every write through the alias makes inside its transaction, for
    // writes that depend on something other than a record lock (a table's use); it
    // throws to refuse the write. Empty: none.
    void setWriteCheck(std::function<void()> check) { writeCheck_ = std::move(check); }

    // ---- views that leave the pointer alone (grids) ---------------------------
    struct ViewRow {
        qint64 recno = 0;
        QVariantList values;   // typed, in def() field order
    };
    // Up to limit rows from the offset-th row of the order, filter and scope; the
    // current row shows its buffered changes.
    QList<ViewRow> peekRows(qint64 offset, int limit);
    // The current row's place (from 0) in the order, filter and scope, by its stored
    // keys (a held change to a key does not move it); -1 at eof or on a held new row.
    qint64 position();
    // Whether peekRows of these rows is answered from the rows this alias read ahead
    // in the store's current read snapshot (ReadTransaction), without a query.
    bool holdsRows(qint64 offset, int limit) const;

private:
    struct Row {
        qint64 recno = 0;
        QVariantList values;   // stored values, in def_ field order
    };
    QString baseWhere(QVariantList& params) const;
    QString orderBy(bool reverse) const;
    QString keyExpr(const QString& field) const;
    QString columns() const;
    bool fetchFrom(const Row* from, bool forward, bool inclusive);
    void setCurrent(const Row& r);
    void setEof(bool atEnd);
    void moved();
    Row readRow(Statement& q) const;
    QVariantList keyValues(const Row& r) const;
    QString keyCompare(const QString& op) const;
    bool windowValid() const;
    bool snapshotWindow() const;
    void checkBuffered();

    void checkOpen() const;
    bool goEnd(bool top);

    Database& db_;
    bool open_ = false;
    QString table_, name_, qualified_;
    TableDef def_;
    mutable QHash<QString, int> fieldIndex_;
    QString columns_;
    QVariantList emptyRow_;
    QHash<QByteArray, QString> insertSql_;
    int order_ = 0;
    QStringList keyFields_;
    Predicate filter_;
    QStringList scopeFields_;
    QVariantList scopeValues_;

    Row current_;
    Row stored_;   // the current row as stored, without its held changes
    bool hasCurrent_ = false;
    qint64 recno_ = 0;
    bool eof_ = true, bof_ = true, found_ = false;

    std::vector<Row> window_;
    std::size_t windowPos_ = 0;
    bool windowForward_ = true;
    bool windowComplete_ = false;   // the window reaches the end in its direction
    quint64 windowStamp_ = 0;
    // A window read from the top inside a read snapshot is the whole answer of the
    // order, filter and scope there (or its beginning), for count and views too.
    bool windowFromTop_ = false;
    quint64 windowSnapshot_ = 0;
    qint64 windowChanges_ = 0;

    struct Relation {
        Alias* child;
        QStringList parentFields;
        bool oneToMany;
    };
    QList<Relation> relations_;

    Role role_ = Role::Data;
    QString writeLock_;
    std::function<void()> writeCheck_;
    bool buffering_ = false;
    QVariantMap pending_;
    bool pendingAppend_ = false;
};

} // namespace qv
