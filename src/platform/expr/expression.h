#pragma once
// The expression language of keys, filters, relations, sort fields and report
// layouts: parsed once into a tree typed by the table definitions, then
// evaluated on a row, emitted as SQL with bound literals, or turned into the
// key columns of an order.
#include "platform/dates.h"
#include "platform/store/alias.h"
#include "platform/store/tabledef.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace qv {

enum class ExprType { Text, Number, Date, DateTime, Logical, Blob };

// Limits that keep expression text (from filters and report layouts) from exhausting
// the program: how deep an expression nests, and how long a text a function makes.
inline constexpr int MaxExprDepth = 1000;
inline constexpr int MaxExprText = 65535;

class ExprError : public std::runtime_error {
public:
    enum Kind {
        Syntax,           // the text is not of the language
        Unknown,          // a field, alias, name or function it does not know
        Type,             // operands of the wrong type
        NotTranslatable,  // valid, but has no SQL form: evaluate it per row instead
        Runtime           // a failure while evaluating (division by zero)
    };
    ExprError(Kind kind, const QString& message, int position = -1);
    Kind kind() const { return kind_; }
    // 0-based offset in the expression text; -1 when not tied to a place.
    int position() const { return position_; }
    const QString& message() const { return message_; }

private:
    Kind kind_;
    QString message_;
    int position_;
};

// A field as the resolver found it.
struct FieldRef {
    QString alias;          // the alias the field was found under
    bool primary = false;   // of the default table: unqualified in SQL
    FieldDef def;
};

// What the parser asks of its surroundings: fields by name or alias.name, and
// named values (session variables, configuration fields) with their types.
class Resolver {
public:
    virtual ~Resolver() = default;
    // alias is empty for a bare field name (the default table's).
    virtual std::optional<FieldRef> resolveField(const QString& alias, const QString& name) const = 0;
    virtual std::optional<ExprType> namedType(const QString& name) const;
};

// What evaluation asks: field values of the current row, named values, the
// session's text comparison, the clock and the date format.
class Context {
public:
    virtual ~Context() = default;
    virtual QVariant fieldValue(const FieldRef& f) const = 0;
    // Invalid when the name is unknown.
    virtual QVariant namedValue(const QString& name) const;
    // true: plain "=" on text is exact; false: the left text need only begin with the right one
    virtual bool exactCompare() const { return false; }
    virtual QDateTime now() const { return QDateTime::currentDateTime(); }
    virtual DateSettings dateSettings() const { return {}; }
};

// A resolver over table definitions: the first table added is the default one.
// Named values are given with a sample value, whose type they take.
class Scope : public Resolver {
public:
    Scope() = default;
    explicit Scope(const TableDef& def, const QString& alias = {});
    Scope& addTable(const TableDef& def, const QString& alias = {});
    Scope& addNamed(const QString& name, ExprType type);
    Scope& addNamed(const QVariantMap& values);
    // Asked for an alias that was not added (e.g. any open alias of the session).
    Scope& setTableLookup(std::function<std::optional<TableDef>(const QString& alias)> lookup);

    std::optional<FieldRef> resolveField(const QString& alias, const QString& name) const override;
    std::optional<ExprType> namedType(const QString& name) const override;

private:
    struct Table {
        QString alias;
        TableDef def;
    };
    QList<Table> tables_;
    QHash<QString, ExprType> named_;
    std::function<std::optional<TableDef>(const QString&)> lookup_;
};

// A row given as a map: keys "field" for the default table, "alias.field" for
// others (either case). Text values are padded to the field's width as a stored row is.
class MapRow : public Context {
public:
    QVariantMap fields;
    QVariantMap names;
    bool exact = false;
    QDateTime clock;   // null: the real clock
    DateSettings dates;

    QVariant fieldValue(const FieldRef& f) const override;
    QVariant namedValue(const QString& name) const override;
    bool exactCompare() const override { return exact; }
    QDateTime now() const override { return clock.isNull() ? QDateTime::currentDateTime() : clock; }
    DateSettings dateSettings() const override { return dates; }
};

// Resolver and context over open aliases: the primary alias is the default
// table; other aliases are found by name through the lookup.
class AliasScope : public Resolver, public Context {
public:
    explicit AliasScope(Alias& primary, std::function<Alias*(const QString&)> others = {});
    AliasScope& setNamed(const QVariantMap& values);
    AliasScope& setNamed(const QString& name, const QVariant& value);
    AliasScope& setExactCompare(bool exact);
    AliasScope& setClock(std::function<QDateTime()> clock);
    AliasScope& setDateSettings(const DateSettings& s);

    // A condition over these aliases as the primary alias's SQL filter
    // (for Alias::setFilter). Throws ExprError as parse and toSql do.
    Predicate filter(const QString& condition) const;

    std::optional<FieldRef> resolveField(const QString& alias, const QString& name) const override;
    std::optional<ExprType> namedType(const QString& name) const override;
    QVariant fieldValue(const FieldRef& f) const override;
    QVariant namedValue(const QString& name) const override;
    bool exactCompare() const override { return exact_; }
    QDateTime now() const override;
    DateSettings dateSettings() const override { return dates_; }

private:
    Alias* aliasOf(const QString& name) const;
    Alias& primary_;
    std::function<Alias*(const QString&)> others_;
    QVariantMap named_;
    bool exact_ = false;
    std::function<QDateTime()> clock_;
    DateSettings dates_;
};

struct SqlOptions {
    // false: only the default table's fields, unqualified (a filter on one alias);
    // true: every field as "alias"."field" (a query over several tables, naming
    // each table by the alias the resolver gave).
    bool qualify = false;
};

namespace expr {
struct Node;
}

class Expression {
public:
    Expression() = default;
    // Throws ExprError (Syntax, Unknown or Type) with the position of the fault.
    static Expression parse(const QString& text, const Resolver& resolver);

    bool isNull() const { return !root_; }
    const QString& text() const { return text_; }
    ExprType type() const;
    // The width of a text result when it is fixed (fields, their concatenations, DTOS, STR, ...); -1 otherwise.
    int width() const;

    // The value on a row: QString, double, QDate (null when empty), QDateTime or bool.
    QVariant evaluate(const Context& ctx) const;
    // A logical expression's result (an empty expression passes every row);
    // throws ExprError(Type) for any other.
    bool test(const Context& ctx) const;

    // A logical expression as a filter over SQLite: literals and named values are
    // bound parameters, identifiers are checked and quoted. Throws
    // ExprError(NotTranslatable) when a part has no SQL form.
    Predicate toSql(const Context& ctx, const SqlOptions& opts = {}) const;
    // Any expression as an SQL value (its stored form: dates as 'YYYY-MM-DD' or NULL).
    Predicate toSqlValue(const Context& ctx, const SqlOptions& opts = {}) const;
    bool translatable(const SqlOptions& opts = {}) const;

    // The key columns of an order or relation key: clt_code+prj_code -> clt_code, prj_code;
    // DTOS(date) and STR(number, ...) stand for their field. Throws ExprError for anything else.
    QStringList keyFields() const;
    // Every field the expression reads.
    QList<FieldRef> fields() const;

private:
    QString text_;
    std::shared_ptr<const expr::Node> root_;
};

// TRANSFORM of a value by the type it holds: picture functions (@Z, @!, @B) and
// places; decimals are those shown for a number without a picture.
QString transformValue(const QVariant& v, const QString& picture, const DateSettings& dates, int decimals = 0);

// An order key as key columns (for Alias::setOrderFields).
QStringList orderFields(const QString& key, const Resolver& resolver);

// One pair of a relation list: "key into alias".
struct RelationSpec {
    QString key;     // the key expression's text, over the parent's fields
    QString alias;   // the child alias
    int position = 0;
};
// "dep_code into department, job_code into job," : blanks around pairs and a
// trailing comma are allowed. Throws ExprError(Syntax) for a malformed pair.
QList<RelationSpec> parseRelations(const QString& text);

} // namespace qv
