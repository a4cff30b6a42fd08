#pragma once
// Table files: a reader and a writer per format over a field list and rows of
// program-side values (QString, qint64 or double, QDate, QDateTime, bool, QByteArray).
// Nothing here knows which table a file belongs to.
#include "platform/convert/codepage.h"
#include "platform/store/storeerror.h"
#include "platform/store/tabledef.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

namespace qv {
namespace err {
constexpr int InvalidFile = 15;   // a file that is not a valid one of its format
}

namespace convert {

enum class Format {
    DbfCurrent,   // dBase level 7 with a dBase IV memo file
    DbfOlder,     // dBase III with its memo file
    Excel,        // Excel 5.0 workbook
    Lotus,        // Lotus worksheet, WRK layout
    Delimited,    // comma-delimited text
    Fixed,        // fixed-length text
};

// The usual extension of a format's file, without the dot ("dbf", "xls", "wrk", "txt").
QString extension(Format f);
// The memo file beside a table file ("x.dbf" -> "x.dbt").
QString memoPath(const QString& tablePath);

using Row = QVariantList;

struct ReadOptions {
    // The fields a text file, workbook or worksheet fills, in order. A table file
    // brings its own field list and ignores this.
    QList<FieldDef> fields;
    // The session's date format (QDate::toString pattern) accepted for dates in text.
    QString dateFormat;
};

class TableReader {
public:
    virtual ~TableReader();
    // The fields of each row: the file's own (table files) or the caller's.
    const QList<FieldDef>& fields() const { return fields_; }
    // The next row; false at the end. Throws StoreError 15 naming file and reason.
    virtual bool next(Row& row) = 0;
    // Where the last row came from (record or line number, from 1), for messages.
    qint64 position() const { return position_; }
    const QString& path() const { return path_; }

protected:
    [[noreturn]] void invalid(const QString& reason) const;
    QList<FieldDef> fields_;
    QString path_;
    qint64 position_ = 0;
};

class TableWriter {
public:
    virtual ~TableWriter();   // without commit() nothing is left under the final name
    virtual void write(const Row& row) = 0;
    // Finishes the file, syncs it and renames it over the final name.
    virtual void commit() = 0;
    qint64 rows() const { return rows_; }
    // Characters the file's code page could not hold, written as '?'.
    int unmappable() const { return unmappable_; }
    const QList<FieldDef>& fields() const { return fields_; }

protected:
    // A value that does not fit its field or the format: fails naming file, row and field.
    [[noreturn]] void tooWide(int field, const QString& reason) const;
    QList<FieldDef> fields_;
    QString path_;
    qint64 rows_ = 0;
    int unmappable_ = 0;
};

// Throws StoreError 1 when the file is missing, 15 when it is not one of its format.
std::unique_ptr<TableReader> openReader(Format f, const QString& path, const ReadOptions& options = {});
std::unique_ptr<TableWriter> createWriter(Format f, const QString& path, const QList<FieldDef>& fields);

// The type rules: a value read from a file, converted to the program-side value of
// the target field and checked against it. Throws StoreError (9 not of the type,
// 1411 too wide) with the reason; callers add the file, row and field.
QVariant convertValue(const QVariant& v, const FieldDef& to, const QString& dateFormat = {});
// The same, as the store keeps the value (FieldDef::toStored).
QVariant storedValue(const QVariant& v, const FieldDef& to, const QString& dateFormat = {});

// The fields a format carries of a list: pictures never travel in text, workbooks or
// worksheets; fixed-length text also leaves long text out.
QList<FieldDef> carriedFields(Format f, const QList<FieldDef>& fields);

// Writes one field of one record of a table file in place (the file stays in its
// place and layout): the record is re-read first, and the write is refused (false)
// when any field of `expected` no longer holds the value given for it.
bool updateDbfField(const QString& path, qint64 recno, const QString& field, const QVariant& value,
                    const QList<QPair<QString, QVariant>>& expected);

} // namespace convert
} // namespace qv
