/*
 * Prepares a session with a fixed clock, month ends and staff, and offers helpers that seed or
 * read expense headers and lines. Tests seed rows and set rights first, then call open(), which
 * builds and starts the form the probe helpers act on. Both view-all and authorising rights start
 * switched off.
 */
#pragma once
// The timesheet's program folder with monthly periods, staff JB, AB and ABC and the
// expense sheet's screen at hand, for the expense sheet's rules and screen.
#include "screenprobe.h"
#include "sheetfixture.h"
#include "sheets/expenses.h"
#include "platform/ui/grid.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace qv::test {

// Lies between the January and February ends, so February is the current period unless a test
// moves the clock.
inline const QDate ExpToday = QDate(2003, 2, 10);
inline const QDate Jan = QDate(2003, 1, 31), Feb = QDate(2003, 2, 28), Mar = QDate(2003, 3, 31);

class ExpenseFixture : public SheetFixture, protected ScreenProbe<frmExpenses> {
protected:
    void SetUp() override {
        SheetFixture::SetUp();
        s->setClock([] { return QDateTime(ExpToday, QTime(9, 0)); });
        for (const QDate& d : {Jan, Feb, Mar}) addMonth(d);
        addStaff(QStringLiteral("AB"), {{"emp_inits", "A"}, {"emp_lname", "Other"}});
        addStaff(QStringLiteral("ABC"), {{"emp_lname", "Third"}});
        s->AllowViewAll = false;
        s->AllowPost = false;
    }
    void TearDown() override {
        // The form refers to the session, so it is destroyed before the base class takes the
        // session down.
        form.reset();
        SheetFixture::TearDown();
    }
    void addMonth(const QDate& end) {
        add(QStringLiteral("months"), {{"m_end", end}, {"month", end.toString(QStringLiteral("MMMM yyyy"))}});
    }
    qint64 headers(const QString& emp, const QDate& period) {
        return count(QStringLiteral("expn_pri"), QStringLiteral("emp_code = ? AND exp_medate = ?"),
                     {emp, period.toString(Qt::ISODate)});
    }
    // Returns the lines of one employee and period only.
    QList<QVariantMap> expLines(const QString& emp, const QDate& period) {
        return linesOf(QStringLiteral("expn_sec"), QStringLiteral("exp_medate"), emp, period);
    }
    qint64 addHeader(const QString& emp, const QDate& period, const QString& status = {}) {
        return add(QStringLiteral("expn_pri"), {{"emp_code", emp}, {"exp_medate", period}, {"exp_complt", status}});
    }
    // Taken by value: the two key fields are put in last and override any the caller supplied.
    qint64 addLine(const QString& emp, const QDate& period, QVariantMap row = {}) {
        row.insert(QStringLiteral("emp_code"), emp);
        row.insert(QStringLiteral("exp_medate"), period);
        return add(QStringLiteral("expn_sec"), row);
    }

    frmExpenses& open() {
        form = std::make_unique<frmExpenses>(*s);
        EXPECT_TRUE(form->start());
        return *form;
    }
    int rows() { return form->grid()->gridModel().rowCount(); }
};

} // namespace qv::test
