/*
 * Changes a term in the vocabulary table, makes the field dictionary unusable for that table, and
 * expects the rebuild to throw while all 28 rows and the changed term survive.
 */
#include "data/crea_voc.h"
#include "data/opendata.h"
#include "data/programfolderfixture.h"
#include "support/scriptedui.h"

#include <gtest/gtest.h>

using namespace qv;

// The table is made afresh in one transaction: a rebuild that fails leaves the old one.
TEST(CreaVoc, AFailedRebuildLeavesTheTableAsItWas) {
    test::ProgramFolderFixture folder;
    test::ScriptedUi ui;
    auto s = folder.session(ui);
    opendata(*s);
    Database& db = s->db();
    s->closeAllAliases();
    db.exec(QStringLiteral("UPDATE data.vocab SET voc_curr = 'Customer' WHERE voc_def = 'Client'"));
    // Renaming the field in the dictionary takes away the VOC_CURR that the rebuild needs, which
    // makes it fail.
    db.exec(QStringLiteral("UPDATE main.hw6_dict SET field_name = 'VOC_TERM' WHERE table_name = 'VOCAB' "
                           "AND field_name = 'VOC_CURR'"));
    EXPECT_THROW(Crea_Voc(*s), StoreError);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM data.vocab")).toInt(), 28);
    // Two rows have Client as their default, so the update above changed two, and both must still
    // be there.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM data.vocab WHERE voc_curr = 'Customer'")).toInt(), 2);
}
