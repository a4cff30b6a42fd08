/*
 * Turns field definitions into SQL column declarations and back, and converts values between the
 * program's types and what a column holds. toStored() is the way in: it trims, rounds and checks,
 * and throws StoreError on what it refuses; fromStored() is the way out. sqlType() and fromSql()
 * must change together, because the declared type name is what a definition is read back from.
 * Dates and date-times are held as text that sorts by time, logicals and whole numbers as 64-bit
 * integers. Names reach SQL through quoteIdent(), which refuses anything but a plain identifier.
 */
#include "platform/store/tabledef.h"

#include "platform/store/storeerror.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <cmath>

namespace qv {

namespace {

// Never a null string: Qt binds a null QString as SQL NULL.
QString trimRight(const QString& s) {
    // Removes blanks only: a trailing tab stays, and so do leading blanks.
    int n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' ')) --n;
    return n == 0 ? QString(QLatin1String("")) : s.left(n);
}

// Null, invalid and blank input count as 0 and succeed; false means there was something that does
// not read as a number.
bool toNumber(const QVariant& v, double& out) {
    if (!v.isValid() || v.isNull()) {
        out = 0;
        return true;
    }
    switch (v.typeId()) {
    case QMetaType::Bool: out = v.toBool() ? 1 : 0; return true;
    case QMetaType::QString: {
        const QString s = v.toString().trimmed();
        if (s.isEmpty()) {
            out = 0;
            return true;
        }
        bool ok = false;
        out = s.toDouble(&ok);
        return ok;
    }
    default: {
        bool ok = false;
        out = v.toDouble(&ok);
        return ok;
    }
    }
}

// yyyy-MM-dd without the general date formatter, which costs more than the insert itself.
QString isoDate(const QDate& d) {
    int y = d.year(), m = d.month(), dd = d.day();
    // The buffer has room for four year digits, so other years go to Qt.
    if (y < 0 || y > 9999) return d.toString(Qt::ISODate);
    QChar buf[10];
    // Filled from the right, using up y: 2024 gives 4, 2, 0, 2, and the year 87 becomes 0087.
    for (int i = 3; i >= 0; --i, y /= 10) buf[i] = QChar('0' + y % 10);
    buf[4] = buf[7] = QLatin1Char('-');
    buf[5] = QChar('0' + m / 10);
    buf[6] = QChar('0' + m % 10);
    buf[8] = QChar('0' + dd / 10);
    buf[9] = QChar('0' + dd % 10);
    return QString(buf, 10);
}

// Empty dates are stored as empty text, so that key columns compare and index as they are.
QVariant emptyText() { return QString(QLatin1String("")); }

} // namespace

namespace {
// True when the number, shown with its decimals, is certainly no wider than width
// (a sign and one digit to spare); otherwise the shown text decides.
bool surelyFits(double x, int width, int decimals) {
    // The places left for whole digits once the point, the decimals and a sign are taken off.
    // Width 8 with 2 decimals leaves 8 - 3 - 1 = 4, so any number under 10000 in size passes;
    // -9999.99 is just 8 characters.
    const int whole = width - (decimals > 0 ? decimals + 1 : 0) - 1;
    // No whole digit left, or an index past the end of Limits: the caller then measures the text.
    if (whole < 1 || whole > 15) return false;
    static constexpr double Limits[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    return std::fabs(x) < Limits[whole];
}
} // namespace

double roundTo(double x, int decimals) {
    // Every stored number passes here: the usual powers come from a table, not pow().
    static constexpr double Powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10};
    // Negative decimals also take the pow() branch and round to tens or hundreds.
    const double p = decimals >= 0 && decimals <= 10 ? Powers[decimals] : std::pow(10.0, decimals);
    const double y = x * p;
    // Cut towards zero, so that t + copysign() below steps away from zero on either side: -2.5 at
    // 0 decimals has t = -2 and ends as -3.
    const double t = std::trunc(y);
    const double frac = std::fabs(y - t);
    // A half that binary fractions hold as 0.4999... still rounds away from zero.
    double r;
    // 1.005 at 2 decimals gives y = 100.49999999999999, which is within the tolerance of a half,
    // so r is 101 and the result 1.01. The tolerance grows with y because the gap between
    // neighbouring doubles does.
    if (std::fabs(frac - 0.5) < std::max(1e-9, std::fabs(y) * 1e-12))
        r = t + std::copysign(1.0, y);
    else
        r = std::round(y);
    return r / p;
}

QString FieldDef::columnDeclaration() const {
    // quoteIdent() throws on an invalid name before any SQL is built. A field NAME of type C and
    // width 20 becomes "name" CHAR(20) NOT NULL DEFAULT ''.
    QString c = quoteIdent(name.toLower()) + QLatin1Char(' ') + sqlType();
    switch (type) {
    case 'C':
    case 'M':
    case 'D':
    case 'T': c += QStringLiteral(" NOT NULL DEFAULT ''"); break;
    case 'N':
    case 'L': c += QStringLiteral(" NOT NULL DEFAULT 0"); break;
    // G stays nullable, since toStored() gives a null for a missing picture.
    default: break;
    }
    return c;
}

// SQLite derives a column's affinity from parts of the type name: CHAR and TEXT give text, INT
// integer, REAL real and BLOB none. The endings of these names therefore decide how values are
// held, and renaming one could change that.
QString FieldDef::sqlType() const {
    switch (type) {
    case 'C': return QStringLiteral("CHAR(%1)").arg(width);
    case 'N':
        return decimals > 0 ? QStringLiteral("NUM_REAL(%1,%2)").arg(width).arg(decimals)
                            : QStringLiteral("NUM_INT(%1,0)").arg(width);
    case 'D': return QStringLiteral("DATE_TEXT(8)");
    case 'T': return QStringLiteral("DATETIME_TEXT(19)");
    case 'L': return QStringLiteral("LOGICAL_INT(1)");
    case 'M': return QStringLiteral("MEMO_TEXT");
    case 'G': return QStringLiteral("PICTURE_BLOB");
    }
    throw StoreError(err::DataTypeMismatch, QStringLiteral("Unknown field type %1").arg(QChar(type)));
}

std::optional<FieldDef> FieldDef::fromSql(const QString& name, const QString& declType) {
    // Width and decimals are optional, and a missing one reads as 0: NUM_REAL(8,2) gives 8 and 2,
    // MEMO_TEXT gives 0 and 0. A type with other words or signs in it does not match and yields
    // nullopt.
    static const QRegularExpression re(QStringLiteral("^([A-Z_]+)\\s*(?:\\((\\d+)(?:\\s*,\\s*(\\d+))?\\))?$"));
    const auto m = re.match(declType.trimmed().toUpper());
    if (!m.hasMatch()) return std::nullopt;
    const QString t = m.captured(1);
    FieldDef f;
    f.name = name;
    f.width = m.captured(2).toInt();
    f.decimals = m.captured(3).toInt();
    if (t == QLatin1String("CHAR")) f.type = 'C';
    else if (t == QLatin1String("NUM_REAL") || t == QLatin1String("NUM_INT")) f.type = 'N';
    else if (t == QLatin1String("DATE_TEXT")) { f.type = 'D'; f.width = 8; }
    else if (t == QLatin1String("DATETIME_TEXT")) f.type = 'T';
    else if (t == QLatin1String("LOGICAL_INT")) f.type = 'L';
    else if (t == QLatin1String("MEMO_TEXT")) f.type = 'M';
    else if (t == QLatin1String("PICTURE_BLOB")) f.type = 'G';
    else return std::nullopt;
    return f;
}

// SQLite's text functions (length, substr, trim) stop at a NUL where evaluation does
// not: a stored NUL would let a filter's SQL and its evaluation select other rows.
void FieldDef::refuseNul(const QString& s) const {
    if (s.contains(QChar(0)))
        throw StoreError(err::DataTypeMismatch,
                         QStringLiteral("The field %1 cannot hold a NUL character").arg(name.toUpper()));
}

// Apart from G, what is returned is never null, as the NOT NULL columns require. A value is
// refused with an exception, not shortened to fit.
QVariant FieldDef::toStored(const QVariant& v) const {
    switch (type) {
    case 'C': {
        // Trimmed before it is measured, so trailing blanks do not count: "AB   " fits a width of
        // 2.
        const QString s = trimRight((v.isNull() || !v.isValid()) ? QString() : v.toString());
        refuseNul(s);
        if (s.size() > width)
            throw StoreError(err::ValueTooWide,
                             QStringLiteral("The value \"%1\" is too long for the field %2 (width %3)")
                                 .arg(s, name.toUpper())
                                 .arg(width));
        return s;
    }
    case 'M': {
        QString s = (v.isNull() || !v.isValid()) ? QString() : v.toString();
        refuseNul(s);
        // A memo keeps its trailing blanks and has no width limit, but a null string would be
        // bound as NULL and break the column's NOT NULL.
        if (s.isNull()) s = QLatin1String("");
        return s;
    }
    case 'N': {
        double x = 0;
        if (!toNumber(v, x) || !std::isfinite(x))
            throw StoreError(err::DataTypeMismatch,
                             QStringLiteral("The value \"%1\" is not a number for the field %2")
                                 .arg(v.toString(), name.toUpper()));
        // Rounding comes before the width check because it can add a digit: 99.996 in a (5,2)
        // field becomes 100.00, six characters, and is refused.
        x = roundTo(x, decimals);
        // The text is built only when surelyFits() cannot vouch for the number. A width of 0 means
        // no limit.
        if (width > 0 && !surelyFits(x, width, decimals) && QString::number(x, 'f', decimals).size() > width)
            throw StoreError(err::ValueTooWide,
                             QStringLiteral("The number %1 does not fit the field %2 (%3,%4)")
                                 .arg(QString::number(x, 'f', decimals), name.toUpper())
                                 .arg(width)
                                 .arg(decimals));
        // Whole numbers go in as integers, the type fromStored() gives back for them.
        if (decimals == 0) return QVariant(qint64(x));
        return QVariant(x);
    }
    case 'D': {
        if (!v.isValid() || v.isNull()) return emptyText();
        QDate d;
        if (v.typeId() == QMetaType::QDate) d = v.toDate();
        else if (v.typeId() == QMetaType::QDateTime) d = v.toDateTime().date();
        else {
            const QString s = v.toString().trimmed();
            if (s.isEmpty()) return emptyText();
            // ISO text is tried first, then eight plain digits, so "2024-01-31" and "20240131" are
            // both stored as 2024-01-31.
            d = QDate::fromString(s, Qt::ISODate);
            if (!d.isValid()) d = QDate::fromString(s, QStringLiteral("yyyyMMdd"));
            if (!d.isValid())
                throw StoreError(err::DataTypeMismatch,
                                 QStringLiteral("\"%1\" is not a date for the field %2").arg(s, name.toUpper()));
        }
        // An invalid QDate or QDateTime in the variant is an empty date, whereas unreadable text
        // has already thrown.
        if (!d.isValid()) return emptyText();
        return isoDate(d);
    }
    case 'T': {
        if (!v.isValid() || v.isNull()) return emptyText();
        QDateTime t;
        if (v.typeId() == QMetaType::QDateTime) t = v.toDateTime();
        else if (v.typeId() == QMetaType::QDate) t = v.toDate().startOfDay();
        else {
            const QString s = v.toString().trimmed();
            if (s.isEmpty()) return emptyText();
            t = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            // Relabels the parsed time as UTC without moving the clock; left as local time,
            // toUTC() below would shift it.
            t.setTimeSpec(Qt::UTC);
            if (!t.isValid())
                throw StoreError(err::DataTypeMismatch,
                                 QStringLiteral("\"%1\" is not a date-time for the field %2").arg(s, name.toUpper()));
        }
        if (!t.isValid()) return emptyText();
        // Stored in UTC to the second: 10:00 in a zone two hours ahead is written as 08:00:00, and
        // milliseconds are dropped.
        return t.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case 'L': {
        if (v.typeId() == QMetaType::QString) {
            const QString s = v.toString().trimmed().toUpper();
            // Text outside this list, blank text included, is stored as 0 and raises no error.
            // Case and outer blanks do not matter, so " y " gives 1.
            return QVariant(qint64(s == QLatin1String("T") || s == QLatin1String("Y") ||
                                   s == QLatin1String(".T.") || s == QLatin1String("1") ||
                                   s == QLatin1String("TRUE")));
        }
        return QVariant(qint64(v.toBool() ? 1 : 0));
    }
    case 'G': return (v.isNull() || !v.isValid()) ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(v.toByteArray());
    }
    throw StoreError(err::DataTypeMismatch, QStringLiteral("Unknown field type of %1").arg(name));
}

// A NULL reads as the empty value of the field's type, so callers need not handle it separately.
// An unknown type passes through unchanged, unlike in toStored().
QVariant FieldDef::fromStored(const QVariant& v) const {
    switch (type) {
    case 'C':
    case 'M': return v.isNull() ? QString() : v.toString();
    case 'N':
        if (decimals == 0) return QVariant(v.isNull() ? qint64(0) : v.toLongLong());
        return QVariant(v.isNull() ? 0.0 : v.toDouble());
    // The empty text of an empty date does not parse and so comes back as an invalid QDate, which
    // is what emptyValue() gives too.
    case 'D': return v.isNull() ? QDate() : QDate::fromString(v.toString(), Qt::ISODate);
    case 'T': {
        if (v.isNull() || v.toString().isEmpty()) return QDateTime();
        QDateTime t = QDateTime::fromString(v.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // Marks the text as the UTC time toStored() wrote; otherwise storing the value again would
        // shift it by the local offset.
        t.setTimeSpec(Qt::UTC);
        return t;
    }
    case 'L': return v.isNull() ? false : v.toLongLong() != 0;
    case 'G': return v.isNull() ? QByteArray() : v.toByteArray();
    }
    return v;
}

// Keeps to the types fromStored() returns, down to qint64 or double by decimals, so the two must
// change together.
QVariant FieldDef::emptyValue() const {
    switch (type) {
    case 'C':
    case 'M': return QString();
    case 'N': return decimals == 0 ? QVariant(qint64(0)) : QVariant(0.0);
    case 'D': return QDate();
    case 'T': return QDateTime();
    case 'L': return false;
    case 'G': return QByteArray();
    }
    return {};
}

const FieldDef* TableDef::field(const QString& fieldName) const {
    const int i = indexOf(fieldName);
    // Points into the fields list, so it holds only until that list is changed or destroyed.
    return i < 0 ? nullptr : &fields.at(i);
}

int TableDef::indexOf(const QString& fieldName) const {
    // names are nearly always asked for as they are stored: the exact pass is cheap
    for (int i = 0; i < fields.size(); ++i)
        if (fields.at(i).name == fieldName) return i;
    // Reached when no name matches exactly. Of two names that differ only in case, the exact one
    // therefore wins even if it comes later.
    for (int i = 0; i < fields.size(); ++i)
        if (fields.at(i).name.compare(fieldName, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QStringList TableDef::fieldNames() const {
    QStringList n;
    for (const auto& f : fields) n << f.name;
    return n;
}

bool validIdent(const QString& name) {
    // At most 64 characters of ASCII letters, digits and underscores, and no digit in front:
    // "_tableuse" passes, "2nd" and "" do not.
    if (name.isEmpty() || name.size() > 64) return false;
    for (QChar c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_')) return false;
    return !name.at(0).isDigit();
}

QString quoteIdent(const QString& name) {
    if (!validIdent(name))
        throw StoreError(err::FieldNotFound, QStringLiteral("Invalid name \"%1\"").arg(name));
    // No escaping is needed, since validIdent() lets no quotation mark through.
    return QLatin1Char('"') + name + QLatin1Char('"');
}

} // namespace qv
