// A table served from memory: its rows live exactly as long as the table, its
// declaration reads back as a stored table's, and it is its own session's.
#include "platform/store/alias.h"
#include "platform/store/database.h"
#include "platform/store/memorytable.h"
#include "support/tempfolder.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

// Two rows, "A" and "B"; notes its own end.
class Rows final : public MemoryTable {
public:
    explicit Rows(bool& freed) : freed_(freed) {}
    ~Rows() override { freed_ = true; }
    qint64 rowCount() const override { return 2; }
    void cell(qint64 row, int field, CellSink& out) const override {
        if (field == 0) out.text(row == 0 ? "A" : "B");
        else if (field == 1) out.integer(10 * (row + 1));
        else out.real(0.25 * double(row + 1));
    }

private:
    bool& freed_;
};

const TableDef Def{"memlist", {{"code", 'C', 4, 0}, {"hours", 'N', 10, 0}, {"rate", 'N', 8, 2}}};

TEST(MemoryTable, RowsLiveAsLongAsTheirTableInTheirOwnSession) {
    test::TempFolder dir;
    Database db, other;
    db.openProgram(dir.sub("prog"), true);
    other.openProgram(dir.sub("prog"));
    bool first = false, second = false, third = false;
    createMemoryTable(db, Def, {"code"}, std::make_shared<Rows>(first));

    // read back as the store declares a stored table
    const TableDef def = db.tableDef("memlist");
    ASSERT_EQ(def.fields.size(), 3);
    EXPECT_EQ(def.fields.at(0).type, 'C');
    EXPECT_EQ(def.fields.at(0).width, 4);
    EXPECT_EQ(def.fields.at(2).decimals, 2);
    Alias a(db, "memlist");
    EXPECT_EQ(a.text("code"), "A");
    a.skip();
    EXPECT_EQ(a.value("hours").toInt(), 20);
    EXPECT_DOUBLE_EQ(a.value("rate").toDouble(), 0.5);
    EXPECT_EQ(a.recno(), 2);
    EXPECT_FALSE(other.tableExists(Role::Temp, "memlist"));

    // replaced: the old rows go; dropped: the new ones go; the connection's end frees the last
    createMemoryTable(db, Def, {"code"}, std::make_shared<Rows>(second));
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
    db.dropTable(Role::Temp, "memlist");
    EXPECT_TRUE(second);
    EXPECT_FALSE(db.tableExists(Role::Temp, "memlist"));
    createMemoryTable(db, Def, {"code"}, std::make_shared<Rows>(third));
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM temp.memlist").toInt(), 2);
    db.close();
    EXPECT_TRUE(third);

    // an order field the table lacks is refused before anything is made
    EXPECT_THROW(createMemoryTable(other, Def, {"nothing"}, std::make_shared<Rows>(first)), StoreError);
    EXPECT_FALSE(other.tableExists(Role::Temp, "memlist"));
}

} // namespace
