// Reading dictionary rows: the text format and the checks every row passes.
#include "data/dictionary.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

// The line break at the end lets a test append its rows directly.
const QString Header = QStringLiteral("table_name|field_name|field_type|field_len|field_dec|field_desc|sequence\n");

} // namespace

TEST(DictionaryLoad, ReadsCommentsBlanksAndNormalisesNames) {
    // The header need not be the first line: a comment and an empty line come before it here. The
    // first row has a lower-case table, field and type with blanks around them, all of which must
    // be tidied on reading.
    const Dictionary d = Dictionary::fromText(QStringLiteral("# comment\n\n") + Header +
                                              QStringLiteral("  time_pri | emp_code |c|10|0| Staff code |1\n"
                                                             "# another\n"
                                                             "TIME_PRI|TIM_HRS|N|7|2|Week total|2\n"
                                                             "CHARGE|DESC|C|40|0|Description|1\n"));
    // This has to hold before first() is called, which needs a list that is not empty.
    ASSERT_EQ(d.rows().size(), 3);
    const DictRow& r = d.rows().first();
    EXPECT_EQ(r.table_name, "TIME_PRI");
    EXPECT_EQ(r.field_name, "EMP_CODE");
    EXPECT_EQ(r.field_type, 'C');
    EXPECT_EQ(r.field_desc, "Staff code");
    // Tables come in order of first appearance, not by alphabet, and TIME_PRI is listed once for
    // its two rows.
    EXPECT_EQ(d.tables(), (QStringList{"TIME_PRI", "CHARGE"}));
    // The lookup ignores case. Rows hold their names in upper case, while the definition gives
    // field names in lower case.
    const TableDef t = d.tableDef(QStringLiteral("time_pri"));
    ASSERT_EQ(t.fields.size(), 2);
    EXPECT_EQ(t.fields.at(1).name, "tim_hrs");
    EXPECT_EQ(t.fields.at(1).type, 'N');
    EXPECT_EQ(t.fields.at(1).width, 7);
    EXPECT_EQ(t.fields.at(1).decimals, 2);
}

TEST(DictionaryLoad, RefusesBadRows) {
    // Names reach SQL as identifiers, so anything but letters, digits and underscores is refused.
    const QList<std::pair<const char*, const char*>> cases = {
        {"CLIENT|CLT-CODE|C|5|0|Code|1", "field name with a dash"},
        {"CLIENT|CLT CODE|C|5|0|Code|1", "field name with a blank"},
        {"CLIENT|\"X\";DROP|C|5|0|Code|1", "field name with quotes"},
        {"CLI;ENT|CLT_CODE|C|5|0|Code|1", "table name with a semicolon"},
        {"CLIENT|CLT_CODE_LONG|C|5|0|Code|1", "field name over 10"},
        {"|CLT_CODE|C|5|0|Code|1", "empty table name"},
        {"CLIENT||C|5|0|Code|1", "empty field name"},
        {"CLIENT|CLT_CODE|X|5|0|Code|1", "unknown type"},
        {"CLIENT|CLT_CODE|CC|5|0|Code|1", "two-letter type"},
        {"CLIENT|CLT_CODE|C|0|0|Code|1", "zero width"},
        {"CLIENT|CLT_CODE|C|255|0|Code|1", "text too wide"},
        {"CLIENT|CLT_CODE|C|5|1|Code|1", "decimals on text"},
        {"CLIENT|CLT_START|D|10|0|Start|1", "date not 8 wide"},
        {"CLIENT|CLT_STAMP|T|8|0|Stamp|1", "date-time not 19 wide"},
        {"CLIENT|CLT_NOTES|M|10|0|Notes|1", "long text with a width"},
        {"CLIENT|CLT_BUDG|N|4|3|Budget|1", "no room for the decimals"},
        {"CLIENT|CLT_BUDG|N|21|2|Budget|1", "number too wide"},
        {"CLIENT|CLT_BUDG|N|x|2|Budget|1", "width not a number"},
        {"CLIENT|CLT_CODE|C|5|0|Code", "six columns"},
        {"CLIENT|CLT_CODE|C|5|0|Code|1|extra", "eight columns"},
        {"CLIENT|CLT_CODE|C|5|0|Code|1\nclient|clt_code|C|5|0|Again|2", "a field twice"},
    };
    // Each row follows a valid header, so the refusal comes from the row itself. A number's width
    // includes its point: 3 decimals in a width of 4 leave no digit before it. The last case is
    // two rows in one text whose names differ only in case, so duplicates must be found after the
    // names are normalised.
    for (const auto& [row, why] : cases)
        EXPECT_THROW(Dictionary::fromText(Header + QString::fromLatin1(row)), StoreError) << why;
    // No rows follow, so the column names alone must cause the refusal.
    EXPECT_THROW(Dictionary::fromText(QStringLiteral("name|field|type|len|dec|desc|seq\n")), StoreError)
        << "wrong header";
    // This row does not come from text, so fromRows has to check it as well.
    DictRow r;
    r.table_name = QStringLiteral("CLIENT");
    r.field_name = QStringLiteral("CLT CODE");
    r.field_len = 5;
    EXPECT_THROW(Dictionary::fromRows({r}), StoreError) << "rows from a table are checked too";
}

TEST(DictionaryLoad, DictionaryLayoutIsTheStructureDefinitionPlusThree) {
    const TableDef t = Dictionary::dictTableDef();
    EXPECT_EQ(t.fieldNames(), (QStringList{"table_name", "field_name", "field_type", "field_len", "field_dec",
                                           "field_desc", "sequence"}));
    // The same limit of 10 refuses CLT_CODE_LONG, with its 13 characters, in the test above.
    EXPECT_EQ(t.field("field_name")->width, 10);
    EXPECT_EQ(t.field("field_type")->width, 1);
    EXPECT_EQ(t.field("field_len")->type, 'N');
    EXPECT_EQ(t.field("field_len")->width, 3);
    EXPECT_EQ(t.field("field_dec")->width, 3);
    // Every delivered row fits the dictionary's own columns.
    const Dictionary d = Dictionary::fromResource();
    for (const DictRow& r : d.rows()) {
        EXPECT_LE(r.table_name.size(), t.field("table_name")->width);
        EXPECT_LE(r.field_desc.size(), t.field("field_desc")->width);
        // 999 is the largest number that three digits hold.
        EXPECT_LE(r.sequence, 999);
    }
}
