#pragma once
// A session over a temporary program and data folder with a small staff table, and
// a shown, active form for widget tests of bound controls and grids.
#include "platform/session.h"
#include "support/scriptedui.h"
#include "support/tempfolder.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace qv::test {

inline TableDef staffTable() {
    return {"employee",
            {{"emp_code", 'C', 8, 0},
             {"emp_name", 'C', 20, 0},
             {"emp_rate", 'N', 8, 2},
             {"emp_hours", 'N', 3, 0},
             {"emp_start", 'D', 8, 0},
             {"emp_admin", 'L', 1, 0},
             {"emp_kind", 'N', 1, 0},
             {"dep_code", 'C', 6, 0},
             {"emp_notes", 'M', 0, 0},
             {"emp_photo", 'G', 0, 0}}};
}

inline TableIndex staffIndex() {
    TableIndex idx;
    idx.table = "employee";
    idx.tags = {IndexTag::of("emp_code", {"emp_code"})};
    return idx;
}

struct UiFixture : ::testing::Test {
    TempFolder dir;
    ScriptedUi ui;
    Session session{ui};
    Alias* staff = nullptr;
    QWidget form;
    QVBoxLayout* layout = new QVBoxLayout(&form);

    void SetUp() override {
        session.db().openProgram(dir.sub("prog"), true);
        session.db().attachData(dir.sub("data"), true);
        const TableIndex idx = staffIndex();
        session.db().registerIndex(idx);
        session.db().createTable(Role::Data, staffTable());
        session.db().buildIndex(Role::Data, idx);
        staff = &session.openAlias("employee");
    }

    void addRows(int n) {
        WriteTransaction tx(session.db());
        for (int i = 1; i <= n; ++i)
            staff->append({{"emp_code", QStringLiteral("E%1").arg(i, 4, 10, QLatin1Char('0'))},
                           {"emp_name", QStringLiteral("Name %1").arg(i)},
                           {"emp_rate", 10.0 + i}});
        tx.commit();
        staff->setOrder("emp_code");
        staff->goTop();
    }

    // Shows the form and makes it the active window, so focus moves as for a user.
    void showForm() {
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }

    // The stored value, read through an alias of its own.
    QVariant stored(const QString& code, const QString& field) {
        Alias a(session.db(), "employee");
        a.setOrder("emp_code");
        if (!a.seek({code})) return {};
        return a.value(field);
    }
};

} // namespace qv::test
