/*
 * Gives each invoicing test a fresh program folder, a session on it and a scripted user whose
 * expected messages are verified at the end. SetUp opens the data and stores the master records; a
 * test then books time or expense lines, prepares the invoices through open() or a screen, and
 * compares the tables. Booking comes before opening, because the preparation works from the lines
 * found then. Statements go through the session under test, while a second connection can be made
 * to play another user on the same folders.
 */
#pragma once
// A program folder with clients, projects, VAT rates, activities and staff for the
// invoicing tests, and helpers to book sheet lines and read the invoice files.
#include "data/opendata.h"
#include "data/programfolderfixture.h"
#include "invoicing/invfiles.h"
#include "invoicing/qvl_inv.h"
#include "platform/session.h"
#include "support/scriptedui.h"

#include <gtest/gtest.h>

namespace qv::test {

struct InvoiceFixture : ::testing::Test {
    ScriptedUi ui;
    ProgramFolderFixture folder;
    std::unique_ptr<Session> s = folder.session(ui);
    std::unique_ptr<Database> other_;   // closed before the folders go

    void SetUp() override {
        opendata(*s);
        // A fixed clock keeps results that depend on the date repeatable. The default dates of
        // booked time and expenses lie before it.
        s->setClock([] { return QDateTime(QDate(2025, 3, 14), QTime(10, 0)); });
        sql("INSERT INTO data.client (clt_code, clt_name, clt_in_use) VALUES ('ACME','Acme Ltd',1), "
            "('BETA','Beta plc',1), ('AB','Ab and Co',1)");
        // The projects differ on purpose: VAT of 20, 17.5 and 0, one with grp_inv set, and a
        // manager who exists, one whose code has no employee (NOBODY) and one left blank.
        sql("INSERT INTO data.project (clt_code, prj_code, prj_desc, emp_code, prj_vat, grp_inv, prj_ponum) VALUES "
            "('ACME','P1','Roof','PM1',20,0,'PO-1'), ('ACME','P2','Walls','PM2',17.5,1,''), "
            "('BETA','P1','Beta one','NOBODY',20,0,''), ('AB','Z1','Zed','',0,0,'')");
        sql("INSERT INTO data.vat_rate (vat_rate, vat_type) VALUES (20,'Standard'), (0,'Zero')");
        // Activity reference 3 belongs to ACME P1, which is the default of a booked line. Lines
        // for P2 pass 4 to match its own activity.
        sql("INSERT INTO data.activity (clt_code, prj_code, act_code, act_desc, act_ref) VALUES "
            "('ACME','P1','DES','Design',3), ('ACME','P2','BLD','Build',4)");
        // E2 is there twice, so a lookup by employee code can meet a duplicate. PM1 has spaces
        // around the initials and PM2 has no initials.
        sql("INSERT INTO data.employee (emp_code, emp_inits, emp_lname) VALUES ('E1','AB','Smith'), "
            "('E2','CD','Jones'), ('E2','XX','Duplicate'), ('PM1',' JK ','Manager'), ('PM2','','Solo')");
    }
    void TearDown() override { ui.verify(); }

    // The parameters are taken by value because they may be altered before binding. Each call
    // commits by itself, so other sessions can see the result at once.
    void sql(const QString& q, QVariantList params = {}) {
        for (QVariant& v : params)   // an empty text is stored as empty text, not NULL
            if (v.typeId() == QMetaType::QString && v.toString().isNull()) v = QString(QLatin1String(""));
        WriteTransaction tx(s->db());
        s->db().exec(q, params);
        tx.commit();
    }
    QVariant scalar(const QString& q, const QVariantList& params = {}) { return s->db().scalar(q, params); }
    // The default condition "1" is true for every row and counts the whole table. Both texts are
    // pasted into the statement, so they must be valid SQL.
    int count(const QString& table, const QString& where = QStringLiteral("1")) {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where)).toInt();
    }

    // A line is worth its hours times chg: mon 2 and chg 10 give 20. Designated initialisers have
    // to name the fields in the order declared here.
    struct TimeLine {
        QString label;              // act_code, names the line in the tests
        QString emp = QStringLiteral("E1");
        QString ccode = QStringLiteral("C");
        QString clt = QStringLiteral("ACME"), prj = QStringLiteral("P1");
        double mon = 0, tue = 0;
        double chg = 0;
        QString ctype = QStringLiteral("Hourly");
        double totday = 0;
        int actref = 3;
        QString notes = {};
        QString wedate = QStringLiteral("2025-03-09");
    };
    // Returns the record number of the new line, found as the highest in the table, for use with
    // timeMarked().
    qint64 book(const TimeLine& l) {
        sql("INSERT INTO data.time_sec (emp_code, tim_wedate, clt_code, prj_code, act_code, tim_actref, tim_ccode, "
            "tim_mon, tim_tue, tim_chg, tim_ctype, tim_totday, tim_notes, dep_code) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,'D1')",
            {l.emp, l.wedate, l.clt, l.prj, l.label, l.actref, l.ccode, l.mon, l.tue, l.chg, l.ctype, l.totday, l.notes});
        return scalar(QStringLiteral("SELECT MAX(_recno) FROM data.time_sec")).toLongLong();
    }
    // The expense counterpart of book(), always for employee E1 and activity reference 3. The
    // total and its VAT are stored as given, with no calculation.
    qint64 bookExpense(const QString& label, double total, double vata, const QString& descr = QStringLiteral("Train"),
                       const QString& ccode = QStringLiteral("C"), const QString& clt = QStringLiteral("ACME"),
                       const QString& prj = QStringLiteral("P1")) {
        sql("INSERT INTO data.expn_sec (emp_code, exp_medate, clt_code, prj_code, act_code, exp_ccode, exp_descr, "
            "exp_total, exp_vata, tim_actref) VALUES ('E1','2025-02-28',?,?,?,?,?,?,?,3)",
            {clt, prj, label, ccode, descr, total, vata});
        return scalar(QStringLiteral("SELECT MAX(_recno) FROM data.expn_sec")).toLongLong();
    }
    // A pending line already in inv_sec.
    void pending(const QString& label, double charge, double vat, const QString& type = QStringLiteral("T"),
                 const QString& clt = QStringLiteral("ACME"), const QString& prj = QStringLiteral("P1"),
                 const QString& notes = {}) {
        // Stored untagged and without a matching time or expense line, so a test can start from
        // work left over from an earlier preparation.
        sql("INSERT INTO data.inv_sec (clt_code, prj_code, act_code, tim_actref, charge, wip_vat, wip_type, "
            "wip_tagged, emp_code, tim_notes) VALUES (?,?,?,3,?,?,?,'','E1',?)",
            {clt, prj, label, charge, vat, type, notes});
    }
    // The field name is pasted into the statement while the label is bound. One value is returned,
    // so the label should occur once in inv_sec.
    QVariant line(const QString& label, const QString& field) {
        return scalar(QStringLiteral("SELECT %1 FROM data.inv_sec WHERE act_code = ?").arg(field), {label});
    }
    bool timeMarked(qint64 recno) {
        return scalar(QStringLiteral("SELECT tim_tsfd FROM data.time_sec WHERE _recno = ?"), {recno}).toBool();
    }

    // Another session on the same folders, made on first use.
    Database& otherSession() {
        // A separate connection is needed because a table held by the session itself would not
        // show how it reacts to another user. It stays open until the fixture is destroyed.
        if (!other_) {
            other_ = std::make_unique<Database>();
            other_->openProgram(folder.path());
            other_->attachData(folder.dataPath());
        }
        return *other_;
    }
    // err_fix's message for an invoice file another session holds.
    void expectInUse(const QString& table = QStringLiteral("INV_PRI")) {
        // Queues the message, so call it before the step that is refused.
        ui.expect(QStringLiteral("File access is denied: %1 is in use by another session Another user is managing "
                                 "invoices. Please try later...")
                      .arg(table),
                  Button::Ok, QStringLiteral("Error!"), Icon::Exclamation);
    }

    // The opening as the entry makes it, without the screen.
    void open(InvoicePrep& prep) {
        // Both files must be open before OpenInvoice and UpdateFiles work on them. After this the
        // headers, lines and totals are ready to be read from prep.
        OpenFile(*s, InvPri);
        OpenFile(*s, InvSec);
        OpenInvoice(*s);
        prep.UpdateFiles();
    }
};

} // namespace qv::test
