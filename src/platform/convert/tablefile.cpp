/*
 * Picks the reader or writer for a format and holds the type rules that turn a value read from a
 * file into one a table field accepts. openReader and createWriter only dispatch, and the format's
 * own class does the work behind the TableReader or TableWriter interface. The rules live in
 * storedValue, which first converts by the target field's type letter and then lets the field
 * check the result; convertValue builds on it. Failures surface as StoreError, with shared helpers
 * that word the messages for readers and writers.
 */
#include "platform/convert/tablefile.h"

#include "platform/convert/formats.h"
#include "platform/convert/values.h"

#include <QDir>
#include <QFileInfo>
#include <QTimeZone>

namespace qv::convert {

using namespace detail;

TableReader::~TableReader() = default;
TableWriter::~TableWriter() = default;

void TableReader::invalid(const QString& reason) const {
    throw StoreError(err::InvalidFile,
                     QStringLiteral("%1 is not a valid file: %2").arg(QDir::toNativeSeparators(path_), reason));
}

void TableWriter::tooWide(int field, const QString& reason) const {
    // rows_ counts finished rows, so the one being written is rows_ + 1: a failure after 4
    // complete rows names row 5.
    throw StoreError(err::ValueTooWide, QStringLiteral("%1, row %2, field %3: %4")
                                            .arg(QDir::toNativeSeparators(path_))
                                            .arg(rows_ + 1)
                                            .arg(fields_.value(field).name.toUpper(), reason));
}

QString extension(Format f) {
    switch (f) {
    case Format::DbfCurrent:
    case Format::DbfOlder: return QStringLiteral("dbf");
    case Format::Excel: return QStringLiteral("xls");
    case Format::Lotus: return QStringLiteral("wrk");
    case Format::Delimited:
    case Format::Fixed: return QStringLiteral("txt");
    }
    // Reached only by a value outside the enum, since the switch covers every format.
    return {};
}

QString memoPath(const QString& tablePath) {
    const QFileInfo fi(tablePath);
    const QString ext = fi.suffix();
    // The first letter of the table's extension sets the case of the memo's: "X.DBF" gives
    // "X.DBT", and a path without an extension gets ".dbt".
    const QString memoExt = ext.isEmpty() || ext.at(0).isLower() ? QStringLiteral("dbt") : QStringLiteral("DBT");
    // The extra 1 removes the dot: "x.dbf" has 5 characters, less 3 and 1 leaves "x".
    const QString base = ext.isEmpty() ? tablePath : tablePath.left(tablePath.size() - ext.size() - 1);
    return base + QLatin1Char('.') + memoExt;
}

QList<FieldDef> carriedFields(Format f, const QList<FieldDef>& fields) {
    QList<FieldDef> out;
    for (const FieldDef& fd : fields) {
        // The older table file drops pictures as well, not just text and sheets.
        if (fd.type == 'G' && f != Format::DbfCurrent) continue;
        if (fd.type == 'M' && f == Format::Fixed) continue;
        out << fd;
    }
    return out;
}

void detail::requireFile(const QString& path) {
    const QFileInfo fi(path);
    // A directory of that name counts as no file, so each format reports it with the same error
    // before its own reader is tried.
    if (!fi.exists() || fi.isDir())
        throw StoreError(err::FileDoesNotExist,
                         QStringLiteral("File \"%1\" does not exist").arg(QDir::toNativeSeparators(path)));
}

std::unique_ptr<TableReader> openReader(Format f, const QString& path, const ReadOptions& options) {
    requireFile(path);
    switch (f) {
    case Format::DbfCurrent:
    // One reader serves both table file kinds and gets no options, because the file brings its own
    // fields.
    case Format::DbfOlder: return openDbf(path);
    case Format::Delimited: return openText(path, options, true);
    case Format::Fixed: return openText(path, options, false);
    case Format::Excel: return openExcel(path, options);
    case Format::Lotus: return openLotus(path, options);
    }
    throw StoreError(err::InvalidFile, QStringLiteral("%1: this format cannot be read here").arg(path));
}

std::unique_ptr<TableWriter> createWriter(Format f, const QString& path, const QList<FieldDef>& fields) {
    switch (f) {
    case Format::DbfCurrent: return createDbf(path, fields, true);
    case Format::DbfOlder: return createDbf(path, fields, false);
    case Format::Delimited: return createText(path, fields, true);
    case Format::Fixed: return createText(path, fields, false);
    case Format::Excel: return createExcel(path, fields);
    case Format::Lotus: return createLotus(path, fields);
    }
    throw StoreError(err::InvalidFile, QStringLiteral("%1: this format cannot be written here").arg(path));
}

namespace {
[[noreturn]] void notOfType(const QVariant& v, const FieldDef& to, const char* what) {
    throw StoreError(err::DataTypeMismatch,
                     QStringLiteral("\"%1\" is not %2").arg(v.toString(), QLatin1String(what)));
    (void)to;
}
} // namespace

// The target's type letter picks the case, then the source's own type picks the conversion; a pair
// without a rule is refused through notOfType. Callers catch the error to add where the value came
// from.
QVariant storedValue(const QVariant& v, const FieldDef& to, const QString& dateFormat) {
    const int t = v.typeId();
    // Only a variant without a value counts as empty here. In Qt 6 one holding a null QString or
    // an invalid QDate is not null, so those go on to the branches for their type.
    const bool empty = !v.isValid() || v.isNull();
    QVariant out;
    switch (to.type) {
    case 'C':
    case 'M': {
        QString s;
        // Numbers held as double are written with 15 significant digits, which hides binary noise:
        // 0.1 + 0.2 becomes "0.3". Bytes are refused with a placeholder in the message instead of
        // their content.
        if (empty) s = QString();
        else if (t == QMetaType::QDate) s = QString::fromLatin1(dtos(v.toDate()));
        else if (t == QMetaType::QDateTime)
            s = v.toDateTime().isValid() ? v.toDateTime().toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                         : QString();
        else if (t == QMetaType::Bool) s = v.toBool() ? QStringLiteral("T") : QStringLiteral("F");
        else if (t == QMetaType::Double) s = QString::number(v.toDouble(), 'g', 15);
        else if (t == QMetaType::QByteArray) notOfType(QStringLiteral("(binary)"), to, "text");
        else s = v.toString();
        // Trailing blanks are dropped from 'C' text before its width is checked, while 'M' text
        // keeps them.
        out = to.type == 'C' ? QVariant(trimRight(s)) : QVariant(s);
        break;
    }
    case 'N': {
        double x = 0;
        // Empty becomes 0 and a logical becomes 1 or 0; text has to parse as a number.
        if (empty) x = 0;
        else if (t == QMetaType::Double || t == QMetaType::LongLong || t == QMetaType::Int) x = v.toDouble();
        else if (t == QMetaType::Bool) x = v.toBool() ? 1 : 0;
        else if (t == QMetaType::QString) {
            if (!parseNumber(v.toString(), x)) notOfType(v, to, "a number");
        } else notOfType(v, to, "a number");
        out = x;   // rounded to the field's decimals by its own check below
        break;
    }
    case 'D': {
        QDate d;
        // A date-time gives its day in UTC, which can differ from the local one: 23:30 on 5 March
        // at UTC-2 is 6 March.
        if (empty) d = QDate();
        else if (t == QMetaType::QDate) d = v.toDate();
        else if (t == QMetaType::QDateTime) d = v.toDateTime().toUTC().date();
        else if (t == QMetaType::QString) {
            if (!parseDate(v.toString(), dateFormat, d)) notOfType(v, to, "a date");
        } else notOfType(v, to, "a date");
        out = d;
        break;
    }
    case 'T': {
        QDateTime d;
        // A plain date becomes midnight UTC of that day, and an invalid one becomes an empty
        // date-time.
        if (empty) d = QDateTime();
        else if (t == QMetaType::QDateTime) d = v.toDateTime().toUTC();
        else if (t == QMetaType::QDate)
            d = v.toDate().isValid() ? QDateTime(v.toDate(), QTime(0, 0), QTimeZone::utc()) : QDateTime();
        else if (t == QMetaType::QString) {
            if (!parseDateTime(v.toString(), dateFormat, d)) notOfType(v, to, "a date-time");
        } else notOfType(v, to, "a date-time");
        out = d;
        break;
    }
    case 'L': {
        bool b = false;
        // Text goes through parseLogical because QVariant::toBool would take "F" as true. Numbers
        // fall to toBool, where anything but 0 is true.
        if (empty) b = false;
        else if (t == QMetaType::QString) {
            if (!parseLogical(v.toString(), b)) notOfType(v, to, "a logical value");
        } else if (t == QMetaType::QByteArray || t == QMetaType::QDate || t == QMetaType::QDateTime)
            notOfType(v, to, "a logical value");
        else b = v.toBool();
        out = b;
        break;
    }
    case 'G':
        if (empty) out = QByteArray();
        else if (t == QMetaType::QByteArray) out = v.toByteArray();
        else notOfType(v, to, "a picture");
        break;
    default: notOfType(v, to, "of a known type");
    }
    // The field's own check: width of text and numbers.
    return to.toStored(out);
}

QVariant convertValue(const QVariant& v, const FieldDef& to, const QString& dateFormat) {
    // Going through the stored form and back gives the value as it would be read from the table,
    // with the field's check already applied.
    return to.fromStored(storedValue(v, to, dateFormat));
}

} // namespace qv::convert
