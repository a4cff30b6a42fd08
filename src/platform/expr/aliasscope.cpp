// Resolver and context over open aliases (its own unit: it needs the store).
#include "platform/expr/node.h"

namespace qv {

using namespace qv::expr;

// ---- AliasScope ------------------------------------------------------------

AliasScope::AliasScope(Alias& primary, std::function<Alias*(const QString&)> others)
    : primary_(primary), others_(std::move(others)) {}

AliasScope& AliasScope::setNamed(const QVariantMap& values) {
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) setNamed(it.key(), it.value());
    return *this;
}

// Names are keyed in lower case, as namedType() and namedValue() look them up; setting "Total" and
// then "TOTAL" leaves one entry holding the second value.
AliasScope& AliasScope::setNamed(const QString& name, const QVariant& value) {
    named_.insert(name.toLower(), value);
    return *this;
}

AliasScope& AliasScope::setExactCompare(bool exact) {
    exact_ = exact;
    return *this;
}

AliasScope& AliasScope::setClock(std::function<QDateTime()> clock) {
    clock_ = std::move(clock);
    return *this;
}

AliasScope& AliasScope::setDateSettings(const DateSettings& s) {
    dates_ = s;
    return *this;
}

// An unqualified name means the primary alias. Other names go to the callback, and without one
// they resolve to null.
Alias* AliasScope::aliasOf(const QString& name) const {
    if (name.isEmpty() || name.compare(primary_.name(), Qt::CaseInsensitive) == 0) return &primary_;
    return others_ ? others_(name) : nullptr;
}

// An alias that is unknown or closed and a field that does not exist all give nullopt. The
// reference records whether it is the primary alias, which lets fieldValue() skip the lookup by
// name.
std::optional<FieldRef> AliasScope::resolveField(const QString& alias, const QString& name) const {
    Alias* a = aliasOf(alias);
    if (!a || !a->isOpen()) return std::nullopt;
    const FieldDef* f = a->def().field(name);
    if (!f) return std::nullopt;
    return FieldRef{a->name(), a == &primary_, *f};
}

std::optional<ExprType> AliasScope::namedType(const QString& name) const {
    const auto it = named_.constFind(name.toLower());
    if (it == named_.constEnd()) return std::nullopt;
    return typeOfValue(it.value());
}

// A field of another alias is looked up by name again on every read, so an alias that can no
// longer be found raises an error here even though it resolved earlier.
QVariant AliasScope::fieldValue(const FieldRef& f) const {
    Alias* a = f.primary ? &primary_ : aliasOf(f.alias);
    if (!a) throw ExprError(ExprError::Unknown, QStringLiteral("Alias %1 is not open").arg(f.alias));
    return a->value(f.def.name);
}

QVariant AliasScope::namedValue(const QString& name) const { return named_.value(name.toLower()); }

Predicate AliasScope::filter(const QString& condition) const {
    // The scope serves twice: as resolver while the condition is parsed, then as context for the
    // translation.
    return Expression::parse(condition, *this).toSql(*this);
}

QDateTime AliasScope::now() const { return clock_ ? clock_() : QDateTime::currentDateTime(); }

} // namespace qv
