// A firm's older database converted by Utilities > Convert Database, then a user of
// the older release logging on to the program started afresh and opening a timesheet.
#include "data/opendata.h"
#include "data/programend.h"
#include "data/programfolderfixture.h"
#include "data/v60conv.h"
#include "platform/convert/tablefile.h"
#include "platform/ui/grid.h"
#include "sheets/timeshts.h"
#include "shell/checkusers.h"
#include "support/scriptedui.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace qv;
using namespace qv::convert;

namespace {

// Values in a row are listed in the order of the field definitions, so a column added to a table
// has to be added at the same place in its rows.
void olderTable(const QString& folder, const QString& name, const QList<FieldDef>& fields, const QList<Row>& rows) {
    auto w = createWriter(Format::DbfOlder, QDir(folder).filePath(name), fields);
    for (const Row& r : rows) w->write(r);
    w->commit();
}

} // namespace

TEST(OlderRelease, AUserLogsOnAfterTheConversionAndOpensTheirTimesheet) {
    test::ProgramFolderFixture folder;
    test::ScriptedUi ui;
    const QDate friday(2026, 2, 27);
    const QString data = folder.dataPath();
    // The code and password are stored in capitals while the logon further down types "john" and
    // "secret", so that step also checks that case makes no difference.
    olderTable(data, "EMPLOYEE.DBF",
               {{"emp_code", 'C', 10, 0}, {"emp_inits", 'C', 6, 0}, {"emp_lname", 'C', 30, 0}, {"password", 'C', 10, 0}},
               {{QString("JOHN"), QString("J"), QString("Smith"), QString("SECRET")}});
    olderTable(data, "CLIENT.DBF", {{"clt_code", 'C', 5, 0}, {"clt_name", 'C', 40, 0}}, {{QString("ACME"), QString("Acme")}});
    olderTable(data, "PROJECT.DBF", {{"clt_code", 'C', 5, 0}, {"prj_code", 'C', 6, 0}, {"prj_active", 'C', 1, 0}},
               {{QString("ACME"), QString("P1"), QString("A")}});
    olderTable(data, "ACTIVITY.DBF", {{"clt_code", 'C', 5, 0}, {"prj_code", 'C', 6, 0}, {"act_code", 'C', 4, 0}},
               {{QString("ACME"), QString("P1"), QString("DES")}});
    olderTable(data, "TIME_PRI.DBF", {{"emp_code", 'C', 10, 0}, {"tim_wedate", 'D', 8, 0}},
               {{QString("JOHN"), friday}});
    // Monday's 7.5 and Tuesday's 2.0 make the total of 9.5. The header table above has no hours
    // field, so the 9.5 read from time_pri at the end has to be worked out from this line.
    olderTable(data, "TIME_SEC.DBF",
               {{"emp_code", 'C', 10, 0}, {"tim_wedate", 'D', 8, 0}, {"clt_code", 'C', 5, 0}, {"prj_code", 'C', 6, 0},
                {"act_code", 'C', 4, 0}, {"tim_mon", 'N', 6, 2}, {"tim_tue", 'N', 6, 2}, {"tim_tothrs", 'N', 7, 2}},
               {{QString("JOHN"), friday, QString("ACME"), QString("P1"), QString("DES"), 7.5, 2.0, 9.5}});
    {
        // The inner scope destroys the converting session before the next one is made, which
        // stands for the restart the conversion asks for.
        auto s = folder.session(ui);
        opendata(*s);
        // the firm's periods: weeks ending on Friday
        s->alias("config").replace("cfg_first", QDate(2003, 1, 3));
        // 3 January 2003 and 27 February 2026 are both Fridays, 8456 days or exactly 1208 weeks
        // apart, so the sheet's date is a period end under this setting.
        s->alias("config").replace("cfg_style", QString("Week Ending"));
        // The boxes must be queued before the conversion runs and in the order it shows them. The
        // first is answered Yes, the other two with the default Ok.
        ui.expect("This program will convert your database to use the latest data structures.    "
                  "Before doing so, we recommend that you back up your existing live database\n\n"
                  "Do you wish to continue with the conversion?",
                  Button::Yes)
            .expect("The basic conversion routine is now complete. "
                    "You must now make some additions to the system configuration")
            .expect("Quorvella conversion is complete    Before continuing Quorvella must be restarted\n\n"
                    "Click here to continue");
        // The conversion leaves by an exception, so an ordinary return fails here too. The verify
        // after it proves that all three boxes came up before the program ended.
        EXPECT_THROW(v60conv(*s, {}), ProgramEnded);
        ui.verify();
    }
    // the program started afresh
    auto s = folder.session(ui);
    s->setClock([&] { return QDateTime(friday, QTime(9, 0)); });
    // Nothing is queued from here on, so a message box during opening, logon or the timesheet
    // fails the test as it is shown.
    opendata(*s);
    ASSERT_TRUE(checkusers(*s, "john", "secret").found());
    EXPECT_EQ(s->main_user.trimmed(), "JOHN");
    frmTimesheet form(*s);
    ASSERT_TRUE(form.start());
    // Codes are trimmed before comparing because emp_code is ten characters wide and may come back
    // padded.
    EXPECT_EQ(form.currentEmployee().trimmed(), "JOHN");
    EXPECT_EQ(form.currentDate(), friday);
    EXPECT_EQ(form.sheet().state(), SheetState::Editable);
    ASSERT_EQ(form.grid()->gridModel().rowCount(), 1);
    EXPECT_EQ(s->db().scalar("SELECT tim_hrs FROM data.time_pri").toDouble(), 9.5);
    ui.verify();
}
