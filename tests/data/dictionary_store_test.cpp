// The dictionary against the store: every table it lists can be created with its
// catalogue tags, reads back as the dictionary defines it, and the dictionary's rows
// survive a trip through a program folder's hw6_dict table.
#include "data/dictionary.h"
#include "data/indexcatalog.h"
#include "platform/store/database.h"
#include "support/tempfolder.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

bool sameFields(const TableDef& a, const TableDef& b) {
    if (a.fields.size() != b.fields.size()) return false;
    for (int i = 0; i < a.fields.size(); ++i) {
        const FieldDef& x = a.fields.at(i);
        const FieldDef& y = b.fields.at(i);
        if (x.name != y.name || x.type != y.type || x.width != y.width || x.decimals != y.decimals) return false;
    }
    return true;
}

Role roleOf(const QString& table) {
    const QString t = table.toUpper();
    return t == QLatin1String("CONFIG") || t == QLatin1String("REPORTS") ? Role::Program : Role::Data;
}

} // namespace

TEST(DictionaryStore, EveryTableIsCreatedWithItsTagsAndReadsBackAsDefined) {
    test::TempFolder dir;
    Database db;
    db.openProgram(dir.sub("prog"), true);
    db.attachData(dir.sub("data"), true);
    registerIndexCatalog(db);
    const Dictionary d = Dictionary::fromResource();
    for (const QString& table : d.tables()) {
        const TableDef def = d.tableDef(table);
        db.createTable(roleOf(table), def);
        EXPECT_TRUE(sameFields(db.tableDef(def.name), def)) << table.toStdString();
    }
    for (const CatalogEntry& e : indexCatalog())
        EXPECT_FALSE(db.indexMissing(e.role, e.index)) << e.index.table.toStdString();
    // A field named after an SQL keyword is quoted wherever it goes.
    db.exec(QStringLiteral("INSERT INTO %1 (code, \"desc\") VALUES (?, ?)").arg(db.qualified("charge")),
            {QStringLiteral("C"), QStringLiteral("Chargeable")});
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT \"desc\" FROM %1").arg(db.qualified("charge"))).toString(),
              "Chargeable");
}

TEST(DictionaryStore, RowsRoundTripThroughTheProgramFolderTable) {
    test::TempFolder dir;
    Database db;
    db.openProgram(dir.sub("prog"), true);
    db.createTable(Role::Program, Dictionary::dictTableDef());
    const Dictionary d = Dictionary::fromResource();
    const QString insert = QStringLiteral("INSERT INTO %1 (table_name, field_name, field_type, field_len, field_dec, "
                                          "field_desc, sequence) VALUES (?, ?, ?, ?, ?, ?, ?)")
                               .arg(db.qualified("hw6_dict"));
    {
        WriteTransaction tx(db);
        for (const DictRow& r : d.rows())
            db.exec(insert, {r.table_name, r.field_name, QString(QLatin1Char(r.field_type)), r.field_len, r.field_dec,
                             r.field_desc, r.sequence});
        tx.commit();
    }
    const Dictionary back = Dictionary::fromTable(db);
    ASSERT_EQ(back.rows().size(), d.rows().size());
    EXPECT_EQ(back.tables(), d.tables());
    for (const QString& t : d.tables()) EXPECT_TRUE(sameFields(back.tableDef(t), d.tableDef(t))) << t.toStdString();

    // A name that could not be an identifier is refused when read from the table too.
    db.exec(insert, {"CLIENT", "X\";DROP", "C", 5, 0, "bad", 99});
    EXPECT_THROW(Dictionary::fromTable(db), StoreError);
}
