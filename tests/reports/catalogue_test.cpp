/*
 * Tests the report catalogue at two levels. The plain tests call the rule functions alone: a class
 * word and a main table give the filter, the data kind and the weekly notice, relation text is
 * split into key and alias pairs, and a sort choice gives a field name. The fixture tests open a
 * session on a program folder and compare the rows of main.reports with the backup and with the
 * rows left after a rebuild. The shipped rows also go through the class and relation rules, so a
 * change to those rules can fail in both halves.
 */
#include "data/opendata.h"
#include "data/programfolderfixture.h"
#include "data/rebuildreports.h"
#include "data/stdreports.h"
#include "platform/report/layoutfile.h"
#include "reports/catalogue.h"
#include "support/scriptedui.h"

#include <QSet>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace qv;

TEST(ReportClassRule, ClassAndDrivingTableGiveFilterDataAndNotice) {
    using F = FilterKind;
    using D = DataKind;
    // The main table, not the class word, makes the data External: LIST with external gives it,
    // while EXTERNAL with Client stays Driving. Near spellings also differ: RES_DET gives ResDet
    // but RES_DETAIL gives Driving. The unlisted word FOO falls to the Time filter.
    const struct {
        const char* cls;
        const char* main;
        F filter;
        D data;
        bool notice;
    } cases[] = {
        {"TIMESHEETS", "Time_Sum", F::Time, D::Driving, true},
        {"TIMESUM", "Time_Sum", F::Time, D::Driving, false},
        {"EXPENSES", "Expn_Sec", F::Exp, D::Driving, false},
        {"XEXP", "Expn_Sec", F::Exp, D::Driving, false},
        {"LIST", "Client", F::List, D::Driving, false},
        {"list", "Client", F::Time, D::Driving, false},   // class words are compared as stored
        {"LIST", "external", F::List, D::External, false},
        {"EXTERNAL", "EXTERNAL", F::Time, D::External, false},
        {"EXTERNAL", "Client", F::Time, D::Driving, false},
        {"MISSING", "Time_Pri", F::Missing, D::Missing, false},
        {"BUDGDET", "Project", F::Budg, D::BudgDet, false},
        {"BUDGET", "Project", F::Budg, D::Driving, false},
        {"RES_SUM", "Actstaff", F::ResSum, D::Driving, false},
        {"RES_SUMMARY", "Actstaff", F::ResSum, D::Driving, false},
        {"RES_DET", "Stafflst", F::ResDet, D::ResDet, false},
        {"RES_DETAIL", "Stafflst", F::ResDet, D::Driving, false},
        {"CLIENTS", "Client", F::Time, D::Clients, false},
        {"FOO", "Time_Sum", F::Time, D::Driving, false},
    };
    for (const auto& c : cases) {
        const ReportClass k = ReportClass::of(QString::fromLatin1(c.cls), QString::fromLatin1(c.main));
        EXPECT_EQ(k.filter, c.filter) << c.cls << " " << c.main;
        EXPECT_EQ(k.data, c.data) << c.cls << " " << c.main;
        EXPECT_EQ(k.weeklyOnly, c.notice) << c.cls;
    }
}

TEST(ReportRelations, ListsParseAndAPairWithoutIntoIsRefusedWithItsPlace) {
    const auto timesheet = parseRelations(QStringLiteral("clt_code into client, clt_code+prj_code into project, "
                                                         "emp_code into employee, tim_actref into activity,  "
                                                         "dep_code into department"));
    // An assertion, because the lines below index up to 4. The text has two spaces before
    // dep_code, and the count must still be five.
    ASSERT_EQ(timesheet.size(), 5);
    EXPECT_EQ(timesheet[1].key, QStringLiteral("clt_code+prj_code"));
    EXPECT_EQ(timesheet[4].alias, QStringLiteral("department"));
    const auto expenses = parseRelations(QStringLiteral("clt_code into client, clt_code+prj_code into project, "
                                                        "emp_code into employee1, tim_actref into activity,  "
                                                        "dep_code into department"));
    EXPECT_EQ(expenses[2].alias, QStringLiteral("employee1"));
    EXPECT_EQ(parseRelations(QStringLiteral("dep_code into department,job_code into job")).size(), 2);
    // the conversion's prefix, trailing comma and all, in front of an empty list
    EXPECT_EQ(parseRelations(QStringLiteral("dep_code into department,emp_code into employee,")).size(), 2);
    // The first pair and its comma fill positions 0 to 24, so a position of 25 or more places the
    // error in the second pair.
    try {
        parseRelations(QStringLiteral("dep_code into department,emp_code employee"));
        FAIL() << "a pair without into was taken";
    } catch (const ExprError& e) {
        EXPECT_EQ(e.kind(), ExprError::Syntax);
        EXPECT_GE(e.position(), 25);
    }
}

TEST(ReportSortChoices, BothTypesHaveEveryChoice) {
    EXPECT_EQ(sortChoices().size(), 7);
    // One label maps to a different field for each type, so the type must be passed along with the
    // choice. An unknown label gives an empty string.
    EXPECT_EQ(sortChoiceField(SortType::Timesheet, QStringLiteral("Period End")), QStringLiteral("per_end"));
    EXPECT_EQ(sortChoiceField(SortType::Expenses, QStringLiteral("Period End")), QStringLiteral("exp_medate"));
    EXPECT_EQ(sortChoiceField(SortType::Expenses, QStringLiteral("Charge Code")), QStringLiteral("exp_ccode"));
    EXPECT_EQ(sortChoiceField(SortType::Timesheet, QStringLiteral("Nothing")), QString());
}

namespace {

class ShippedCatalogue : public ::testing::Test {
protected:
    void SetUp() override {
        s = folder.session(ui);
        opendata(*s);
    }
    void TearDown() override { ui.verify(); }
    // Reads the rows in _recno order, so comparing two results checks their order too, though
    // _recno itself is not compared. The positions used below are 1 rep_file, 2 rep_class, 3
    // main_file, 4 relations, 11 user_def and 12 mdayscale. A null column reads as an empty
    // string.
    QList<QStringList> rows(const QString& table) {
        QList<QStringList> out;
        QSqlQuery q = s->db().exec(QStringLiteral("SELECT rep_name, rep_file, rep_class, main_file, relations, order1, "
                                                  "order2, order3, order4, order5, order6, user_def, mdayscale FROM %1 "
                                                  "ORDER BY _recno").arg(table));
        while (q.next()) {
            QStringList r;
            for (int i = 0; i < 13; ++i) r << q.value(i).toString();
            out << r;
        }
        return out;
    }
    // The session uses both the folder and the ui, so it is declared last and destroyed first.
    test::ProgramFolderFixture folder;
    test::ScriptedUi ui;
    std::unique_ptr<Session> s;
};

} // namespace

TEST_F(ShippedCatalogue, CatalogueAndBackupHoldTheStandardRows) {
    const auto shipped = rows(QStringLiteral("main.reports"));
    ASSERT_EQ(shipped.size(), standardReports().size());
    // Attached as a second schema so that the same query reads both tables. The query inside
    // rows() ends on return, which leaves no open read to block the DETACH.
    s->db().exec(QStringLiteral("ATTACH DATABASE ? AS bak"), {folder.file(QStringLiteral("reports.bak"))});
    EXPECT_EQ(rows(QStringLiteral("bak.reports")), shipped);
    s->db().exec(QStringLiteral("DETACH DATABASE bak"));

    QSet<QString> names;
    // Keyed by rep_file, not by class word. A file that is not listed is expected to be Driving.
    const QHash<QString, DataKind> meant = {{"MISSING", DataKind::Missing}, {"BUDGDET", DataKind::BudgDet},
                                           {"RESDET", DataKind::ResDet},   {"CLIENTS", DataKind::Clients},
                                           {"PROGSUM", DataKind::External}};
    for (const QStringList& r : shipped) {
        EXPECT_FALSE(names.contains(r[1])) << r[1].toStdString();
        names.insert(r[1]);
        EXPECT_TRUE(LayoutFile::validName(r[1]) && r[1].size() <= 8 && r[1] == r[1].toUpper()) << r[1].toStdString();
        EXPECT_EQ(r[11], QStringLiteral("0"));
        const ReportClass k = ReportClass::of(r[2], r[3]);
        EXPECT_EQ(k.data, meant.value(r[1], DataKind::Driving)) << r[1].toStdString();
        if (r[3].compare(QLatin1String("Time_Sum"), Qt::CaseInsensitive) == 0) {
            EXPECT_EQ(k.filter, FilterKind::Time) << r[1].toStdString();
            EXPECT_EQ(r[12], QStringLiteral("1"));
        }
        if (!r[4].isEmpty()) {
            EXPECT_NO_THROW(parseRelations(r[4])) << r[1].toStdString();
        }
    }
}

TEST_F(ShippedCatalogue, RebuildReportFileLeavesExactlyTheShippedRows) {
    const auto shipped = rows(QStringLiteral("main.reports"));
    // The user's row goes in after shipped was read, so the rebuild must remove it for the lists
    // to match.
    s->db().exec(QStringLiteral("INSERT INTO main.reports (rep_name, rep_file, user_def) VALUES ('Mine', 'MINE', 1)"));
    ui.expect(QStringLiteral("The reindexing procedure is now complete")).expect(QStringLiteral("Rebuild Complete"));
    rebuildReportFile(*s);
    EXPECT_EQ(rows(QStringLiteral("main.reports")), shipped);
}

TEST_F(ShippedCatalogue, RepListIsOneBlankRowMadeAfresh) {
    makeRepList(s->db());
    // The mark would survive if the second makeRepList kept the old table or only added a row to
    // it.
    s->db().exec(QStringLiteral("UPDATE temp.rep_list SET clt_code = 'ACME'"));
    makeRepList(s->db());
    QSqlQuery q = s->db().exec(QStringLiteral("SELECT * FROM temp.rep_list"));
    ASSERT_TRUE(q.next());
    for (const QString& f : repListFields()) EXPECT_EQ(q.value(f).toString(), QString()) << f.toStdString();
    EXPECT_FALSE(q.next());
}
