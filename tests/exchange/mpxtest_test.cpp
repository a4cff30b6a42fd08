// Reading MPX files and the MPX import over small plans written here.
#include "exchange/importfixture.h"

#include "exchange/mpx_def.h"
#include "exchange/mpxtest.h"
#include "exchange/formats.h"

#include <QPushButton>
#include "platform/ui/grid.h"

#include <QFile>
#include <QSqlRecord>

namespace qv::test {
namespace {

// Checks how MPX plans are read and turned into staff, activities and allocations. The MpxReading
// tests hand lines or resources straight to the reader, and this helper gives back the codes
// noDuplicates leaves. The Mpx import tests write a plan file, add an imp_det row that ties it to
// a client and project, queue the expected questions and messages on ui and call mpxtest with the
// definition's title; the tables are then read back as joined rows. The last test works the form
// that keeps those imp_det rows.
QStringList codes(const QStringList& initials) {
    QList<MpxResource> r;
    int id = 0;
    for (const QString& i : initials) r.append({++id, i.toUpper().left(7), QString()});
    MpxReader::noDuplicates(r);
    QStringList out;
    for (const MpxResource& x : r) out << x.code;
    return out;
}

TEST(MpxReading, RepeatedResourceCodesTakeLetters) {
    // The first holder keeps its code and later ones get a letter: three JS become JS, JSA and
    // JSB.
    EXPECT_EQ(codes({"js", "js", "js"}), (QStringList{"JS", "JSA", "JSB"}));
    // JS repeated would become JSA, which another resource already has, so a further letter makes
    // it JSAA.
    EXPECT_EQ(codes({"JS", "JSA", "JS"}), (QStringList{"JS", "JSA", "JSAA"}));
    // The cut to seven characters is made by the helper above, not by noDuplicates.
    EXPECT_EQ(codes({"ABCDEFGH"}), QStringList{"ABCDEFG"});
    // A code of full width has no room for another letter, so the last one gives way: ABCDEFG
    // becomes ABCDEFA, and the listed ABCDEFA moves on to ABCDEFB.
    EXPECT_EQ(codes({"ABCDEFG", "ABCDEFG", "ABCDEFA"}), (QStringList{"ABCDEFG", "ABCDEFA", "ABCDEFB"}));
}

TEST(MpxReading, WorkFieldsAndFieldPositions) {
    // The figure is rounded to whole hours and its unit is not converted: 7.5h gives 8, and 2d
    // gives 2.
    for (const auto& [work, hours] : {std::pair{"7.5h", 8}, {"16h", 16}, {"2d", 2}, {"0h", 0}, {"", 0}})
        EXPECT_EQ(MpxReader::workHours(QByteArray(work)), hours) << work;
    bool missing = false;
    EXPECT_EQ(MpxReader::getpos("60,Name,Text10,Text1,ID", "Text1", &missing), 2);
    EXPECT_FALSE(missing);
    // A field that is not found still yields position 1, so the flag has to be asked before the
    // position is used.
    EXPECT_EQ(MpxReader::getpos("60,Name,ID", "Milestone", &missing), 1);
    EXPECT_TRUE(missing);
    // the name stands in the line but begins no field
    EXPECT_EQ(MpxReader::getpos("40,XID,NAME", "ID", &missing), 1);
    EXPECT_TRUE(missing);
}

TEST(MpxReading, DateOrderOfRecord12) {
    const QList<std::pair<QByteArray, DateFormat>> cases = {
        {"12,0,1,:,/", DateFormat::American}, {"12,1,1,:,/", DateFormat::British},
        {"12,2,1,:,/", DateFormat::Japanese}, {"12,5,1,:,/", DateFormat::Japanese},   // the previous file's
        {"12,x,1", DateFormat::American},
    };
    for (const auto& [line, want] : cases) {
        const MpxReader r({"MPX,Microsoft Project,4.0", line});
        // The argument is the order in force so far. The second field picks the order; 5 is out of
        // range and returns the argument, while x counts as 0, American.
        EXPECT_EQ(r.dateOrder(DateFormat::Japanese), want) << line.constData();
    }
    // No record 12 gives no value at all rather than the old order; mpxtest ends its run on this,
    // as definition C shows further down.
    EXPECT_FALSE(MpxReader({"MPX,Microsoft Project,4.0"}).dateOrder(DateFormat::British).has_value());
    // a day/month/year file read with the session's two-digit-year rule
    QList<MpxResource> res{{1, "JS", "J"}};
    QList<MpxTask> tasks;
    QList<MpxAssignment> as;
    DateSettings d;
    // Day 13 cannot be a month, so 13/03/27 becomes 13 March 2027 only when the day is read first.
    d.format = DateFormat::British;
    // The resource is passed in because these lines have no records 40 and 50; the 4 hours come
    // from the record 75 under the task.
    ASSERT_TRUE(MpxReader({"60,ID,Name,Text1,Start,Finish", "70,1,T,AB,13/03/27,14/03/27", "75,1,1,4h"})
                    .tasks({"Text1", "Scheduled", 0, 4}, res, d, tasks, as));
    ASSERT_EQ(tasks.size(), 1);
    EXPECT_EQ(tasks[0].from, QDate(2027, 3, 13));
    EXPECT_EQ(tasks[0].hours, 4);
}

// A plan of a dozen lines.
struct Mpx : ImportFixture {
    QString write(const QString& name, const QStringList& lines) {
        const QString path = folder.file(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(lines.join("\r\n").toLatin1());
        f.write("\r\n");
        return path;
    }
    // mpxtest takes up a row only if it is tagged and names a client. split is the number of
    // characters of the Text1 code that form the activity: 3 makes DES and 01 out of DES01, 0
    // makes no split.
    void fileRow(const QString& title, const QString& path, const QString& clt, const QString& prj,
                 const QString& milestone = "", int split = 0, bool tagged = true) {
        sql("INSERT INTO data.imp_det (desc, table_name, field_name, datapath, use_me, clt_code, prj_code, date_type, "
            "act_field, milestone, act_split) VALUES (?, 'MPX', 'MPX', ?, ?, ?, ?, 'Scheduled', 'Text1', ?, ?)",
            {title, path, tagged, clt, prj, milestone, split});
    }
    // A NULL and an empty column both come out as nothing between the bars.
    QStringList rows(const QString& q) {
        QStringList out;
        QSqlQuery r = s->db().exec(q);
        while (r.next()) {
            QStringList c;
            for (int i = 0; i < r.record().count(); ++i) c << r.value(i).toString();
            out << c.join('|');
        }
        return out;
    }
    // The tests take lines out by index: 1 is record 12, 2 is record 40, 3 to 5 are the resources
    // and 6 is record 60. Order 1 reads dates day first, so 02/03/27 is 2 March.
    static QStringList plan(const QString& order = "1") {
        return {"MPX,Microsoft Project,4.0",
                "12," + order + ",1,:,/",
                "40,ID,NAME,INITIALS",
                "50,1,John Smith,js",
                "50,2,Jane Small,js",
                "50,3,Ann Other,AO",
                "60,ID,Name,Text1,Start,Finish,Milestone",
                "70,1,\"Design, build\",DES01,02/03/27,05/03/27,No",
                "75,1,1,7.5h",
                "75,2,1,16h",
                "70,2,Second design,DES02,01/03/27,09/03/27,No",
                "75,3,1,2d",
                "70,3,Nobody,XYZ,01/03/27,09/03/27,No",
                "75,9,1,8h",
                "70,4,Milestone,MIL,10/03/27,10/03/27,Yes",
                "75,1,1,0h"};
    }
};

TEST_F(Mpx, APlanBecomesStaffActivitiesAndAllocations) {
    sql("INSERT INTO data.employee (emp_code, emp_lname) VALUES ('AO', 'Already')");
    // An allocation of the same project that the plan does not hold: it must be gone after the
    // import.
    sql("INSERT INTO data.actstaff (clt_code, prj_code, act_code, emp_code) VALUES ('ACME', 'P1', 'OLD', 'ZZ')");
    fileRow("Plan", write("a.mpx", plan()), "ACME", "P1", "All Activities", 3);
    const DateSettings before = s->dates;
    ui.expect("Delete all existing unused activities during the import?", Button::No, QStringLiteral("Quorvella"),
              Icon::Question, Button::No);
    ui.expect("The data import is complete", Button::Ok, QStringLiteral("Quorvella Import Message"),
              Icon::Information);
    mpxtest(*s, "Plan");
    // The plan's date order applies to its import alone; the session's settings come out
    // unchanged.
    EXPECT_EQ(s->dates, before);
    EXPECT_EQ(rows("SELECT emp_code, emp_lname FROM data.employee WHERE emp_code IN ('JS','JSA','AO') ORDER BY emp_code"),
              (QStringList{"AO|Already", "JS|John Smith", "JSA|Jane Small"}));
    EXPECT_EQ(rows("SELECT clt_code FROM data.client"), QStringList{"ACME"});
    EXPECT_EQ(rows("SELECT clt_code, prj_code FROM data.project"), QStringList{"ACME|P1"});
    // DES01 and DES02 are one activity DES: hours summed, dates widest, the first title
    const QStringList acts = rows("SELECT act_code, act_desc, act_hours, act_from, act_to, act_rated, act_charbl, "
                                  "act_ref > 0 FROM data.activity");
    // Hours are 8 for 7.5h, 16, and 2 for 2d, 26 in all; the dates run from DES02's start to its
    // finish. XYZ is missing because its resource 9 is unknown, MIL because its work is 0.
    EXPECT_EQ(acts, QStringList{"DES|Design, build|26|2027-03-01|2027-03-09|R|C|1"});
    // sub_act is what follows the first three characters, so MIL has none; with no activity MIL to
    // point to, its reference stays 0.
    EXPECT_EQ(rows("SELECT act_code, sub_act, emp_code, emp_hours, emp_from, act_ref > 0 FROM data.actstaff ORDER BY _recno"),
              (QStringList{"DES|01|JS|8|2027-03-02|1", "DES|01|JSA|16|2027-03-02|1", "DES|02|AO|2|2027-03-01|1",
                           "MIL||JS|0|2027-03-10|0"}));
}

TEST_F(Mpx, MissingRecordsEndOrNarrowTheRun) {
    const QString err = QStringLiteral("Quorvella Import Error");
    // no record 40: three messages, then the tasks still read (no resources: no activity)
    QStringList noList = plan();
    noList.removeAt(2);
    fileRow("A", write("a.mpx", noList), "ACME", "P1");
    for (int i = 0; i < 3; ++i) ui.expect("No resources have been defined", Button::Ok, err, Icon::Stop);
    ui.expect("Invalid or missing resources", Button::Ok, err, Icon::Stop);
    ui.expect("Delete all existing unused activities during the import?", Button::No);
    ui.expect("The data import is complete", Button::Ok);
    mpxtest(*s, "A");
    EXPECT_EQ(count("data.activity"), 0);
    ui.verify();
    // no record 50: its message and the run ends
    QStringList noRes = plan();
    noRes.erase(noRes.begin() + 3, noRes.begin() + 6);
    fileRow("B", write("b.mpx", noRes), "ACME", "P1");
    ui.expect("No resources have been defined for this project", Button::Ok, QStringLiteral("Quorvella Error"),
              Icon::Stop);
    mpxtest(*s, "B");
    ui.verify();
    // no record 12: nothing at all, later rows not read
    QStringList no12 = plan();
    no12.removeAt(1);
    fileRow("C", write("c.mpx", no12), "ACME", "P1");
    fileRow("C", write("c2.mpx", plan()), "ACME", "P2");
    mpxtest(*s, "C");
    // The table is empty after all three runs, so A and B added no project either.
    EXPECT_EQ(count("data.project"), 0);
    // a file that cannot be opened
    fileRow("D", folder.file("gone.mpx"), "ACME", "P1");
    ui.expect("Unable to open file " + folder.file("gone.mpx"), Button::Ok, QStringLiteral("Import Error"), Icon::Stop);
    mpxtest(*s, "D");
    // untagged or incomplete rows: nothing, and still the completion message
    fileRow("E", write("e.mpx", plan()), "ACME", "P1", "", 0, false);
    fileRow("E", write("e2.mpx", plan()), "", "P1");
    // Neither row is taken up, so the question about unused activities does not come.
    ui.expect("The data import is complete", Button::Ok);
    mpxtest(*s, "E");
    EXPECT_EQ(count("data.activity"), 0);
}

TEST_F(Mpx, AFileWithoutItsTaskFieldsAndATaskLineLongerThanTheCut) {
    // no record 60: the message, nothing of its tasks, and the run goes on to its end
    QStringList noFields = plan();
    noFields.removeAt(6);
    fileRow("F", write("f.mpx", noFields), "ACME", "P1");
    ui.expect("No task field list was found in the MPX file", Button::Ok, QStringLiteral("Quorvella Import Error"),
              Icon::Stop);
    ui.expect("The data import is complete", Button::Ok);
    mpxtest(*s, "F");
    ui.verify();
    EXPECT_EQ(count("data.activity"), 0);
    EXPECT_EQ(count("data.actstaff"), 0);

    // a task line of 1,100 bytes is read to its first 1,024: the fields before the cut
    // are the task's (its code cut to four characters: no split), and the assignment on the
    // next line is still its own record
    QStringList longLine = {"MPX,Microsoft Project,4.0", "12,1,1,:,/", "40,ID,NAME,INITIALS", "50,1,John Smith,js",
                            "60,ID,Name,Text1,Start,Finish,Milestone,Notes"};
    QString task = "70,1,Long notes,LNG01,02/03/27,05/03/27,No,";
    // The fields before Notes take 43 bytes, so the cut at 1,024 falls inside the padding and
    // leaves 76 bytes over.
    task += QString(1100 - task.size(), QLatin1Char('n'));
    ASSERT_EQ(task.size(), 1100);
    longLine << task << "75,1,1,6h";
    fileRow("G", write("g.mpx", longLine), "ACME", "P1");
    ui.expect("Delete all existing unused activities during the import?", Button::No);
    ui.expect("The data import is complete", Button::Ok);
    mpxtest(*s, "G");
    EXPECT_EQ(rows("SELECT act_code, act_desc, act_hours FROM data.activity"), QStringList{"LNG0|Long notes|6"});
    EXPECT_EQ(rows("SELECT act_code, sub_act, emp_code, emp_hours FROM data.actstaff"), QStringList{"LNG0||JS|6"});
}

TEST_F(Mpx, MilestonesAndUnusedActivities) {
    sql("INSERT INTO data.activity (clt_code, prj_code, act_code, act_ref) VALUES ('ACME','P1','USED',5), "
        "('ACME','P1','IDLE',6), ('ACME','P2','KEEP',7)");
    sql("INSERT INTO data.time_sec (emp_code, clt_code, prj_code, act_code) VALUES ('E1','ACME','P1','USED')");
    sql("INSERT INTO data.actstaff (clt_code, prj_code, act_code, emp_code) VALUES ('ACME', 'P1', 'OLD', 'ZZ')");
    fileRow("M", write("m.mpx", plan()), "ACME", "P1", "Milestones");
    fileRow("M", write("m2.mpx", plan()), "ACME", "P2", "Non-Milestones");
    // One answer serves both files: IDLE goes from P1 and KEEP, despite its name, from P2, since
    // neither has bookings; USED stays for its booking.
    ui.expect("Delete all existing unused activities during the import?", Button::Yes);
    ui.expect("The data import is complete", Button::Ok);
    mpxtest(*s, "M");
    // the milestone task has no work: no activity; P1's allocations left alone
    EXPECT_EQ(rows("SELECT prj_code, act_code FROM data.activity ORDER BY prj_code, act_code"),
              (QStringList{"P1|USED", "P2|DES0"}));   // no split: the code cut to the activity width
    EXPECT_EQ(rows("SELECT act_code FROM data.actstaff WHERE prj_code = 'P1'"), QStringList{"OLD"});
    // Non-Milestones still allocates the milestone's assignment
    EXPECT_EQ(count("data.actstaff", "prj_code = 'P2' AND act_code = 'MIL'"), 1);
}

} // namespace
} // namespace qv::test

namespace qv::test {
namespace {

TEST_F(Mpx, TheLocationsForm) {
    openDefs();
    addDefinition(QStringLiteral("Plan"), exchange::kMpxImport);
    sql("INSERT INTO data.client (clt_code, clt_name) VALUES ('ACME', 'Acme'), ('BETA', 'Beta')");
    sql("INSERT INTO data.project (clt_code, prj_code, prj_desc) VALUES ('ACME', 'P1', 'One'), ('BETA', 'P9', 'Nine')");
    fileRow("Plan", "a.mpx", "BETA", "P9", "", 0, false);
    {
        frmMpxDef edit(*s, "Edit", "Plan");
        edit.show();
        EXPECT_FALSE(edit.findChild<QPushButton*>("cmdCancel")->isVisible());
        EXPECT_EQ(edit.findChild<QPushButton*>("cmdClose")->text(), QStringLiteral("&Close"));
        // The client of the definition's row becomes the session's client as the form opens.
        EXPECT_EQ(s->myClient, QStringLiteral("BETA"));
        ui.expectFile(QString());
        ui.expect("Please select a MPX format file for the import", Button::Ok, QStringLiteral("Harnwick Message"),
                  Icon::Information);
        edit.addFile();
        ui.expectFile(folder.file("b.mpx"));
        edit.addFile();
        // The added file comes in tagged; a.mpx was entered untagged, so the count is 1 and not 2.
        EXPECT_EQ(count("data.imp_det", "desc = 'Plan' AND use_me = 1 AND table_name = 'MPX'"), 1);
        edit.tagAll(true);
        EXPECT_EQ(count("data.imp_det", "desc = 'Plan' AND use_me = 1"), 2);
        edit.tagAll(false);
        EXPECT_EQ(count("data.imp_det", "desc = 'Plan' AND use_me = 1"), 0);
        edit.grid()->setCurrentIndex(edit.grid()->model()->index(0, 1));   // the first line
        edit.removeFile();
        EXPECT_EQ(rows("SELECT datapath FROM data.imp_det WHERE desc = 'Plan'"), QStringList{folder.file("b.mpx")});
    }
    // Import mode: Cancel and the frame import nothing
    for (int frame = 0; frame < 2; ++frame) {
        frmMpxDef form(*s, "Import", "Plan");
        form.show();
        // Set first, so that the false read below can come only from leaving the form.
        s->bContinue = true;
        if (frame) form.close();
        else form.findChild<QPushButton*>("cmdCancel")->click();
        EXPECT_FALSE(s->bContinue) << frame;
    }
}

} // namespace
} // namespace qv::test
