/*
 * Sets up a program folder with known sheets and lets export tests compare what left the live
 * tables with what reached the files. SetUp opens the data, fixes the clock and the error handler,
 * then seeds the tables; the test runs its export; TearDown checks that the messages queued in ui
 * were met. Sheet lines are told apart by a label kept in act_code, so liveLabels and fileLabels
 * can be compared as sets, while fileRows reads a file back through the converter. The session s
 * is shared by these helpers and the code under test.
 */
#pragma once
// A program folder with four timesheets (two authorised, one line whose own status
// differs from its header's), two expense sheets, the projects they use with their
// allocations, and an output folder, for the export tests.
#include "data/opendata.h"
#include "data/programfolderfixture.h"
#include "platform/convert/tablefile.h"
#include "platform/session.h"
#include "screens/errhand.h"
#include "support/scriptedui.h"

#include <QDir>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qv::test {

struct ExportFixture : ::testing::Test {
    ScriptedUi ui;
    ProgramFolderFixture folder;
    // Built from folder and ui, so both must be declared before it. Members are destroyed in
    // reverse order, which ends the session before the folder it works on.
    std::unique_ptr<Session> s = folder.session(ui);
    QTemporaryDir out;

    void SetUp() override {
        opendata(*s);
        // A fixed today makes ranges that end today repeatable: they take in the sheets of 2, 9
        // and 16 March but not the expense sheet of 31 March.
        s->setClock([] { return QDateTime(QDate(2025, 3, 20), QTime(10, 0)); });
        s->errors().setSessionHandler(errhand(*s));
        seedSheets();
        sql("INSERT INTO data.project (clt_code, prj_code, prj_desc) VALUES ('ACME','P1','One'), ('ACME','P2','Two'), "
            "('BETA','P1','Beta one')");
        sql("INSERT INTO data.client (clt_code, clt_name) VALUES ('ACME','Acme'), ('BETA','Beta')");
        sql("INSERT INTO data.actstaff (clt_code, prj_code, act_code, emp_code) VALUES ('ACME','P1','A1','E1'), "
            "('ACME','P2','B1','E1'), ('BETA','P1','C1','E2'), ('BETA','P1','C2','E1')");
        sql("INSERT INTO data.activity (clt_code, prj_code, act_code, act_desc) VALUES ('BETA','P1','C1','Beta act')");
        sql("INSERT INTO data.proj_sec (clt_code, prj_code, bud_seq) VALUES ('BETA','P1',1)");
    }
    void TearDown() override { ui.verify(); }

    void seedSheets() {
        sql("INSERT INTO data.time_pri (emp_code, tim_wedate, tim_complt, tim_hrs) VALUES "
            "('E1','2025-03-02','C',10), ('E1','2025-03-09','',8), ('E2','2025-03-09','C',4), ('E2','2025-03-16','',2)");
        // label (act_code), employee, period, codes, own status
        line("A1", "E1", "2025-03-02", "ACME", "P1", "");
        line("A2", "E1", "2025-03-02", "ACME", "P1", "", 0);
        line("A3", "E1", "2025-03-02", "", "", "");
        // B1 carries C under an open header, while C1 carries nothing under an authorised one, so
        // choosing by line status would give other labels than choosing by header.
        line("B1", "E1", "2025-03-09", "ACME", "P2", "C");
        line("B2", "E1", "2025-03-09", "ACME", "P2", "");
        line("C1", "E2", "2025-03-09", "BETA", "P1", "");
        line("D1", "E2", "2025-03-16", "ACME", "P1", "");
        sql("INSERT INTO data.expn_pri (emp_code, exp_medate, exp_complt) VALUES ('E1','2025-02-28','C'), "
            "('E1','2025-03-31','')");
        sql("INSERT INTO data.expn_sec (emp_code, exp_medate, clt_code, prj_code, act_code, exp_total) VALUES "
            "('E1','2025-02-28','ACME','P1','X1',12.5), ('E1','2025-03-31','ACME','P2','Y1',3)");
    }
    void clearSheets() {
        for (const char* t : {"time_pri", "time_sec", "expn_pri", "expn_sec"})
            sql(QStringLiteral("DELETE FROM data.%1").arg(QLatin1String(t)));
    }

    void sql(const QString& q, QVariantList params = {}) {
        // Each call commits by itself, so the seeding is a series of transactions, not one.
        WriteTransaction tx(s->db());
        s->db().exec(q, params);
        tx.commit();
    }
    QVariant scalar(const QString& q, const QVariantList& params = {}) { return s->db().scalar(q, params); }
    // The caller names the schema too, as in data.project, whereas recnoOf and liveLabels put
    // data. in front themselves. The default condition 1 holds for every row.
    int count(const QString& table, const QString& where = QStringLiteral("1")) {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where)).toInt();
    }
    void line(const char* label, const char* emp, const char* date, const char* clt, const char* prj, const char* st,
              double hours = 2) {
        sql("INSERT INTO data.time_sec (emp_code, tim_wedate, clt_code, prj_code, act_code, tim_complt, tim_mon, "
            "tim_tothrs, tim_notes) VALUES (?,?,?,?,?,?,?,?,?)",
            {emp, date, clt, prj, label, st, hours, hours, QStringLiteral("Note of %1").arg(label)});
    }
    qint64 recnoOf(const QString& table, const QString& where) {
        return scalar(QStringLiteral("SELECT _recno FROM data.%1 WHERE %2").arg(table, where)).toLongLong();
    }
    // The act_code labels of the lines left live.
    QSet<QString> liveLabels(const QString& table) {
        QSet<QString> l;
        QSqlQuery q = s->db().exec(QStringLiteral("SELECT act_code FROM data.%1").arg(table));
        while (q.next()) l << q.value(0).toString();
        return l;
    }
    QString outPath(const QString& file) const { return QDir(out.path()).filePath(file); }

    // Every row of an export file, as the converter reads it.
    QList<convert::Row> fileRows(convert::Format f, const QString& path, const QString& table) {
        convert::ReadOptions o;
        // The reader is given the fields this format carries, so positions in a row match
        // positions in that list. fileLabels relies on this.
        o.fields = convert::carriedFields(f, s->db().tableDef(table).fields);
        auto r = convert::openReader(f, path, o);
        QList<convert::Row> rows;
        convert::Row row;
        while (r->next(row)) rows << row;
        return rows;
    }
    QSet<QString> fileLabels(convert::Format f, const QString& path, const QString& table) {
        const QList<FieldDef> carried = convert::carriedFields(f, s->db().tableDef(table).fields);
        // Finds the column of act_code among the carried fields, as rows are read by position. The
        // table must have that field, or k ends past the last column.
        int k = 0;
        while (k < carried.size() && carried.at(k).name.compare(QLatin1String("act_code"), Qt::CaseInsensitive) != 0) ++k;
        QSet<QString> l;
        for (const convert::Row& r : fileRows(f, path, table)) l << r.at(k).toString().trimmed();
        return l;
    }

    // The session handler's box for an error in a step of copydata.
    void expectError(int number, const QString& message, const QString& step, Button answer) {
        // The expected text comes from errhandText, so it follows the wording of the error text
        // without a copy of it here.
        ErrorInfo e;
        e.number = number;
        e.message = message;
        e.step = step;
        e.module = QStringLiteral("copydata");
        ui.expect(errhandText(e), answer, QStringLiteral("System Error Message"));
    }
};

} // namespace qv::test
