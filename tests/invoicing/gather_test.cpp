// Gathering of chargeable sheet lines into pending invoice lines, the proposed
// headers and the write-back at the close.
#include "invoicefixture.h"

namespace qv::test {
namespace {

using Gather = InvoiceFixture;

// Books ten time lines and opens one preparation over them, then checks each line's fate. Lines
// that are not chargeable or have an unknown employee are marked all the same, so they are not
// looked at again; only a line whose charge does not fit stays unmarked.
TEST_F(Gather, EachSheetLineEndsPendingOrNotAndMarkedOrNot) {
    // The figures default to zero because they are compared only for gathered lines. The label
    // becomes the activity code, which must be unique as every lookup goes by it. Designated
    // initialisers have to follow the member order of TimeLine.
    struct Case {
        TimeLine line;
        bool gathered, marked;
        double tot = 0, charge = 0, vat = 0;
        const char* desc = "";
    };
    // Worked figures: L01 is 7.5 x 33.33 = 249.975, rounded to 249.98, with 20 % VAT of 50.00. L05
    // is charged by the day, so its 24 hours count as the 2 days of totday: 2 x 300 = 600. L06
    // shows that negative corrections pass through with negative VAT. L07 and L08 come out without
    // VAT, and L08 without a description too. L09 is 40 x 300 = 12000, too large for the charge
    // field.
    const Case cases[] = {
        {{.label = "L01", .mon = 7.5, .chg = 33.33}, true, true, 7.5, 249.98, 50.00, "Design"},
        {{.label = "L02", .ccode = "N", .mon = 8, .chg = 10}, false, true},
        {{.label = "L03", .ccode = "", .mon = 8, .chg = 10}, false, true},
        {{.label = "L04", .emp = "GHOST", .mon = 8, .chg = 10}, false, true},
        {{.label = "L05", .mon = 16, .tue = 8, .chg = 300, .ctype = "Daily", .totday = 2}, true, true, 2, 600, 120, "Design"},
        {{.label = "L06", .mon = -3, .chg = 50}, true, true, -3, -150, -30, "Design"},
        {{.label = "L07", .prj = "P2", .mon = 1, .chg = 100, .actref = 4}, true, true, 1, 100, 0, "Build"},
        {{.label = "L08", .clt = "ZED", .prj = "P9", .mon = 1, .chg = 100, .actref = 99}, true, true, 1, 100, 0, ""},
        {{.label = "L09", .mon = 40, .chg = 300}, false, false},
        {{.label = "L10", .emp = "E2", .mon = 2, .chg = 10}, true, true, 2, 20, 4, "Design"},
    };
    QList<qint64> recnos;
    // All lines are booked before open(), which does the gathering. The record numbers are kept to
    // find the sheet lines again for the mark.
    for (const Case& c : cases) recnos << book(c.line);
    InvoicePrep prep(*s);
    open(prep);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.line.label.toStdString());
        EXPECT_EQ(timeMarked(recnos.at(i)), c.marked);
        EXPECT_EQ(count(QStringLiteral("data.inv_sec"), QStringLiteral("act_code = '%1'").arg(c.line.label)),
                  c.gathered ? 1 : 0);
        // A line that was not gathered has no row in inv_sec, so there are no figures to compare.
        if (!c.gathered) continue;
        EXPECT_DOUBLE_EQ(line(c.line.label, "tim_tot").toDouble(), c.tot);
        EXPECT_DOUBLE_EQ(line(c.line.label, "charge").toDouble(), c.charge);
        EXPECT_DOUBLE_EQ(line(c.line.label, "wip_vat").toDouble(), c.vat);
        EXPECT_EQ(line(c.line.label, "act_desc").toString(), QLatin1String(c.desc));
        EXPECT_EQ(line(c.line.label, "wip_type").toString(), QStringLiteral("T"));
        EXPECT_FALSE(line(c.line.label, "wip_chrgd").toBool());
        EXPECT_EQ(line(c.line.label, "wip_tagged").toString(), QString());   // untagged until the close
    }
    EXPECT_EQ(line("L10", "emp_lname").toString(), QStringLiteral("Jones"));
    EXPECT_EQ(line("L01", "proj_mgr").toString(), QStringLiteral("PM1"));
    EXPECT_EQ(line("L01", "per_end").toString(), QStringLiteral("2025-03-09"));
    // the line too large is named, and stays for a later gathering once split
    ASSERT_EQ(prep.unfit().size(), 1);
    EXPECT_EQ(prep.unfit().front().emp_code, QStringLiteral("E1"));
    EXPECT_EQ(prep.unfit().front().field, QStringLiteral("charge"));
    EXPECT_DOUBLE_EQ(prep.unfit().front().value, 12000);
    EXPECT_TRUE(prep.unfitMessage().endsWith(QStringLiteral("Timesheet of E1, period 09/03/2025, ACME P1: charge 12000.00")))
        << prep.unfitMessage().toStdString();
    prep.Down_Load();
}

// Expenses follow the same marking rule as time, but their charge is the amount less VAT: 120 with
// 20 VAT gives 100. Two pending lines are inserted directly, as if left from an earlier opening.
TEST_F(Gather, ExpenseLinesAndPendingLinesOfEarlierOpenings) {
    const qint64 x1 = bookExpense(QStringLiteral("X01"), 120, 20);
    bookExpense(QStringLiteral("X02"), 10, 0, QString());
    const qint64 xn = bookExpense(QStringLiteral("X03"), 10, 0, QStringLiteral("Taxi"), QStringLiteral("N"));
    pending(QStringLiteral("V00"), 100, 0);   // VAT still 0: worked out again
    pending(QStringLiteral("V05"), 100, 5);   // an edited VAT stays
    InvoicePrep prep(*s);
    open(prep);
    EXPECT_DOUBLE_EQ(line("X01", "charge").toDouble(), 100);
    EXPECT_DOUBLE_EQ(line("X01", "wip_vat").toDouble(), 20);
    EXPECT_EQ(line("X01", "act_desc").toString(), QStringLiteral("Train"));
    EXPECT_EQ(line("X02", "act_desc").toString(), QString());   // no description from the activity
    EXPECT_EQ(line("X01", "wip_type").toString(), QStringLiteral("X"));
    // X03 has charge code N, so no invoice line exists and the value is invalid; the sheet line is
    // marked nevertheless.
    EXPECT_FALSE(line("X03", "charge").isValid());
    for (qint64 r : {x1, xn})
        EXPECT_TRUE(scalar(QStringLiteral("SELECT exp_tsfd FROM data.expn_sec WHERE _recno=?"), {r}).toBool());
    // A VAT of 0 is taken as not yet worked out and becomes 20 % of 100, while any other value,
    // such as the 5 of V05, is left alone.
    EXPECT_DOUBLE_EQ(line("V00", "wip_vat").toDouble(), 20);
    EXPECT_DOUBLE_EQ(line("V05", "wip_vat").toDouble(), 5);
    EXPECT_EQ(line("V00", "act_desc").toString(), QStringLiteral("Design"));
    prep.Down_Load();
}

// The marks set by the first opening keep the second from adding the same lines twice. L02 belongs
// to ZED/P9, which has no project record: it is gathered but gets no header, and so waits as
// pending.
TEST_F(Gather, ASecondOpeningGathersNothingAndALineWithoutProjectStaysPending) {
    book({.label = "L01", .mon = 1, .chg = 10});
    book({.label = "L02", .clt = "ZED", .prj = "P9", .mon = 1, .chg = 10});
    {
        // The inner block destroys the first preparation before the second one opens.
        InvoicePrep prep(*s);
        open(prep);
        prep.Down_Load();
    }
    EXPECT_EQ(count("data.inv_sec"), 2);
    EXPECT_EQ(count("data.inv_pri"), 1);
    {
        InvoicePrep prep(*s);
        open(prep);
        // Both pending lines are loaded again, though only ACME/P1 can be proposed.
        EXPECT_EQ(count("temp.inv_time"), 2);
        EXPECT_EQ(count("temp.clt_list"), 1);
        prep.Down_Load();
    }
    EXPECT_EQ(count("data.inv_sec"), 2);
    EXPECT_EQ(count("data.inv_sec", "act_code = 'L02' AND wip_chrgd = 0"), 1);
    EXPECT_EQ(count("data.inv_pri"), 1);
    EXPECT_EQ(count("data.inv_pri", "clt_code = 'ZED'"), 0);
}

// The lines are booked with BETA first and AB last, so the order by client and project cannot come
// from the order of entry. ACME/P2 also gets a pending expense line of 7.
TEST_F(Gather, ProposedHeadersOrderNamesNotesAndAmounts) {
    book({.label = "L01", .clt = "BETA", .mon = 1, .chg = 10});
    book({.label = "L02", .prj = "P2", .mon = 1, .chg = 10, .notes = "a\nb"});
    book({.label = "L03", .prj = "P2", .mon = 1, .chg = 10, .notes = "c"});
    book({.label = "L04", .mon = 1, .chg = 10, .notes = QString(150, QLatin1Char('x'))});
    book({.label = "L05", .mon = 1, .chg = 10, .notes = QString(100, QLatin1Char('y'))});
    book({.label = "L06", .clt = "AB", .prj = "Z1", .mon = 1, .chg = 10});
    pending(QStringLiteral("U01"), 7, 0, QStringLiteral("X"), QStringLiteral("ACME"), QStringLiteral("P2"));
    InvoicePrep prep(*s);
    open(prep);
    QStringList order;
    QSqlQuery q = s->db().exec(QStringLiteral("SELECT clt_code || '/' || prj_code, pm_name, inotes, amt, po_num "
                                              "FROM temp.clt_list ORDER BY _recno"));
    QList<QVariantList> rows;
    while (q.next()) rows << QVariantList{q.value(0), q.value(1), q.value(2), q.value(3), q.value(4)};
    // Ends the read on temp.clt_list before the preparation goes on working with it.
    q.finish();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0][0].toString(), QStringLiteral("AB/Z1"));
    EXPECT_EQ(rows[1][0].toString(), QStringLiteral("ACME/P1"));
    EXPECT_EQ(rows[2][0].toString(), QStringLiteral("ACME/P2"));
    EXPECT_EQ(rows[3][0].toString(), QStringLiteral("BETA/P1"));
    EXPECT_EQ(rows[0][1].toString(), QString());                       // no manager
    EXPECT_EQ(rows[1][1].toString(), QStringLiteral("JK Manager"));     // initials trimmed
    EXPECT_EQ(rows[2][1].toString(), QStringLiteral("Solo"));           // no initials
    EXPECT_EQ(rows[3][1].toString(), QString());                        // manager without a staff row
    // The joined notes are cut at 200 characters: 150 of x leave room for only 50 of the 100 y.
    EXPECT_EQ(rows[1][2].toString(), QString(150, QLatin1Char('x')) + QString(50, QLatin1Char('y')));
    // The line break inside the first note is dropped, and the second note follows without a
    // separator.
    EXPECT_EQ(rows[2][2].toString(), QStringLiteral("abc"));
    EXPECT_EQ(rows[0][2].toString(), QString());                        // a header's own notes only
    // L02 and L03 at 10 each plus the pending 7.
    EXPECT_DOUBLE_EQ(rows[2][3].toDouble(), 27);                        // an untagged pending line counts
    EXPECT_EQ(rows[1][4].toString(), QStringLiteral("PO-1"));
    // the current row's figures as the screen's procedures give them
    prep.next();
    // Two moves from the first row, AB/Z1, lead past ACME/P1 to ACME/P2.
    prep.next();
    EXPECT_DOUBLE_EQ(prep.Amount(), 27);
    EXPECT_DOUBLE_EQ(prep.VAT(), 0);
    EXPECT_EQ(prep.NOTES(), QStringLiteral("abc"));
    prep.Down_Load();
}

// Changes made in the temporary tables reach the data tables at Down_Load(). The old unnumbered
// ACME header must be replaced, the one numbered 7 must survive.
TEST_F(Gather, TheCloseReplacesUnnumberedHeadersAndWritesTagsBack) {
    sql("INSERT INTO data.inv_pri (clt_code, prj_code, amt, invdat, invref) VALUES ('ACME','P1',1,'',0), "
        "('ACME','P1',50,'2025-01-31',7)");
    book({.label = "L01", .mon = 1, .chg = 10});
    book({.label = "L02", .mon = 2, .chg = 10});
    book({.label = "L03", .clt = "BETA", .mon = 3, .chg = 10});
    const qint64 x = bookExpense(QStringLiteral("X01"), 12, 2);
    (void)x;
    InvoicePrep prep(*s);
    open(prep);
    // Makes ACME/P1 the header being worked on before its time and expense lines are changed
    // through the aliases.
    prep.recalculate();   // ACME/P1 shown
    Alias& t = prep.invTime();
    t.goTop();
    t.replace(QStringLiteral("wip_tagged"), QString());   // L01 untagged
    Alias& e = prep.invExpn();
    e.goTop();
    e.replace({{QStringLiteral("act_desc"), QStringLiteral("Rail")}, {QStringLiteral("wip_vat"), 1.5}});
    prep.recalculate();
    // L01 is untagged and drops out, leaving L02 with 20 and X01 with 12 - 2 = 10.
    EXPECT_DOUBLE_EQ(prep.SuggestedValue, 30);
    prep.OperatorAmt = 25;
    // Takes the operator's 25 over into the current header; it has to come before the close, which
    // then writes 25 and not the suggested 30.
    prep.OpVals();
    prep.Down_Load();
    EXPECT_EQ(line("L01", "wip_tagged").toString(), QString());
    EXPECT_EQ(line("L02", "wip_tagged").toString(), QStringLiteral("+"));
    EXPECT_EQ(line("X01", "act_desc").toString(), QStringLiteral("Rail"));
    EXPECT_DOUBLE_EQ(line("X01", "wip_vat").toDouble(), 1.5);
    // The numbered ACME header, its new unnumbered one and BETA.
    EXPECT_EQ(count("data.inv_pri"), 3);
    EXPECT_EQ(count("data.inv_pri", "invref = 7 AND amt = 50"), 1);   // numbered kept
    EXPECT_DOUBLE_EQ(scalar("SELECT amt FROM data.inv_pri WHERE clt_code='ACME' AND invdat=''").toDouble(), 25);
    // a header never shown has its lines' totals
    EXPECT_DOUBLE_EQ(scalar("SELECT amt FROM data.inv_pri WHERE clt_code='BETA'").toDouble(), 30);
    EXPECT_DOUBLE_EQ(scalar("SELECT vat FROM data.inv_pri WHERE clt_code='BETA'").toDouble(), 6);
    EXPECT_EQ(scalar("SELECT pm_name FROM data.inv_pri WHERE clt_code='ACME' AND invdat=''").toString(),
              QStringLiteral("JK Manager"));
    EXPECT_FALSE(s->hasAlias(InvPri));
}

// With no lines there is no current header, and recalculate(), next() and OpVals() must cope with
// that. The close still removes the leftover unnumbered header, although nothing replaces it.
TEST_F(Gather, NothingToGatherLeavesNoHeaders) {
    sql("INSERT INTO data.inv_pri (clt_code, prj_code, amt) VALUES ('ACME','P1',1)");
    InvoicePrep prep(*s);
    open(prep);
    EXPECT_FALSE(prep.hasCurrent());
    prep.recalculate();
    EXPECT_EQ(prep.txtCltName, QString());
    EXPECT_DOUBLE_EQ(prep.OperatorAmt, 0);
    EXPECT_EQ(prep.invTime().count(), 0);
    prep.next();
    prep.OpVals();
    prep.Down_Load();
    EXPECT_EQ(count("data.inv_pri"), 0);
}

// OpenInvoice() has to build both tables when they are absent. The index query counts across the
// two tables together, so the 2 is their total.
TEST_F(Gather, MissingInvoiceTablesAreMadeWithTheirTags) {
    s->db().dropTable(Role::Data, InvPri);
    s->db().dropTable(Role::Data, InvSec);
    OpenInvoice(*s);
    EXPECT_TRUE(s->db().tableExists(Role::Data, InvPri));
    EXPECT_TRUE(s->db().tableExists(Role::Data, InvSec));
    EXPECT_EQ(s->db().tableDef(InvSec).fields.size(), 26);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM data.sqlite_master WHERE type='index' AND tbl_name IN ('inv_pri','inv_sec')")
                  .toInt(),
              2);
}

} // namespace
} // namespace qv::test
