// The bulk appender keeps every rule of the alias's append: for each value, both store
// the same or both refuse it with the same error.
#include "platform/store/alias.h"
#include "platform/store/appender.h"
#include "platform/store/database.h"
#include "support/tempfolder.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

// One table with a field of each type under test. The two helpers put a single value in by
// different ways and return a text, so that storing and refusing can be compared with one
// equality.
struct AppenderFixture : ::testing::Test {
    test::TempFolder dir;
    Database db;
    void SetUp() override {
        db.openProgram(dir.sub("prog"), true);
        db.attachData(dir.sub("data"), true);
        db.createTable(Role::Data, {"lines",
                                    {{"code", 'C', 4, 0},
                                     {"hours", 'N', 5, 2},
                                     {"count", 'N', 3, 0},
                                     {"day", 'D', 8, 0},
                                     {"done", 'L', 1, 0}}});
    }
    // What the alias stores for the value (or the error number), read back as text.
    QString viaAlias(const QString& field, const QVariant& v) {
        // The value is read back with plain SQL by the returned record number, so the comparison
        // is of what was stored, not of what the alias makes of it. Earlier cases leave their rows
        // behind, and the number keeps them apart.
        try {
            Alias a(db, "lines");
            const qint64 r = a.append({{field, v}});
            return db.scalar(QStringLiteral("SELECT %1 FROM data.lines WHERE _recno = ?").arg(field), {r}).toString();
        } catch (const StoreError& e) {
            return QStringLiteral("error %1").arg(e.number());
        }
    }
    QString viaAppender(const QString& field, const QVariant& v) {
        try {
            // The appender is opened for the one field, so values are matched to fields by
            // position in that list.
            Appender a(db, "lines", {field});
            const qint64 r = a.append({v});
            return db.scalar(QStringLiteral("SELECT %1 FROM data.lines WHERE _recno = ?").arg(field), {r}).toString();
        } catch (const StoreError& e) {
            return QStringLiteral("error %1").arg(e.number());
        }
    }
};

} // namespace

TEST_F(AppenderFixture, StoresAndRefusesWhatTheAliasDoes) {
    // The numbers sit at the edges of the field widths, where sign and point take up room: 99.99
    // and -9.99 fill the 5 places of hours, while 100.00 and -10.00 need 6. Likewise -99 fits the
    // 3 places of count and -100 does not. 99.995 and 0.005 fall on the rounding edge.
    const std::pair<const char*, QVariant> cases[] = {
        {"code", "AB  "},   {"code", "ABCDE"},     {"code", QVariant()},        {"hours", 99.99},
        {"hours", 99.995},  {"hours", 100.0},      {"hours", -9.99},            {"hours", -10.0},
        {"hours", 7},       {"hours", "7.25"},     {"hours", "seven"},          {"hours", qInf()},
        {"hours", 0.005},   {"count", 999},        {"count", 1000},             {"count", -99},
        {"count", -100},    {"count", 2.5},        {"day", QDate(2026, 3, 6)},  {"day", "20260306"},
        {"day", "not a day"}, {"day", QVariant()}, {"done", true},              {"done", 0},
    };
    for (const auto& [field, value] : cases) {
        SCOPED_TRACE(std::string(field) + " = " + value.toString().toStdString());
        const QString alias = viaAlias(field, value);
        EXPECT_EQ(viaAppender(field, value), alias);
    }
    // a refused value adds nothing
    const qint64 before = Alias(db, "lines").count();
    Appender a(db, "lines", {"code", "hours"});
    // The first value is good and the second too wide, so the row must be refused as a whole. The
    // next call gives one value for two fields and is refused as well.
    EXPECT_THROW(a.append({"OK", 1000.0}), StoreError);
    EXPECT_THROW(a.append({"OK"}), StoreError);
    EXPECT_EQ(Alias(db, "lines").count(), before);
    // The same appender must still work after two refusals, and add exactly one row.
    a.append({"OK", 1.5});
    EXPECT_EQ(Alias(db, "lines").count(), before + 1);
}
