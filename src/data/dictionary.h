#pragma once
// The data dictionary hw6_dict: one row per field of every table the system creates.
// The delivered rows are a resource; once a program folder exists its hw6_dict table
// is the source tables are created from.
#include "platform/store/database.h"
#include "platform/store/tabledef.h"

#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

namespace qv {

// Makes the data library's resources (the delivered dictionary) available; the library
// is static, so its resources are registered by hand. Safe to call more than once.
void initDataResources();

struct DictRow {
    QString table_name;   // upper case, trimmed
    QString field_name;   // upper case, trimmed
    char field_type = 'C';
    int field_len = 0;
    int field_dec = 0;
    QString field_desc;
    int sequence = 0;
};

class Dictionary {
public:
    static constexpr const char* ResourcePath = ":/data/hw6_dict.txt";

    // Each loader checks every row (see validate) and throws StoreError when one is bad.
    static Dictionary fromResource();
    static Dictionary fromText(const QString& text);
    static Dictionary fromRows(QList<DictRow> rows);
    // Rows of a query selecting the seven dictionary columns, in the order it returns them.
    static Dictionary fromQuery(QSqlQuery& query);
    // The rows of a hw6_dict table of the store, in their stored order.
    static Dictionary fromTable(Database& db, const QString& table = QStringLiteral("hw6_dict")) {
        QSqlQuery q = db.exec(QStringLiteral("SELECT table_name, field_name, field_type, field_len, "
                                             "field_dec, field_desc, sequence FROM %1 ORDER BY _recno")
                                  .arg(db.qualified(table)));
        return fromQuery(q);
    }

    // The layout of hw6_dict itself (the table is delivered, not created from itself).
    static TableDef dictTableDef();

    const QList<DictRow>& rows() const { return rows_; }
    // The rows of one table, in their stored order.
    QList<DictRow> rows(const QString& table) const;
    // Distinct table names, upper case, in the order they first appear.
    QStringList tables() const;
    bool hasTable(const QString& table) const;
    // The table's definition with lower-case names, fields in stored order.
    // Throws StoreError FileDoesNotExist when the dictionary does not list the table.
    TableDef tableDef(const QString& table) const;

private:
    static void validate(const QList<DictRow>& rows);
    QList<DictRow> rows_;
};

} // namespace qv
