#pragma once
// Shared or exclusive use of a named table of the data folder by a session: a row
// of the use table naming the session. Exclusive use is refused (1705) while another
// live session holds any use of the table, shared use while another holds it
// exclusively; the use of a session that is gone counts for nothing.
#include "platform/store/database.h"

#include <QString>

namespace qv {

enum class UseMode { Shared, Exclusive };

class TableUse {
public:
    // Takes the use at once; throws StoreError 1705 when refused.
    TableUse(Database& db, const QString& table, UseMode mode);
    ~TableUse();   // releases it
    TableUse(const TableUse&) = delete;
    TableUse& operator=(const TableUse&) = delete;

    const QString& table() const { return table_; }
    UseMode mode() const { return mode_; }

    // Throws StoreError 1705 unless the use is still this session's and no other live
    // session's use conflicts with it. Writes that depend on the use call it inside
    // their own transaction.
    void check();
    void release();

    // Who else holds the table: the live sessions other than this one.
    static int otherHolders(Database& db, const QString& table, bool exclusiveOnly = false);

private:
    Database& db_;
    QString table_;
    UseMode mode_;
    bool held_ = false;
};

} // namespace qv
