/*
 * Exercises the form that edits the program's terms: its grid, its Reset, Help and OK buttons and
 * the F1 key. Edits go through the grid's model as a cell editor would make them, and the results
 * are read back from the vocab table with a separate query. The session keeps its own array of
 * terms, which is expected to lag behind the table.
 */
#include "config/user_voc.h"
#include "data/crea_voc.h"
#include "data/opendata.h"
#include "data/programfolderfixture.h"
#include "platform/ui/grid.h"
#include "support/scriptedui.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// The database must be open before the form is built, because the form takes the session as it
// finds it. The form is declared last and so is destroyed first.
class ScreenVocabulary : public ::testing::Test {
protected:
    void SetUp() override {
        s = folder.session(ui);
        opendata(*s);
        form = std::make_unique<UserVoc>(*s);
        form->show();
    }
    QStringList current() {
        QStringList out;
        // Ordering by record number makes position n of the list match row n of the grid, which
        // lets the tests compare it with the defaults entry by entry.
        QSqlQuery q = s->db().exec(QStringLiteral("SELECT voc_curr FROM data.vocab ORDER BY _recno"));
        while (q.next()) out << q.value(0).toString();
        return out;
    }
    QStringList defaults() {
        QStringList out;
        for (const VocabRow& r : vocabDefaults()) out << r.voc_def;
        return out;
    }

    test::ProgramFolderFixture folder;
    test::ScriptedUi ui;
    std::unique_ptr<Session> s;
    std::unique_ptr<UserVoc> form;
};

TEST_F(ScreenVocabulary, OnlyTheCurrentTermIsEditedAndWrittenAtOnce) {
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Screen Vocabulary"));
    AliasModel& m = form->grid()->gridModel();
    ASSERT_EQ(m.rowCount(), 28);
    ASSERT_EQ(m.columnCount(), 3);
    EXPECT_EQ(m.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Description"));
    EXPECT_EQ(m.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Default"));
    EXPECT_EQ(m.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Current"));
    // The first two columns are locked on headings and terms alike; a heading's current text can
    // be edited as well.
    for (int row : {0, 2}) {   // a heading and a term
        EXPECT_FALSE(m.flags(m.index(row, 0)) & Qt::ItemIsEditable);
        EXPECT_FALSE(m.flags(m.index(row, 1)) & Qt::ItemIsEditable);
        EXPECT_TRUE(m.flags(m.index(row, 2)) & Qt::ItemIsEditable);
    }
    EXPECT_EQ(m.data(m.index(2, 0), Qt::DisplayRole).toString().trimmed(), QStringLiteral("Client Code"));
    EXPECT_TRUE(m.setData(m.index(2, 2), QStringLiteral("Customer")));
    EXPECT_EQ(current().at(2), QStringLiteral("Customer"));
    // the session's array waits for the next opening of the database
    EXPECT_EQ(s->vocab.at(2).trimmed(), QStringLiteral("Client"));
}

TEST_F(ScreenVocabulary, ResetPutsBackEveryDefaultHeadingsIncluded) {
    AliasModel& m = form->grid()->gridModel();
    // One heading and two terms are changed, from the first row to the last of the 28, so a reset
    // that skipped headings or stopped short would be noticed.
    m.setData(m.index(0, 2), QStringLiteral("Heading"));
    m.setData(m.index(4, 2), QStringLiteral("Task"));
    m.setData(m.index(27, 2), QStringLiteral("Miles"));
    ASSERT_NE(current(), defaults());
    form->findChild<QPushButton*>(QStringLiteral("cmdReset"))->click();
    EXPECT_EQ(current(), defaults());
    // The grid has to show the restored terms too, not just the table, and the record pointer must
    // be back on the first record.
    EXPECT_EQ(m.data(m.index(4, 2), Qt::DisplayRole).toString().trimmed(), QStringLiteral("Activity"));
    EXPECT_EQ(s->alias(QStringLiteral("vocab")).recno(), s->db().scalar("SELECT MIN(_recno) FROM data.vocab").toLongLong());
}

TEST_F(ScreenVocabulary, HelpAndF1OpenTheTopicAndOkCloses) {
    QSignalSpy help(form.get(), &UserVoc::helpRequested);
    form->findChild<QPushButton*>(QStringLiteral("cmdHelp"))->click();
    QTest::keyClick(form.get(), Qt::Key_F1);
    // The button and the key each send the signal once. The second entry is the one from F1, so
    // its topic is checked.
    ASSERT_EQ(help.count(), 2);
    EXPECT_EQ(help.at(1).at(0).toString(), QStringLiteral("screen vocabulary"));
    form->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    EXPECT_FALSE(form->isVisible());
}

} // namespace
