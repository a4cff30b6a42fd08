/*
 * Builds the data that the sheet tests start from and gives them short ways to read it back. SetUp
 * puts one row in through a separate connection, opens the session with opendata, then makes JB
 * the main user with a staff row of his own. Rows are added and read through a local Alias, not
 * the session's shared ones, while setConfig writes through the session's config alias. A derived
 * fixture calls this SetUp first and this TearDown last.
 */
#pragma once
// A program folder opened by the data layer, with helpers to set the configuration
// and add rows, for the tests of the weekly timesheet's rules and screen.
#include "data/opendata.h"
#include "data/programfolderfixture.h"
#include "platform/session.h"
#include "support/scriptedui.h"

#include <gtest/gtest.h>

namespace qv::test {

inline QDate ymd(int y, int m, int d) { return QDate(y, m, d); }

class SheetFixture : public ::testing::Test {
protected:
    void SetUp() override {
        {
            // a ready ADMIN row spares the data layer its deliberately slow password hash
            Database probe;
            probe.openProgram(folder.path());
            probe.attachData(folder.dataPath());
            probe.exec(QStringLiteral("INSERT INTO data.employee (emp_code, emp_admin, view_all, post_them) "
                                      "VALUES ('ADMIN', 1, 1, 1)"));
            // Closed before the session is made, so the row is already in place when opendata
            // runs.
            probe.close();
        }
        s = folder.session(ui);
        opendata(*s);
        s->main_user = QStringLiteral("JB");
        // A Friday, so the period ends used by the tests, 10, 17 and 24 January, fall whole weeks
        // after it.
        setConfig(QStringLiteral("cfg_first"), ymd(2003, 1, 3));
        setConfig(QStringLiteral("cfg_style"), QStringLiteral("Week Ending"));
        addStaff(QStringLiteral("JB"), {{QStringLiteral("emp_inits"), QStringLiteral("J")},
                                        {QStringLiteral("emp_lname"), QStringLiteral("Bloggs")}});
    }
    void TearDown() override { ui.verify(); }

    Database& db() { return s->db(); }
    void setConfig(const QString& field, const QVariant& v) { s->alias(QStringLiteral("config")).replace(field, v); }
    qint64 add(const QString& table, const QVariantMap& row) {
        Alias a(db(), table);
        return a.append(row);
    }
    // The code argument wins: insert replaces an emp_code already in the row.
    qint64 addStaff(const QString& code, QVariantMap row = {}) {
        row.insert(QStringLiteral("emp_code"), code);
        return add(QStringLiteral("employee"), row);
    }
    // Table and condition are pasted into the SQL text, so values belong in params. The default
    // condition "1" counts the whole table.
    qint64 count(const QString& table, const QString& where = QStringLiteral("1"), const QVariantList& params = {}) {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(db().qualified(table), where), params)
            .toLongLong();
    }
    // The sheet's lines in the order they were made.
    QList<QVariantMap> lines(const QString& emp, const QDate& period) {
        return linesOf(QStringLiteral("time_sec"), QStringLiteral("tim_wedate"), emp, period);
    }
    // The query only finds the record numbers; each row is then read through the Alias. The period
    // is bound as ISO text.
    QList<QVariantMap> linesOf(const QString& table, const QString& periodField, const QString& emp, const QDate& period) {
        QList<QVariantMap> out;
        QSqlQuery q = db().exec(QStringLiteral("SELECT _recno FROM %1 WHERE emp_code = ? AND %2 = ? ORDER BY _recno")
                                    .arg(db().qualified(table), periodField),
                                {emp, period.toString(Qt::ISODate)});
        Alias a(db(), table);
        while (q.next()) {
            a.go(q.value(0).toLongLong());
            out << a.row();
        }
        return out;
    }
    // Gives an empty map when the record cannot be reached.
    QVariantMap row(const QString& table, qint64 recno) {
        Alias a(db(), table);
        return a.go(recno) ? a.row() : QVariantMap{};
    }

    // Members are destroyed in reverse order: the session goes first, then the Ui it was given,
    // then the folder.
    ProgramFolderFixture folder;
    ScriptedUi ui;
    std::unique_ptr<Session> s;
};

} // namespace qv::test
