/*
 * Converts between sheet cells and typed field values, and holds the column and row rules shared
 * by the sheet readers and writers. Dates travel as day serials, with the time of day as the
 * fraction in UTC. Fields of type G take no column, so carried_ maps each sheet column to its
 * field index. A reader tests its first row with isHeader and passes rows to fillRow, which
 * converts cell by cell through cellValue.
 */
#include "platform/convert/sheetcells.h"

#include <QDir>
#include <QTimeZone>
#include <cmath>

namespace qv::convert::detail {

namespace {
const QDate Epoch(1899, 12, 30);
const QDate LeapGap(1900, 3, 1);
} // namespace

// Serials count a 29 February 1900 that never was, so dates before 1 March 1900 lie one day closer
// to the epoch: 1 January 1900 is 2 days after it and gives 1, while 1 March gives 61. Outside
// 1900 to 9999 serial is left untouched.
bool dateToSerial(const QDate& d, double& serial) {
    if (!d.isValid() || d < QDate(1900, 1, 1) || d > QDate(9999, 12, 31)) return false;
    serial = double(Epoch.daysTo(d) - (d < LeapGap ? 1 : 0));
    return true;
}

QDate serialToDate(double serial) {
    const qint64 n = qint64(std::floor(serial));
    if (n < 1 || n > 2958465) return {};
    // Undoes the shift for early dates. Serial 60, the day that never was, gives 1 March 1900, the
    // same as 61.
    if (n < 61) return Epoch.addDays(n + 1);
    return Epoch.addDays(n);
}

double dateTimeToSerial(const QDateTime& t, bool& ok) {
    const QDateTime u = t.toUTC();
    double s = 0;
    // When ok comes back false the result holds just the time fraction, so callers must test ok
    // first.
    ok = dateToSerial(u.date(), s);
    return s + u.time().msecsSinceStartOfDay() / 86400000.0;
}

QDateTime serialToDateTime(double serial) {
    const QDate d = serialToDate(serial);
    if (!d.isValid()) return {};
    const double frac = serial - std::floor(serial);
    // Rounding to whole seconds hides floating-point noise; a fraction that rounds up to 86400
    // carries into the next day through addSecs.
    const qint64 secs = qint64(std::llround(frac * 86400.0));
    return QDateTime(d, QTime(0, 0), QTimeZone::utc()).addSecs(secs);
}

bool isHeaderRow(const QList<QVariant>& cells, const QList<FieldDef>& fields) {
    int named = 0;
    // Only the columns both lists have are compared, so a short row can still match, and "First
    // Name" matches FIRSTNAME. With nothing to compare, the row is no header.
    for (int k = 0; k < fields.size() && k < cells.size(); ++k) {
        const QVariant& c = cells.at(k);
        if (c.typeId() != QMetaType::QString) return false;
        QString a = c.toString().simplified().remove(QLatin1Char(' '));
        QString b = fields.at(k).name.simplified().remove(QLatin1Char(' '));
        if (a.compare(b, Qt::CaseInsensitive) != 0) return false;
        ++named;
    }
    return named > 0;
}

// Returns an empty string on success, with the value in out, or else the reason the cell was
// refused. A StoreError from the conversion becomes such a reason, so the caller can add the row
// and column.
QString cellValue(const QVariant& cell, const FieldDef& f, const QString& dateFormat, QVariant& out) {
    const bool number = cell.typeId() == QMetaType::Double || cell.typeId() == QMetaType::LongLong;
    try {
        if (number && f.type == 'D') {
            const QDate d = serialToDate(cell.toDouble());
            if (!d.isValid()) return QStringLiteral("%1 is not a date").arg(cell.toDouble());
            out = convertValue(d, f);
        } else if (number && f.type == 'T') {
            const QDateTime t = serialToDateTime(cell.toDouble());
            if (!t.isValid()) return QStringLiteral("%1 is not a date-time").arg(cell.toDouble());
            out = convertValue(t, f);
        } else if (number && (f.type == 'C' || f.type == 'M')) {
            const double x = cell.toDouble();
            // Whole numbers below 1e15 go on as integers, so 42.0 reaches a text field as 42;
            // others stay as they are.
            out = convertValue(x == std::floor(x) && std::fabs(x) < 1e15 ? QVariant(qint64(x)) : cell, f);
        } else {
            out = convertValue(cell, f, dateFormat);
        }
    } catch (const StoreError& e) {
        return e.text();
    }
    return {};
}

SheetWriter::SheetWriter(const QString& path, const QList<FieldDef>& fields, const char* kind, int maxColumns,
                         int maxRows)
    : kind_(kind), maxRows_(maxRows) {
    path_ = path;
    fields_ = fields;
    for (int i = 0; i < fields.size(); ++i)
        if (fields.at(i).type != 'G') carried_ << i;
    // The index maxColumns is zero-based, so it names the first field that does not fit.
    if (carried_.size() > maxColumns)
        throw StoreError(err::ValueTooWide, QStringLiteral("%1: a %2 holds %3 columns; the field %4 is beyond them")
                                                .arg(QDir::toNativeSeparators(path), QLatin1String(kind))
                                                .arg(maxColumns)
                                                .arg(fields.at(carried_.at(maxColumns)).name.toUpper()));
}

void SheetWriter::checkRow() const {
    // The field names use one row: with maxRows_ at 100, the check passes while rows_ is at most
    // 98, leaving room for 99 data rows.
    if (rows_ + 1 >= maxRows_)
        throw StoreError(err::ValueTooWide, QStringLiteral("%1: a %2 holds %3 rows with the field names; row %4 is beyond them")
                                                .arg(QDir::toNativeSeparators(path_), QLatin1String(kind_))
                                                .arg(maxRows_)
                                                .arg(rows_ + 1));
}

SheetReader::SheetReader(const QString& path, const ReadOptions& o) : dateFormat_(o.dateFormat) {
    path_ = path;
    fields_ = o.fields;
    if (fields_.isEmpty())
        throw StoreError(err::FieldNotFound,
                         QStringLiteral("%1: no fields were given to read").arg(QDir::toNativeSeparators(path)));
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_.at(i).type != 'G') carried_ << i;
}

bool SheetReader::isHeader(const QList<QVariant>& firstRow) const {
    QList<FieldDef> named;
    for (int i : carried_) named << fields_.at(i);
    return isHeaderRow(firstRow, named);
}

void SheetReader::fillRow(Row& row, const QList<QVariant>& cells) const {
    row.resize(fields_.size());
    // Starting from empty values covers G fields and rows with too few cells; surplus cells are
    // ignored. If the second of three fields is of type G, the second cell lands in row[2].
    for (int i = 0; i < fields_.size(); ++i) row[i] = fields_.at(i).emptyValue();
    for (int k = 0; k < carried_.size() && k < cells.size(); ++k) {
        const FieldDef& f = fields_.at(carried_.at(k));
        QVariant out;
        const QString why = cellValue(cells.at(k), f, dateFormat_, out);
        if (!why.isEmpty())
            invalid(QStringLiteral("row %1, column %2 (%3): %4").arg(position_).arg(k + 1).arg(f.name.toUpper(), why));
        row[carried_.at(k)] = out;
    }
}

} // namespace qv::convert::detail
