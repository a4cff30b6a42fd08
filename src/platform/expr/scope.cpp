// Value forms, and the resolvers and contexts over definitions, maps and aliases.
#include "platform/expr/node.h"

#include <QDate>
#include <QDateTime>

namespace qv::expr {

// Strips blanks only, so tabs and line ends stay: "ab  " gives "ab", and text of nothing but
// blanks gives an empty string.
QString rtrim(const QString& s) {
    int n = int(s.size());
    while (n > 0 && s.at(n - 1) == QLatin1Char(' ')) --n;
    return s.left(n);
}

ExprType typeOfValue(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Bool: return ExprType::Logical;
    case QMetaType::QDate: return ExprType::Date;
    case QMetaType::QDateTime: return ExprType::DateTime;
    case QMetaType::QByteArray: return ExprType::Blob;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: return ExprType::Number;
    // Strings end here, and so does an invalid value, which therefore counts as text.
    default: return ExprType::Text;
    }
}

// Brings a raw value to the form its type has in evaluation. A missing or null value becomes the
// type's empty value: 0.0, false, empty text, an empty byte array or an invalid date.
QVariant normalise(const QVariant& v, ExprType t, int padWidth) {
    const bool none = !v.isValid() || v.isNull();
    switch (t) {
    case ExprType::Text: {
        QString s = none ? QString() : v.toString();
        // Pads but never cuts: with width 5, "ab" becomes "ab   ", while a text of seven
        // characters keeps all seven.
        if (padWidth > 0 && s.size() < padWidth) s = s.leftJustified(padWidth, QLatin1Char(' '));
        return s.isNull() ? QString(QLatin1String("")) : s;
    }
    case ExprType::Number: return none ? 0.0 : v.toDouble();
    case ExprType::Date:
        if (none) return QDate();
        if (v.typeId() == QMetaType::QDate) return v;
        if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date();
        // Text that is not an ISO date gives an invalid QDate, the same as an empty date.
        return QDate::fromString(v.toString().trimmed(), Qt::ISODate);
    case ExprType::DateTime:
        if (none) return QDateTime();
        if (v.typeId() == QMetaType::QDateTime) return v;
        if (v.typeId() == QMetaType::QDate) return v.toDate().startOfDay();
        return QDateTime::fromString(v.toString().trimmed(), Qt::ISODate);
    case ExprType::Logical: return none ? false : v.toBool();
    case ExprType::Blob: return none ? QByteArray() : v.toByteArray();
    }
    return v;
}

} // namespace qv::expr

namespace qv {

using namespace qv::expr;

namespace {
// An exact key wins; otherwise the map is scanned, and of several keys that differ only in case
// the first in key order is taken. No match gives an invalid value, which fieldValue uses as its
// sign to try the next key.
QVariant findCaseless(const QVariantMap& map, const QString& key) {
    const auto it = map.constFind(key);
    if (it != map.constEnd()) return it.value();
    for (auto i = map.constBegin(); i != map.constEnd(); ++i)
        if (i.key().compare(key, Qt::CaseInsensitive) == 0) return i.value();
    return {};
}
} // namespace

// ---- Scope -----------------------------------------------------------------

Scope::Scope(const TableDef& def, const QString& alias) { addTable(def, alias); }

Scope& Scope::addTable(const TableDef& def, const QString& alias) {
    // Order matters: the first table added is the one resolveField uses for names without an
    // alias.
    tables_.append(Table{alias.isEmpty() ? def.name : alias, def});
    return *this;
}

Scope& Scope::addNamed(const QString& name, ExprType type) {
    // Names are stored in lower case and namedType lowers its argument too, so case never matters.
    // Adding a name again replaces its type.
    named_.insert(name.toLower(), type);
    return *this;
}

Scope& Scope::addNamed(const QVariantMap& values) {
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) addNamed(it.key(), typeOfValue(it.value()));
    return *this;
}

Scope& Scope::setTableLookup(std::function<std::optional<TableDef>(const QString&)> lookup) {
    lookup_ = std::move(lookup);
    return *this;
}

std::optional<FieldRef> Scope::resolveField(const QString& alias, const QString& name) const {
    for (int i = 0; i < tables_.size(); ++i) {
        const Table& t = tables_.at(i);
        // Without an alias only table 0 gets past this line; with one, the first table whose alias
        // matches does.
        if (alias.isEmpty() ? i != 0 : t.alias.compare(alias, Qt::CaseInsensitive) != 0) continue;
        if (const FieldDef* f = t.def.field(name)) return FieldRef{t.alias, i == 0, *f};
        // The matching table decides alone: a field it lacks is not sought in later tables or
        // through lookup_.
        return std::nullopt;
    }
    if (!alias.isEmpty() && lookup_) {
        if (const auto def = lookup_(alias))
            if (const FieldDef* f = def->field(name)) return FieldRef{alias, false, *f};
    }
    return std::nullopt;
}

std::optional<ExprType> Scope::namedType(const QString& name) const {
    const auto it = named_.constFind(name.toLower());
    if (it == named_.constEnd()) return std::nullopt;
    return it.value();
}

// ---- MapRow ----------------------------------------------------------------

QVariant MapRow::fieldValue(const FieldRef& f) const {
    // A primary field may be stored under its bare name or as alias.field, and the bare name is
    // tried first. Other fields are found only under alias.field, so equal names in two tables
    // stay apart.
    QVariant v = f.primary ? findCaseless(fields, f.def.name) : QVariant();
    if (!v.isValid()) v = findCaseless(fields, f.alias + QLatin1Char('.') + f.def.name);
    return v;
}

QVariant MapRow::namedValue(const QString& name) const { return findCaseless(names, name); }

} // namespace qv
