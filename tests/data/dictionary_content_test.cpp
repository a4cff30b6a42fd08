// The delivered dictionary and the index catalogue agree with each other and with the
// tables the data layer opens.
#include "data/dictionary.h"
#include "data/indexcatalog.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// Loaded from the program's resource on first use and then shared by the tests. It is constant, so
// no test can disturb another through it.
const Dictionary& dict() {
    static const Dictionary d = Dictionary::fromResource();
    return d;
}

} // namespace

TEST(DictionaryContent, ListsEveryTableTheDataLayerOpensAndNoMarkerOrOutsideTable) {
    // logfile .. stages in the opening order, then the program folder's two tables.
    const QStringList opened = {"logfile",  "vocab",    "uplifts",  "vat_rate", "charge",   "months",
                                "client",   "project",  "proj_sec", "activity", "job",      "employee",
                                "departmt", "time_sec", "expn_sec", "actstaff", "skills",   "emp_rate",
                                "quals",    "expn_pri", "time_pri", "self_add", "stages",   "config",
                                "reports"};
    // The lookups use lower-case names although the dictionary lists its tables in capitals, so
    // the search must ignore case.
    for (const QString& t : opened) EXPECT_TRUE(dict().hasTable(t)) << t.toStdString();
    const QStringList absent = {"syslock", "invlock", "vdy_reso", "vdy_mats", "vdy_acts",
                                "risks",   "overseas", "hw6_dict", "t_vals",  "temp"};
    for (const QString& t : absent) EXPECT_FALSE(dict().hasTable(t)) << t.toStdString();
}

TEST(DictionaryContent, EachTableHasItsFieldCount) {
    // This list works in both directions. Each table must have the number of fields given here,
    // and the sorted names must equal the dictionary's own list, so a table added to or dropped
    // from the dictionary fails the test until the list is changed with it.
    const QList<std::pair<const char*, int>> counts = {
        {"CONFIG", 59},   {"REPORTS", 14},  {"LOGFILE", 3},   {"VOCAB", 3},     {"UPLIFTS", 6},
        {"VAT_RATE", 3},  {"CHARGE", 2},    {"MONTHS", 3},    {"CLIENT", 15},   {"PROJECT", 37},
        {"PROJ_SEC", 18}, {"ACTIVITY", 24}, {"JOB", 3},       {"DEPARTMT", 3},  {"EMPLOYEE", 42},
        {"QUALS", 2},     {"STAGES", 2},    {"SELF_ADD", 6},  {"EMP_RATE", 5},  {"SKILLS", 5},
        {"ACTSTAFF", 16}, {"TIME_PRI", 17}, {"TIME_SEC", 42}, {"EXPN_PRI", 5},  {"EXPN_SEC", 30},
        {"INV_PRI", 16},  {"INV_SEC", 26},  {"IMP_HDR", 3},   {"IMP_DET", 14},
    };
    QStringList expected;
    for (const auto& [table, n] : counts) {
        expected << QString::fromLatin1(table);
        EXPECT_EQ(dict().rows(QString::fromLatin1(table)).size(), n) << table;
    }
    QStringList listed = dict().tables();
    listed.sort();
    expected.sort();
    EXPECT_EQ(listed, expected);
}

TEST(DictionaryContent, RowsAreWellFormed) {
    QSet<QString> fields;
    for (const QString& table : dict().tables()) {
        // Table names fit the 8 characters of an import definition's target.
        EXPECT_LE(table.size(), 8) << table.toStdString();
        const QList<DictRow> rows = dict().rows(table);
        for (int i = 0; i < rows.size(); ++i) {
            const DictRow& r = rows.at(i);
            const std::string where = (table + QLatin1Char('.') + r.field_name).toStdString();
            // Field numbers run from 1 without gaps in the order the rows are returned, so the row
            // at index 0 has sequence 1. A field inserted in the middle means renumbering the ones
            // after it.
            EXPECT_EQ(r.sequence, i + 1) << where;
            EXPECT_FALSE(r.field_desc.isEmpty()) << where;
            EXPECT_TRUE(validIdent(r.field_name)) << where;
            // Field names may repeat between tables but not within one, which is why the table
            // name is part of the key.
            EXPECT_FALSE(fields.contains(table + r.field_name)) << where;
            fields.insert(table + r.field_name);
        }
    }
}

TEST(DictionaryContent, TableDefsCarryLowerCaseNamesInStoredOrder) {
    // Surrounding blanks and letter case in the requested name are ignored: " Departmt " finds
    // departmt. The field names come back in lower case and in the order of their sequence.
    const TableDef t = dict().tableDef(QStringLiteral(" Departmt "));
    EXPECT_EQ(t.name, "departmt");
    EXPECT_EQ(t.fieldNames(), (QStringList{"dep_code", "dep_title", "emp_code"}));
    EXPECT_EQ(t.field("dep_code")->width, 4);
    // The exception is caught by hand because its error number matters as well as its type. The
    // longer name must be refused, not matched to departmt.
    try {
        dict().tableDef(QStringLiteral("department"));
        FAIL() << "an alias is not a table";
    } catch (const StoreError& e) {
        EXPECT_EQ(e.number(), err::FileDoesNotExist);
    }
}

// Ties the index catalogue to the dictionary, so that renaming or dropping a field there without
// changing the index that uses it is caught here.
TEST(IndexCatalog, EveryKeyFieldIsInTheDictionary) {
    for (const CatalogEntry& e : indexCatalog()) {
        const std::string table = e.index.table.toStdString();
        ASSERT_TRUE(dict().hasTable(e.index.table)) << table;
        const TableDef def = dict().tableDef(e.index.table);
        ASSERT_FALSE(e.index.tags.isEmpty()) << table;
        // A single key is described as exactly one tag with an empty name. A lone tag that has a
        // name is not a single key, and neither is an entry with several tags.
        EXPECT_EQ(e.index.singleKey, e.index.tags.size() == 1 && e.index.tags.first().name.isEmpty()) << table;
        QSet<QString> tagNames;
        for (const IndexTag& t : e.index.tags) {
            EXPECT_FALSE(tagNames.contains(t.name)) << table << " tag " << t.name.toStdString();
            tagNames.insert(t.name);
            for (const QString& f : t.fields()) {
                const FieldDef* fd = def.field(f);
                ASSERT_NE(fd, nullptr) << table << "." << f.toStdString();
                // Fields of type M and G cannot be part of a key, even though the dictionary lists
                // them like other fields.
                EXPECT_NE(fd->type, 'M') << table << "." << f.toStdString();
                EXPECT_NE(fd->type, 'G') << table << "." << f.toStdString();
            }
        }
        // The blank key is optional. Where it is given, it must name a character field of the same
        // table, since it is compared with blank.
        if (!e.blankKey.isEmpty()) {
            ASSERT_NE(def.field(e.blankKey), nullptr) << table;
            EXPECT_EQ(def.field(e.blankKey)->type, 'C') << table;
        }
    }
}

TEST(IndexCatalog, ProcessingOrderAndSpecialTables) {
    const QList<CatalogEntry>& c = indexCatalog();
    // The two invoice tables come first and reports comes last. Code that walks the catalogue
    // relies on the flags checked here: the invoice tables are optional and are not compacted,
    // while the others are required and compacted.
    ASSERT_EQ(c.size(), 24);
    EXPECT_EQ(c.at(0).index.table, "inv_pri");
    EXPECT_EQ(c.at(1).index.table, "inv_sec");
    for (int i = 0; i < c.size(); ++i) {
        const bool invoice = i < 2;
        EXPECT_EQ(c.at(i).optional, invoice) << i;
        EXPECT_EQ(c.at(i).compacted, !invoice) << i;
        // Reports lies in the program folder; the other entries belong to the data folder.
        EXPECT_EQ(c.at(i).role, c.at(i).index.table == "reports" ? Role::Program : Role::Data) << i;
    }
    EXPECT_EQ(c.last().index.table, "reports");
    for (const QString& t : neverIndexedTables()) EXPECT_EQ(catalogEntry(t), nullptr) << t.toStdString();
    // Tables whose blank code drops the row at compaction; the rest keep every row.
    const QSet<QString> dropping = {"client", "project", "employee", "time_pri", "time_sec", "expn_pri", "expn_sec"};
    // The comparison goes both ways: a listed table without a blank key fails, and so does an
    // unlisted table that has one. Giving a table a blank key by mistake would make compaction
    // delete rows.
    for (const CatalogEntry& e : c) EXPECT_EQ(!e.blankKey.isEmpty(), dropping.contains(e.index.table)) << e.index.table.toStdString();
    EXPECT_EQ(catalogEntry("PROJECT")->blankKey, "clt_code");
    EXPECT_EQ(catalogEntry("department"), nullptr);   // the file is departmt
}

TEST(IndexCatalog, TagsKeepTheirNumbers) {
    // Other modules switch orders by number; these must not move.
    struct Case {
        const char* table;
        const char* tag;
        int number;
        QStringList key;
    };
    // Tag numbers count from 1 in the order the tags are listed. For activity, act_clt is number 5
    // and so sits at index 4. A new tag therefore belongs at the end; put in earlier, it would
    // shift the numbers after it.
    const QList<Case> cases = {
        {"activity", "act_code", 1, {"prj_code", "act_code"}},
        {"activity", "act_desc", 2, {"act_desc"}},
        {"activity", "act_srch", 3, {"act_code"}},
        {"activity", "act_ref", 4, {"act_ref"}},
        {"activity", "act_clt", 5, {"clt_code", "prj_code", "act_code"}},
        {"proj_sec", "clt_prj_sq", 1, {"clt_code", "prj_code", "bud_seq"}},
        {"proj_sec", "clt_prj", 2, {"clt_code", "prj_code"}},
        {"expn_sec", "emp", 1, {"emp_code", "exp_medate"}},
        {"expn_sec", "cpa", 3, {"clt_code", "prj_code", "act_code"}},
        {"uplifts", "uplifts", 1, {"up_rate"}},
        {"uplifts", "codes", 2, {"up_lett"}},
        {"employee", "emp_lname", 2, {"emp_lname"}},
        {"departmt", "dep_title", 2, {"dep_title"}},
        {"client", "clt_name", 2, {"clt_name"}},
        {"project", "prj_code", 1, {"clt_code", "prj_code"}},
        {"job", "job_title", 2, {"job_title"}},
    };
    for (const Case& k : cases) {
        const CatalogEntry* e = catalogEntry(QString::fromLatin1(k.table));
        ASSERT_NE(e, nullptr) << k.table;
        EXPECT_EQ(e->index.tagNumber(QString::fromLatin1(k.tag)), k.number) << k.table << " " << k.tag;
        // The key is checked with the number, because a tag that kept its name and place but
        // changed its fields would sort and search differently.
        EXPECT_EQ(e->index.tags.at(k.number - 1).fields(), k.key) << k.table << " " << k.tag;
    }
    // These tables have one unnamed tag, so there is no tag name to look up and the key is read
    // from the first entry. The order of its fields matters: time_pri sorts by employee first and
    // then by week.
    const QList<std::pair<const char*, QStringList>> singles = {
        {"inv_pri", {"clt_code", "prj_code", "invdat"}}, {"time_pri", {"emp_code", "tim_wedate"}},
        {"time_sec", {"emp_code", "tim_wedate"}},        {"months", {"m_end"}},
        {"emp_rate", {"emp_code", "from_date"}},         {"stages", {"act_code"}},
    };
    for (const auto& [table, key] : singles) {
        const CatalogEntry* e = catalogEntry(QString::fromLatin1(table));
        ASSERT_NE(e, nullptr) << table;
        EXPECT_TRUE(e->index.singleKey) << table;
        EXPECT_EQ(e->index.tags.first().fields(), key) << table;
    }
}
