#pragma once
// Field and table definitions, as the dictionary gives them.
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

namespace qv {

struct FieldDef {
    QString name;
    char type = 'C';   // C N D T L M G
    int width = 0;
    int decimals = 0;

    bool isText() const { return type == 'C' || type == 'M'; }
    // The SQL column declaration: the type name carries C/N/D/... and the width, so a
    // table's definition can be read back from the database file itself.
    QString sqlType() const;
    // The column as a table declares it: its quoted lower-case name, sqlType() and the
    // empty value as its default.
    QString columnDeclaration() const;
    static std::optional<FieldDef> fromSql(const QString& name, const QString& declType);

    // Checks and converts a value for storage; throws StoreError when it does not fit.
    QVariant toStored(const QVariant& v) const;
    void refuseNul(const QString& s) const;
    // The value as the program sees it (QString, double/qint64, QDate, QDateTime, bool, QByteArray).
    QVariant fromStored(const QVariant& v) const;
    // The empty value of the type (blank text, 0, null date, false).
    QVariant emptyValue() const;
};

struct TableDef {
    QString name;
    QList<FieldDef> fields;

    const FieldDef* field(const QString& fieldName) const;   // case-insensitive; null when absent
    int indexOf(const QString& fieldName) const;
    QStringList fieldNames() const;
};

// Rounds halves away from zero at the given decimals.
double roundTo(double x, int decimals);

// Quotes an identifier after checking it is letters, digits and underscores.
QString quoteIdent(const QString& name);
bool validIdent(const QString& name);

} // namespace qv
