// The archive and the restore run through quorvella-setup by an administrator.
#include "data/programfolder.h"
#include "platform/store/database.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// The text holds all of standard output followed by all of standard error, so it does not show how
// the two were interleaved.
struct SetupRun {
    int code;
    QString out;
};

// The answers are written in one go and the channel is then closed, so a prompt beyond the lines
// supplied meets the end of input instead of waiting for a person.
SetupRun setup(const QStringList& args, const QByteArray& input) {
    QProcess p;
    p.start(QStringLiteral(QV_SETUP_EXE), args);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(120000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
}

} // namespace

TEST(SetupArchive, AnAdministratorArchivesAndRestoresTheSameSheets) {
    QTemporaryDir root;
    const QString dir = root.filePath("prog"), arch = root.filePath("arch");
    // The first run sets the password that the later runs give on their second input line, after
    // the user name.
    ASSERT_EQ(setup({dir, "--admin-password"}, "QUILTED\n").code, 0);
    // Each query opens and closes its own connection, so none is held while the setup program
    // works on the same files.
    auto query = [&](const QString& sql) {
        Database db;
        db.openProgram(dir);
        db.attachData(dir + "/DATA");
        const QString r = db.scalar(sql).toString();
        db.close();
        return r;
    };
    {
        Database db;
        db.openProgram(dir);
        db.attachData(dir + "/DATA");
        db.exec("UPDATE main.config SET cfg_arch = ?", {arch});
        // One sheet falls on each side of 31 January and only the January one has a line.
        // Archiving should therefore leave one header and no lines.
        db.exec("INSERT INTO data.time_pri (emp_code, tim_wedate) VALUES ('MARY', '2026-01-30'), ('MARY', '2026-02-27')");
        db.exec("INSERT INTO data.time_sec (emp_code, tim_wedate, tim_mon) VALUES ('MARY', '2026-01-30', 7.5)");
        db.close();
    }
    const QString cond = "tim_wedate <= {^2026-01-31}";
    // a wrong password: nothing moves
    SetupRun r = setup({dir, "--archive", arch, cond, "exp_medate <= {^2026-01-31}"}, "ADMIN\nWRONG\n");
    EXPECT_NE(r.code, 0);
    EXPECT_EQ(query("SELECT COUNT(*) FROM data.time_pri"), "2");
    // a condition naming a field the lines lack: refused before anything moves
    r = setup({dir, "--archive", arch, "tim_hrs > 0", "exp_medate <= {^2026-01-31}"}, "ADMIN\nQUILTED\n");
    EXPECT_NE(r.code, 0);
    EXPECT_TRUE(r.out.contains("The condition cannot select sheets of both tables")) << r.out.toStdString();
    // The name is typed in small letters this time and must be accepted like the capitals used in
    // the other runs.
    r = setup({dir, "--archive", arch, cond, "exp_medate <= {^2026-01-31}"}, "admin\nQUILTED\n");
    EXPECT_EQ(r.code, 0) << r.out.toStdString();
    // With one row left the joined list is that date alone. Had the January sheet stayed, both
    // dates would appear.
    EXPECT_EQ(query("SELECT group_concat(tim_wedate) FROM data.time_pri"), "2026-02-27");
    EXPECT_EQ(query("SELECT COUNT(*) FROM data.time_sec"), "0");
    r = setup({dir, "--restore"}, "ADMIN\nQUILTED\n");
    EXPECT_EQ(r.code, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("Please wait - restoring from archive"));
    // The inner query sorts the dates first, so the result does not depend on where the restored
    // row was put in the table.
    EXPECT_EQ(query("SELECT group_concat(tim_wedate) FROM (SELECT tim_wedate FROM data.time_pri ORDER BY 1)"),
              "2026-01-30,2026-02-27");
    EXPECT_EQ(query("SELECT tim_mon FROM data.time_sec"), "7.5");
    EXPECT_EQ(setup({dir, "--archive-invoices", arch}, "ADMIN\nQUILTED\n").code, 0);
    // Without its conditions the command must end with code 2, even though no name or password is
    // waiting on its input.
    EXPECT_EQ(setup({dir, "--archive", arch}, "").code, 2);
}
