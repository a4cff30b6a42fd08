#pragma once
// Bulk appends (imports, exports, invoicing): one prepared INSERT, values given in a
// fixed field order and checked by rules worked out once per field.
#include "platform/store/database.h"

#include <QStringList>
#include <QVariantList>
#include <vector>

struct sqlite3_stmt;

namespace qv {

class Appender {
public:
    // The fields the values come in; the table's other fields take their empty value.
    Appender(Database& db, const QString& table, const QStringList& fields);
    ~Appender();
    Appender(const Appender&) = delete;
    Appender& operator=(const Appender&) = delete;

    // Adds one row; values in the order of the fields. Returns its record number.
    // A value that does not fit its field throws StoreError, and nothing is added.
    qint64 append(const QVariantList& values);

private:
    struct Rule {
        FieldDef field;
        double maxPositive = 0;   // a number must stay below these to fit its width
        double maxNegative = 0;
    };
    Database& db_;
    Role role_ = Role::Data;
    sqlite3_stmt* st_ = nullptr;
    std::vector<Rule> rules_;
};

} // namespace qv
