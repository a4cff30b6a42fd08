/*
 * Moves rows one at a time between the store and table files. Outgoing query rows are turned from
 * stored into program-side values and handed to a format writer, whose commit comes last. Incoming
 * rows come from a format reader whose columns are paired with table fields by name; each value
 * passes through storedValue and each row is one INSERT, all inside a single transaction or
 * savepoint. An error on the way in is rethrown with the file, row and field before anything is
 * committed.
 */
#include "platform/convert/storefile.h"

#include <QDir>
#include <QSet>

#include <optional>

namespace qv::convert {

WriteResult writeQuery(Database& db, const QList<FieldDef>& fields, const QString& sql, const QVariantList& params,
                       Format format, const QString& path) {
    auto writer = createWriter(format, path, fields);
    Statement st(db, sql, params);
    // The loop below uses one index for both lists, so a differing count would pair values with
    // the wrong fields or run past the end.
    if (st.columns() != fields.size())
        throw StoreError(err::FieldNotFound, QStringLiteral("The query gives %1 columns for %2 fields")
                                                 .arg(st.columns())
                                                 .arg(fields.size()));
    Row row(fields.size());
    while (st.next()) {
        for (int i = 0; i < fields.size(); ++i) row[i] = fields.at(i).fromStored(st.value(i));
        writer->write(row);
    }
    writer->commit();
    return {writer->rows(), writer->unmappable()};
}

WriteResult writeTable(Database& db, const QString& table, Format format, const QString& path) {
    const TableDef def = db.tableDef(table);
    QStringList cols;
    for (const FieldDef& f : def.fields) cols << quoteIdent(f.name.toLower());
    return writeQuery(db, def.fields,
                      QStringLiteral("SELECT %1 FROM %2 ORDER BY _recno").arg(cols.join(QLatin1Char(',')), db.qualified(table)),
                      {}, format, path);
}

namespace {

// A savepoint: joins a transaction already open, else begins a deferred one, which for
// a TEMP table never locks the shared files.
class Savepoint {
public:
    explicit Savepoint(Database& db) : db_(db) { db_.exec(QStringLiteral("SAVEPOINT qv_append")); }
    // ROLLBACK TO undoes the inserts but keeps the savepoint open, so RELEASE must follow to
    // remove it. Errors are swallowed because this can run while another exception unwinds, and a
    // second one would end the program.
    ~Savepoint() {
        if (done_) return;
        try {
            db_.exec(QStringLiteral("ROLLBACK TO qv_append"));
            db_.exec(QStringLiteral("RELEASE qv_append"));
        } catch (...) {
        }
    }
    void commit() {
        db_.exec(QStringLiteral("RELEASE qv_append"));
        // Set only once RELEASE has succeeded, so that a failed commit is still rolled back by the
        // destructor.
        done_ = true;
    }

private:
    Database& db_;
    bool done_ = false;
};

} // namespace

qint64 appendFile(Database& db, const QString& table, Format format, const QString& path, const ReadOptions& options) {
    const TableDef def = db.tableDef(table);
    ReadOptions o = options;
    if (o.fields.isEmpty()) o.fields = carriedFields(format, def.fields);
    auto reader = openReader(format, path, o);

    // Each source column to the target field of the same name; others are not carried.
    QList<int> from;
    QList<FieldDef> to;
    QSet<QString> taken;
    for (int i = 0; i < reader->fields().size(); ++i) {
        const FieldDef* f = def.field(reader->fields().at(i).name);
        // When names repeat apart from case, the first source column wins: a file with NAME and
        // Name fills the field from column 0 only. A second entry would name the same column twice
        // in the INSERT.
        if (!f || taken.contains(f->name.toLower())) continue;
        taken << f->name.toLower();
        // from and to stay parallel: to[k] is filled from source column from[k].
        from << i;
        to << *f;
    }
    QStringList cols, marks;
    for (const FieldDef& f : to) {
        cols << quoteIdent(f.name.toLower());
        marks << QStringLiteral("?");
    }
    // With no field in common, each file row still adds one row, made of the table's defaults.
    const QString sql = to.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(db.qualified(table))
                                     : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                           .arg(db.qualified(table), cols.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));

    const bool temp = db.locate(table) == Database::schema(Role::Temp);
    std::optional<WriteTransaction> tx;
    std::optional<Savepoint> sp;
    if (temp) sp.emplace(db);
    else tx.emplace(db);

    Row row;
    QVariantList params(to.size());
    qint64 n = 0;
    while (reader->next(row)) {
        for (int k = 0; k < to.size(); ++k) {
            const FieldDef& f = to.at(k);
            try {
                params[k] = storedValue(row.at(from.at(k)), f, o.dateFormat);
            } catch (const StoreError& e) {
                // For text files the position is the line where the record began, so it can be
                // higher than the count of rows read.
                throw StoreError(err::InvalidFile, QStringLiteral("%1 is not a valid file: row %2, field %3: %4")
                                                       .arg(QDir::toNativeSeparators(path))
                                                       .arg(reader->position())
                                                       .arg(f.name.toUpper(), e.text()));
            }
        }
        Statement st(db, sql, params);
        st.next();
        ++n;
    }
    if (temp) sp->commit();
    else tx->commit();
    db.noteWrite();
    return n;
}

} // namespace qv::convert
