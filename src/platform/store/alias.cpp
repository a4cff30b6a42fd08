/*
 * Moves a cursor over one table of the store by means of SQL queries. Filter, scope and order
 * shape the queries that walk the rows; these fill a window of rows read ahead, which skip steps
 * through while the database's change stamp holds. After a move, moved() brings the related child
 * aliases into line. Writes go to the table in a transaction or, with buffering on, stay in the
 * current row until tableUpdate. Moves and order changes write that buffer out first, while close
 * and reopen drop it.
 */
#include "platform/store/alias.h"

#include <QSqlRecord>

namespace qv {

namespace {

constexpr int WindowSize = 512;

QVariant storedKey(const QVariant& v) {
    // Key values never bind as NULL: an empty date is stored as ''.
    return v.isNull() ? QVariant(QString(QLatin1String(""))) : v;
}

QString whereClause(const QString& where) { return where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where; }

QString andWhere(const QString& where, const QString& cond) {
    return where.isEmpty() ? cond : where + QStringLiteral(" AND ") + cond;
}

} // namespace

Predicate Predicate::equals(const QString& field, const QVariant& value) {
    // The value is bound just as it is given: no field definition is at hand here to turn it into
    // its stored form.
    return {quoteIdent(field.toLower()) + QStringLiteral(" = ?"), {value}};
}

// An empty side drops out, so no empty parentheses reach the SQL. The parameters are joined in the
// order of their marks, left side first.
Predicate Predicate::operator&&(const Predicate& other) const {
    if (isEmpty()) return other;
    if (other.isEmpty()) return *this;
    Predicate p;
    p.sql = QLatin1Char('(') + sql + QStringLiteral(") AND (") + other.sql + QLatin1Char(')');
    p.params = params + other.params;
    return p;
}

Alias::Alias(Database& db, const QString& table, const QString& name) : db_(db) {
    name_ = name.isEmpty() ? table : name;
    reopen(table);
}

Alias::~Alias() = default;

// Starts afresh on the first row: order, filter, scope, relations and held changes are dropped,
// but the alias keeps its name. open_ stays false until the definition is loaded, so a throw
// before that leaves the alias closed.
void Alias::reopen(const QString& table) {
    open_ = false;
    table_ = table.toLower();
    qualified_ = db_.qualified(table_);
    {
        const QString schema = db_.locate(table_);
        // The role is what write transactions are opened with; a schema that matches none of the
        // three counts as data.
        role_ = schema == Database::schema(Role::Temp)      ? Role::Temp
                : schema == Database::schema(Role::Program) ? Role::Program
                : schema == Database::schema(Role::Archive) ? Role::Archive
                                                             : Role::Data;
    }
    def_ = db_.tableDef(table_);
    fieldIndex_.clear();
    insertSql_.clear();
    // _recno must come first and the fields in the definition's order, because readRow takes
    // column 0 as the record number and column i + 1 as field i.
    columns_ = QStringLiteral("_recno");
    for (const auto& f : def_.fields) columns_ += QStringLiteral(", ") + quoteIdent(f.name.toLower());
    emptyRow_.clear();
    for (const auto& f : def_.fields) emptyRow_.push_back(f.toStored(f.emptyValue()));
    order_ = 0;
    keyFields_.clear();
    filter_ = {};
    scopeFields_.clear();
    scopeValues_.clear();
    relations_.clear();
    buffering_ = false;
    pending_.clear();
    pendingAppend_ = false;
    window_.clear();
    open_ = true;
    goTop();
}

// Held changes are lost here, not written. Name and table stay, so the same object can be
// reopened, and eof and bof are both true until then.
void Alias::close() {
    open_ = false;
    relations_.clear();
    window_.clear();
    pending_.clear();
    pendingAppend_ = false;
    hasCurrent_ = false;
    eof_ = bof_ = true;
}

void Alias::checkOpen() const {
    if (!open_) throw StoreError(err::FileDoesNotExist, QStringLiteral("Alias '%1' is not open").arg(name_));
}

// ---- order ------------------------------------------------------------------------

void Alias::setOrder(int n) {
    checkOpen();
    checkBuffered();
    // 0 is record order and tags count from 1, so order 2 takes tags.at(1). The current row stays
    // current, but the window was read in the old order and has to go.
    if (n == 0) {
        order_ = 0;
        keyFields_.clear();
    } else {
        const TableIndex* idx = db_.index(table_);
        if (!idx || n < 1 || n > idx->tags.size())
            throw StoreError(err::TagNotFound, QStringLiteral("Index tag %1 of %2 is not found").arg(n).arg(table_.toUpper()));
        order_ = n;
        keyFields_ = idx->tags.at(n - 1).fields();
    }
    window_.clear();
}

void Alias::setOrder(const QString& tag) {
    checkOpen();
    const TableIndex* idx = db_.index(table_);
    const int n = idx ? idx->tagNumber(tag) : 0;
    // An unknown tag has to stop here: passed on as 0, it would quietly select record order.
    if (n == 0)
        throw StoreError(err::TagNotFound, QStringLiteral("Index tag \"%1\" of %2 is not found").arg(tag, table_.toUpper()));
    setOrder(n);
}

void Alias::setOrderFields(const QStringList& fields) {
    checkOpen();
    checkBuffered();
    for (const auto& f : fields)
        if (!def_.field(f))
            throw StoreError(err::FieldNotFound, QStringLiteral("Field \"%1\" is not found").arg(f.toUpper()));
    // -1 marks an order made of plain fields with no index tag behind it, for which orderTag gives
    // an empty name.
    order_ = -1;
    keyFields_ = fields;
    window_.clear();
}

QString Alias::orderTag() const {
    if (order_ <= 0) return {};
    const TableIndex* idx = db_.index(table_);
    return idx && order_ <= idx->tags.size() ? idx->tags.at(order_ - 1).name : QString();
}

// ---- query building ------------------------------------------------------------------

QString Alias::keyExpr(const QString& field) const {
    const FieldDef* f = def_.field(field);
    return quoteIdent((f ? f->name : field).toLower());
}

QString Alias::columns() const { return columns_; }

// Adds its values to params in the order of their marks, so a caller must put its own conditions
// and values after these.
QString Alias::baseWhere(QVariantList& params) const {
    QStringList conds;
    if (!filter_.isEmpty()) {
        // The parentheses keep an OR inside the filter from reaching over the scope and key
        // conditions joined on with AND.
        conds << QLatin1Char('(') + filter_.sql + QLatin1Char(')');
        params += filter_.params;
    }
    for (int i = 0; i < scopeFields_.size(); ++i) {
        conds << keyExpr(scopeFields_.at(i)) + QStringLiteral(" = ?");
        params << storedKey(scopeValues_.at(i));
    }
    return conds.join(QStringLiteral(" AND "));
}

// _recno ends the order, so rows with equal keys still have one fixed sequence. In reverse each
// part turns, _recno too, which makes the backward read an exact mirror of the forward one.
QString Alias::orderBy(bool reverse) const {
    QStringList parts;
    const QString dir = reverse ? QStringLiteral(" DESC") : QString();
    for (const auto& f : keyFields_) parts << keyExpr(f) + dir;
    parts << QStringLiteral("_recno") + dir;
    return parts.join(QStringLiteral(", "));
}

Alias::Row Alias::readRow(Statement& q) const {
    Row r;
    r.recno = q.int64(0);
    const int n = def_.fields.size();
    r.values.reserve(n);
    for (int i = 0; i < n; ++i) r.values.push_back(q.value(i + 1));
    return r;
}

// Supplies the values for keyCompare's marks, in the same order: key fields, then recno. A null
// key goes in as empty text, since comparing with NULL would match no row.
QVariantList Alias::keyValues(const Row& r) const {
    QVariantList v;
    for (const auto& f : keyFields_) v << storedKey(r.values.at(def_.indexOf(f)));
    v << r.recno;
    return v;
}

// A row's place in the order: its key columns and recno compared as one row value.
QString Alias::keyCompare(const QString& op) const {
    if (keyFields_.isEmpty()) return QStringLiteral("_recno %1 ?").arg(op);
    QStringList cols, marks;
    for (const auto& f : keyFields_) {
        cols << keyExpr(f);
        marks << QStringLiteral("?");
    }
    cols << QStringLiteral("_recno");
    marks << QStringLiteral("?");
    // For a row with key 'B' and recno 7, the operator > takes ('B', 9) and ('C', 1) but not ('B',
    // 5).
    return QStringLiteral("(%1) %2 (%3)").arg(cols.join(QLatin1Char(',')), op, marks.join(QLatin1Char(',')));
}

bool Alias::windowValid() const { return !window_.empty() && windowStamp_ == db_.changeStamp(); }

// Nothing can have changed the window's rows: the same snapshot (no other session can
// commit inside it, and a write through the store ends it) and no statement of this
// connection has changed a row since.
bool Alias::snapshotWindow() const {
    // The window must also have been read forward from the first row, because only then is an
    // index in it the row's place in the order. A window read with snapshot 0 does not qualify.
    return windowFromTop_ && windowSnapshot_ != 0 && windowSnapshot_ == db_.readSnapshot() && windowValid() &&
           windowChanges_ == db_.totalChanges();
}

// A complete window can answer for rows past its end too: there are none. Otherwise the whole span
// must lie inside it: with 512 rows held, offset 500 fits a limit of 12 but not of 13.
bool Alias::holdsRows(qint64 offset, int limit) const {
    return offset >= 0 && snapshotWindow() && (windowComplete_ || offset + limit <= qint64(window_.size()));
}

// Loads the window of rows that follow (or precede) `from` in the order.
bool Alias::fetchFrom(const Row* from, bool forward, bool inclusive) {
    QVariantList params;
    QString where = baseWhere(params);
    if (from) {
        // Going backward, both the comparison and the sort are turned round, so the window's front
        // is the row nearest to the start in either direction.
        const QString op = forward ? (inclusive ? QStringLiteral(">=") : QStringLiteral(">"))
                                   : (inclusive ? QStringLiteral("<=") : QStringLiteral("<"));
        where = andWhere(where, keyCompare(op));
        params += keyValues(*from);
    }
    const QString sql = QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4 LIMIT %5")
                            .arg(columns(), qualified_, whereClause(where), orderBy(!forward))
                            .arg(WindowSize);
    Statement q(db_, sql, params);
    window_.clear();
    while (q.next()) window_.push_back(readRow(q));
    windowPos_ = 0;
    windowForward_ = forward;
    // Fewer rows than asked for means the rows end here. Exactly 512 counts as incomplete even
    // when nothing follows; a later fetch then comes back empty and settles it.
    windowComplete_ = window_.size() < std::size_t(WindowSize);
    windowStamp_ = db_.changeStamp();
    windowFromTop_ = !from && forward;
    windowSnapshot_ = db_.readSnapshot();
    windowChanges_ = windowSnapshot_ ? db_.totalChanges() : 0;
    return !window_.empty();
}

// current_ may gather held changes, while stored_ keeps the row as the table has it; position()
// relies on that difference.
void Alias::setCurrent(const Row& r) {
    current_ = r;
    stored_ = r;
    hasCurrent_ = true;
    recno_ = r.recno;
    eof_ = bof_ = false;
}

// Only true has an effect; to leave the end, a row is set with setCurrent. Code that wants bof as
// well must set it afterwards, as it is cleared here.
void Alias::setEof(bool atEnd) {
    if (atEnd) {
        eof_ = true;
        bof_ = false;
        hasCurrent_ = false;
        recno_ = 0;
    }
}

// A one-to-many child is scoped to the parent's key and put on its first row; any other child
// seeks that key exactly. With the parent at its end, the children go to theirs. Each child then
// moves its own children in the same way, so relations must not form a circle.
void Alias::moved() {
    for (auto& rel : relations_) {
        Alias& child = *rel.child;
        QVariantList values;
        for (const auto& f : rel.parentFields) values << (eof_ ? def_.field(f)->emptyValue() : value(f));
        // Parent fields pair with the child's order fields by position, and the shorter list
        // decides: three parent fields against a two-field order use the first two. The child's
        // order must therefore be set before the relation is.
        const int k = std::min<int>(rel.parentFields.size(), child.keyFields_.size());
        if (rel.oneToMany) {
            child.setScope(child.keyFields_.mid(0, k), values.mid(0, k));
            if (eof_) {
                child.window_.clear();
                child.setEof(true);
                child.bof_ = true;
                child.moved();
            } else {
                child.goTop();
            }
        } else if (eof_) {
            child.setEof(true);
            child.moved();
        } else {
            child.seek(values.mid(0, k), SeekMode::Exact);
        }
    }
}

// Called before the alias leaves its row or changes order, so that held changes are written and
// not lost. If that write throws, the move does not take place.
void Alias::checkBuffered() {
    if (buffering_ && modified()) tableUpdate();
}

// ---- navigation -------------------------------------------------------------------------

bool Alias::goEnd(bool top) {
    checkOpen();
    checkBuffered();
    // The last row is the front of a window read backward. With no rows at all, eof and bof are
    // both set.
    if (fetchFrom(nullptr, top, false)) {
        setCurrent(window_.front());
    } else {
        setEof(true);
        bof_ = true;
    }
    moved();
    return !eof_;
}

bool Alias::goTop() { return goEnd(true); }

bool Alias::goBottom() { return goEnd(false); }

// Moves n rows along the order, backward when n is negative, and returns false when it ran off
// that end. Past the last row the alias stands at eof; before the first it stays on the first row
// with bof set.
bool Alias::skip(int n) {
    checkOpen();
    checkBuffered();
    if (n == 0) {
        // Re-reads the current row in place; the children are not moved.
        if (hasCurrent_) refresh();
        return !eof_;
    }
    const bool forward = n > 0;
    int steps = forward ? n : -n;
    if (forward && eof_) return false;
    if (!forward && eof_) {
        // back from the end: the last row
        if (fetchFrom(nullptr, false, false)) {
            setCurrent(window_.front());
            // Landing on the last row uses up one step, so skip(-3) from the end stands on the
            // third row from the last.
            --steps;
        } else {
            bof_ = true;
            moved();
            return false;
        }
    }
    while (steps > 0) {
        // The window serves only if nothing has changed, it was read in the direction of travel,
        // and its position still matches the current row. Turning round therefore costs a new
        // fetch.
        const bool anchored = windowValid() && windowForward_ == forward && windowPos_ < window_.size() &&
                              window_[windowPos_].recno == recno_;
        if (anchored && windowPos_ + 1 < window_.size()) {
            // Takes as many steps at once as the window allows. At index 510 of a full window,
            // skip(5) takes one step to 511, fetches the next window and lands on its front as the
            // second step, then takes the other three inside it.
            const std::size_t step = std::min<std::size_t>(std::size_t(steps), window_.size() - 1 - windowPos_);
            windowPos_ += step;
            steps -= int(step);
            setCurrent(window_[windowPos_]);
            continue;
        }
        // The rows are known to end with this window, so no query is needed to find that out.
        if (anchored && windowComplete_) {
            window_.clear();
            break;
        }
        const Row from = current_;
        // Goes on from the current row's key and not from the row itself, so it also works after
        // that row has been deleted.
        if (!fetchFrom(&from, forward, false)) break;
        setCurrent(window_.front());
        --steps;
    }
    if (steps > 0) {
        if (forward) {
            setEof(true);
        } else {
            // before the first row: bof, standing on the first row
            if (fetchFrom(nullptr, true, false)) setCurrent(window_.front());
            // Must come after setCurrent, which clears bof.
            bof_ = true;
        }
    }
    moved();
    return !(forward ? eof_ : bof_);
}

// Finds the row by its number alone. Filter and scope are not applied, so the alias can come to
// stand on a row that a skip would pass over. An absent number puts it at the end.
bool Alias::go(qint64 recno) {
    checkOpen();
    checkBuffered();
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE _recno = ?").arg(columns(), qualified_);
    bool ok = false;
    {
        Statement q(db_, sql, {recno});
        if (q.next()) {
            setCurrent(readRow(q));
            ok = true;
        }
    }
    // A row of the window read ahead keeps the window: skips go on from there
    // instead of reading it again (a report's group footers go back and forth).
    bool kept = false;
    if (ok && windowValid())
        for (std::size_t i = 0; i < window_.size() && !kept; ++i)
            if (window_[i].recno == recno) {
                windowPos_ = i;
                kept = true;
            }
    if (!kept) window_.clear();
    if (!ok) setEof(true);
    moved();
    return ok;
}

// Lands on the first row in the order that meets the key, within filter and scope, or at the end
// if there is none. The key may have fewer values than the order has fields, and then only the
// leading fields count; an empty key lands on the first row.
bool Alias::seek(const QVariantList& key, SeekMode mode) {
    checkOpen();
    checkBuffered();
    // Record order has no key fields, so any key with a value in it is refused there.
    if (key.size() > keyFields_.size())
        throw StoreError(err::TagNotFound, QStringLiteral("No index order is set for the seek on %1").arg(name_));
    QVariantList params;
    QString where = baseWhere(params);
    QStringList conds;
    QVariantList keyParams;
    const int k = key.size();
    if (mode == SeekMode::Soft && k > 1) {
        // the leading columns as a whole at or after the key
        QStringList cols, marks;
        for (int i = 0; i < k; ++i) {
            cols << keyExpr(keyFields_.at(i));
            marks << QStringLiteral("?");
            keyParams << storedKey(def_.field(keyFields_.at(i))->toStored(key.at(i)));
        }
        // The columns must be compared as one: for the key ('B', 3) the row ('C', 1) comes after
        // and qualifies, though 1 is less than 3. A test column by column would miss it.
        conds << QStringLiteral("(%1) >= (%2)").arg(cols.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    } else {
        for (int i = 0; i < k; ++i) {
            const FieldDef* f = def_.field(keyFields_.at(i));
            const QVariant v = storedKey(f->toStored(key.at(i)));
            const QString col = keyExpr(keyFields_.at(i));
            const bool last = i == k - 1;
            if (last && mode == SeekMode::Soft) {
                conds << col + QStringLiteral(" >= ?");
                keyParams << v;
            } else if (last && mode == SeekMode::Prefix && f->type == 'C') {
                const QString t = v.toString();
                conds << col + QStringLiteral(" >= ?") << col + QStringLiteral(" < ?");
                // The prefix becomes a range: 'AB' takes 'AB' and 'ABC' but not 'AC', which sorts
                // after the upper bound. Only a text field in last place is treated so; the others
                // must be equal.
                keyParams << t << t + QChar(0xFFFF);
            } else {
                conds << col + QStringLiteral(" = ?");
                keyParams << v;
            }
        }
    }
    if (!conds.isEmpty()) {
        where = andWhere(where, conds.join(QStringLiteral(" AND ")));
        params += keyParams;
    }
    const QString sql =
        QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4 LIMIT 1").arg(columns(), qualified_, whereClause(where), orderBy(false));
    bool got = false;
    Row r;
    {
        Statement q(db_, sql, params);
        if (q.next()) {
            r = readRow(q);
            got = true;
        }
    }
    window_.clear();
    found_ = false;
    if (got) {
        setCurrent(r);
        // A soft seek can stand on a row and still return false: looking for 'M' with 'N' as the
        // next key stays on 'N', not found. Looking for 'M' and landing on 'MA' counts as found.
        if (mode == SeekMode::Soft) {
            // found only when the leading columns match (text: as a prefix)
            found_ = true;
            for (int i = 0; i < k && found_; ++i) {
                const FieldDef* f = def_.field(keyFields_.at(i));
                const QVariant want = storedKey(f->toStored(key.at(i)));
                const QVariant have = storedKey(r.values.at(def_.indexOf(keyFields_.at(i))));
                if (f->type == 'C' && i == k - 1)
                    found_ = have.toString().startsWith(want.toString());
                else
                    found_ = have == want || have.toString() == want.toString();
            }
        } else {
            found_ = true;
        }
    } else {
        setEof(true);
    }
    moved();
    return found_;
}

// ---- filter and scope ---------------------------------------------------------------------

void Alias::setFilter(const Predicate& p) {
    checkOpen();
    // The current row stays, even if the new filter excludes it; the next skip, seek or goTop
    // applies the filter.
    filter_ = p;
    window_.clear();
}

void Alias::clearFilter() {
    checkOpen();
    filter_ = {};
    window_.clear();
}

// Limits the alias to rows equal in these fields, on top of any filter. Values are kept in stored
// form, and a field without a matching value gets the stored form of a null. The caller has to
// move the alias afterwards, as moved() does for its children.
void Alias::setScope(const QStringList& fields, const QVariantList& values) {
    scopeFields_ = fields;
    scopeValues_.clear();
    for (int i = 0; i < fields.size(); ++i) {
        const FieldDef* f = def_.field(fields.at(i));
        if (!f) throw StoreError(err::FieldNotFound, QStringLiteral("Field \"%1\" is not found").arg(fields.at(i)));
        scopeValues_ << f->toStored(values.value(i));
    }
    window_.clear();
}

void Alias::clearScope() {
    scopeFields_.clear();
    scopeValues_.clear();
    window_.clear();
}

qint64 Alias::count() {
    checkOpen();
    // A complete window inside an unchanged snapshot already holds all the rows that filter and
    // scope let through, so its size is the answer.
    if (windowComplete_ && snapshotWindow()) return qint64(window_.size());
    QVariantList params;
    const QString where = baseWhere(params);
    Statement q(db_, QStringLiteral("SELECT COUNT(*) FROM %1%2").arg(qualified_, whereClause(where)), params);
    return q.next() ? q.int64(0) : 0;
}

// ---- relations --------------------------------------------------------------------------------

void Alias::setRelation(Alias& child, const QStringList& parentFields, bool oneToMany) {
    checkOpen();
    // Names are checked up front because moved() uses the field definition at the end of file
    // without testing it.
    for (const auto& f : parentFields)
        if (!def_.field(f)) throw StoreError(err::FieldNotFound, QStringLiteral("Field \"%1\" is not found").arg(f));
    // The child is held by its address and not owned, so it must outlive the relation. The moved()
    // that follows brings it into line at once.
    relations_.push_back({&child, parentFields, oneToMany});
    moved();
}

void Alias::clearRelations() {
    // One-to-many children were narrowed to the last parent's key; without this they would go on
    // showing only those rows.
    for (auto& rel : relations_)
        if (rel.oneToMany) rel.child->clearScope();
    relations_.clear();
}

// ---- data -----------------------------------------------------------------------------------------

int Alias::fieldIndex(const QString& field) const {
    // The cache is keyed by the name as the caller spells it and holds indexes into def_, so
    // reopen has to empty it. Unknown names are not kept.
    auto it = fieldIndex_.constFind(field);
    if (it != fieldIndex_.constEnd()) return it.value();
    const int i = def_.indexOf(field);
    if (i >= 0) fieldIndex_.insert(field, i);
    return i;
}

QVariant Alias::value(const QString& field) const {
    checkOpen();
    const int i = fieldIndex(field);
    if (i < 0)
        throw StoreError(err::FieldNotFound,
                         QStringLiteral("Field \"%1\" is not found in %2").arg(field.toUpper(), name_.toUpper()));
    const FieldDef& f = def_.fields.at(i);
    // Reading off a row gives the field's empty value and no error, unlike replace, which throws
    // there.
    if (!hasCurrent_ || eof_) return f.emptyValue();
    return f.fromStored(current_.values.at(i));
}

QString Alias::text(const QString& field) const {
    const QVariant v = value(field);
    if (v.typeId() == QMetaType::QDate) return v.toDate().toString(Qt::ISODate);
    return v.toString();
}

QString Alias::padded(const QString& field) const {
    const FieldDef* f = def_.field(field);
    const QString t = text(field);
    // A text field of width 5 holding 'AB' comes back as 'AB' and three spaces. Longer text is not
    // cut.
    return f && f->type == 'C' ? t.leftJustified(f->width, QLatin1Char(' ')) : t;
}

QVariantMap Alias::row() const {
    QVariantMap m;
    for (const auto& f : def_.fields) m.insert(f.name, value(f.name));
    return m;
}

void Alias::replace(const QString& field, const QVariant& v) { replace(QVariantMap{{field, v}}); }

// Names are resolved and values converted before anything is touched, so an unknown field throws
// with the row unchanged.
void Alias::replace(const QVariantMap& values) {
    checkOpen();
    if (!hasCurrent_ || eof_)
        throw StoreError(err::RecordOutOfRange, QStringLiteral("Record is out of range in %1").arg(name_.toUpper()));
    QStringList sets;
    QVariantList params;
    QList<QPair<int, QVariant>> changes;
    for (auto it = values.begin(); it != values.end(); ++it) {
        const int i = def_.indexOf(it.key());
        if (i < 0)
            throw StoreError(err::FieldNotFound,
                             QStringLiteral("Field \"%1\" is not found in %2").arg(it.key().toUpper(), name_.toUpper()));
        const QVariant stored = def_.fields.at(i).toStored(it.value());
        changes.push_back({i, stored});
        sets << quoteIdent(def_.fields.at(i).name.toLower()) + QStringLiteral(" = ?");
        params << stored;
    }
    if (buffering_) {
        // Held in two places: current_ so that reads see the change at once, and pending_ so that
        // tableUpdate knows which fields to write.
        for (const auto& c : changes) {
            current_.values[c.first] = c.second;
            pending_.insert(def_.fields.at(c.first).name, c.second);
        }
        return;
    }
    params << current_.recno;
    {
        WriteTransaction tx(db_, role_, writeLock_);
        // Runs inside the transaction but before the statement, so a check that throws keeps the
        // change from being written.
        if (writeCheck_) writeCheck_();
        Statement q(db_, QStringLiteral("UPDATE %1 SET %2 WHERE _recno = ?").arg(qualified_, sets.join(QStringLiteral(", "))),
                    params);
        q.next();
        const int affected = q.changes();
        if (affected == 0)
            throw StoreError(err::RecordOutOfRange,
                             QStringLiteral("The record has been deleted by another user (%1)").arg(name_.toUpper()));
        tx.commit();
    }
    // Memory follows only after the commit, so a failed write leaves the current row as it was.
    for (const auto& c : changes) {
        current_.values[c.first] = c.second;
        stored_.values[c.first] = c.second;
    }
    // keys may have moved: the window is re-read on the next skip
    window_.clear();
    // A changed field may be one that a relation passes on, so the children are placed again.
    if (!relations_.isEmpty()) moved();
}

qint64 Alias::append(const QVariantMap& values) {
    checkOpen();
    checkBuffered();
    Row r;
    // Fields that are not given show their empty values in the current row; the INSERT does not
    // name them and leaves them to the table's defaults.
    r.values = emptyRow_;
    QByteArray shape;   // which fields are given: the key of the cached INSERT
    QVariantList params;
    params.reserve(values.size());
    for (auto it = values.begin(); it != values.end(); ++it) {
        const int i = fieldIndex(it.key());
        if (i < 0)
            throw StoreError(err::FieldNotFound,
                             QStringLiteral("Field \"%1\" is not found in %2").arg(it.key().toUpper(), name_.toUpper()));
        r.values[i] = def_.fields.at(i).toStored(it.value());
        shape.append(char(i));
        params << r.values[i];
    }
    if (buffering_) {
        // held in the buffer until tableUpdate; recno 0 until then
        r.recno = 0;
        // The new row becomes current, but the children stay where they are until tableUpdate
        // appends it for real.
        pendingAppend_ = true;
        pending_.clear();
        setCurrent(r);
        window_.clear();
        return 0;
    }
    {
        WriteTransaction tx(db_, role_, writeLock_);
        if (writeCheck_) writeCheck_();
        auto sqlIt = insertSql_.constFind(shape);
        if (sqlIt == insertSql_.constEnd()) {
            QStringList cols, marks;
            for (char c : shape) {
                cols << quoteIdent(def_.fields.at(int(c)).name.toLower());
                marks << QStringLiteral("?");
            }
            sqlIt = insertSql_.insert(shape, cols.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(qualified_)
                                                            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                                  .arg(qualified_, cols.join(QLatin1Char(',')),
                                                                       marks.join(QLatin1Char(','))));
        }
        Statement q(db_, sqlIt.value(), params);
        q.next();
        r.recno = q.lastInsertId();
        tx.commit();
    }
    setCurrent(r);
    window_.clear();
    moved();
    return r.recno;
}

// Deletes the current row without moving off it: its values stay readable and the children stay
// put until the caller moves. The next skip goes on from the deleted row's place in the order.
void Alias::remove() {
    checkOpen();
    if (!hasCurrent_ || eof_)
        throw StoreError(err::RecordOutOfRange, QStringLiteral("Record is out of range in %1").arg(name_.toUpper()));
    // A held append has no row in the table yet, so dropping the buffer is all there is to do.
    if (buffering_ && pendingAppend_) {
        tableRevert();
        return;
    }
    {
        WriteTransaction tx(db_, role_, writeLock_);
        if (writeCheck_) writeCheck_();
        Statement q(db_, QStringLiteral("DELETE FROM %1 WHERE _recno = ?").arg(qualified_), {current_.recno});
        q.next();
        tx.commit();
    }
    pending_.clear();
    window_.clear();
}

// ---- row buffering ---------------------------------------------------------------------------------

void Alias::setBuffering(bool on) {
    checkOpen();
    // The writing has to come before the flag is set, because tableUpdate ends by switching
    // buffering on again.
    if (!on && modified()) tableUpdate();
    buffering_ = on;
}

// Writes the held row through append or replace with buffering switched off, as they would
// otherwise put it straight back into the buffer. If the write throws, the held changes and flags
// are restored before the exception goes on, so the caller can try again or revert.
void Alias::tableUpdate() {
    checkOpen();
    if (!modified()) return;
    const bool wasAppend = pendingAppend_;
    const QVariantMap changes = pending_;
    pendingAppend_ = false;
    pending_.clear();
    buffering_ = false;
    try {
        if (wasAppend) {
            // Held values are in stored form while append and replace convert from typed ones, so
            // they are turned back first. A held append writes every field, including those that
            // were not given.
            QVariantMap all;
            for (int i = 0; i < def_.fields.size(); ++i)
                all.insert(def_.fields.at(i).name, def_.fields.at(i).fromStored(current_.values.at(i)));
            hasCurrent_ = false;
            append(all);
        } else {
            QVariantMap typed;
            for (auto it = changes.begin(); it != changes.end(); ++it)
                typed.insert(it.key(), def_.field(it.key())->fromStored(it.value()));
            replace(typed);
        }
    } catch (...) {
        buffering_ = true;
        pendingAppend_ = wasAppend;
        pending_ = changes;
        if (wasAppend) hasCurrent_ = true;
        throw;
    }
    buffering_ = true;
}

void Alias::tableRevert() {
    checkOpen();
    if (pendingAppend_) {
        // Both are cleared before goTop, whose check of the buffer would otherwise write out the
        // row being dropped.
        pendingAppend_ = false;
        pending_.clear();
        hasCurrent_ = false;
        goTop();
        return;
    }
    pending_.clear();
    refresh();
}

// Reads the current row again and drops its held changes. A held append is left alone, having no
// stored row to read, and a row deleted in the meantime keeps the values in memory.
void Alias::refresh() {
    checkOpen();
    if (!hasCurrent_ || eof_) return;
    if (buffering_ && pendingAppend_) return;
    pending_.clear();
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE _recno = ?").arg(columns(), qualified_);
    Statement q(db_, sql, {current_.recno});
    if (q.next()) current_ = stored_ = readRow(q);
}

// ---- views -------------------------------------------------------------------------------------

QList<Alias::ViewRow> Alias::peekRows(qint64 offset, int limit) {
    // Reads rows by their place in the order without moving the alias, its window or its children.
    // Fewer than limit rows come back when the order ends first.
    checkOpen();
    QList<ViewRow> out;
    out.reserve(limit);
    auto add = [&](const Row& r) {
        // the current row shows its held changes
        const QVariantList& values = hasCurrent_ && !eof_ && r.recno == current_.recno && modified() ? current_.values
                                                                                                       : r.values;
        ViewRow v{r.recno, {}};
        v.values.reserve(def_.fields.size());
        for (int i = 0; i < def_.fields.size(); ++i) v.values << def_.fields.at(i).fromStored(values.at(i));
        out << std::move(v);
    };
    if (holdsRows(offset, limit)) {
        // A complete window of 515 rows asked for 20 from offset 510 gives the five at 510 to 514.
        const std::size_t end = std::min(window_.size(), std::size_t(offset + limit));
        for (std::size_t i = std::size_t(offset); i < end; ++i) add(window_[i]);
        return out;
    }
    QVariantList params;
    const QString where = baseWhere(params);
    // The filter and scope values are already in params, so limit and offset must follow in the
    // order of their marks.
    params << qint64(limit) << offset;
    const QString sql = QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4 LIMIT ? OFFSET ?")
                            .arg(columns(), qualified_, whereClause(where), orderBy(false));
    Statement q(db_, sql, params);
    while (q.next()) add(readRow(q));
    return out;
}

qint64 Alias::position() {
    checkOpen();
    // Places count from 0, so -1 is free to mean no place: at the end, or on a held append, whose
    // recno is still 0.
    if (!hasCurrent_ || eof_ || current_.recno == 0) return -1;
    if (snapshotWindow())
        for (std::size_t i = 0; i < window_.size(); ++i)
            if (window_[i].recno == current_.recno) return qint64(i);
    QVariantList params;
    const QString where = andWhere(baseWhere(params), keyCompare(QStringLiteral("<")));
    // The stored row is used and not the current one: a held change to a key field has not yet
    // moved the row in the table.
    params += keyValues(stored_);
    Statement q(db_, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(qualified_, where), params);
    return q.next() ? q.int64(0) : 0;
}

} // namespace qv
