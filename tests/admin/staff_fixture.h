#pragma once
// A data folder with a few members of staff, job and department codes, and the
// staff details rules open over it.
#include "admin/employee.h"
#include "data/opendata.h"
#include "data/programfolderfixture.h"
#include "platform/store/alias.h"
#include "support/scriptedui.h"

#include <gtest/gtest.h>
#include <memory>

namespace qv::test {

struct StaffFixture : ::testing::Test {
    ScriptedUi ui;
    ProgramFolderFixture folder;
    std::unique_ptr<Session> s = folder.session(ui);

    void SetUp() override {
        opendata(*s);
        // ADMIN comes from the data layer; codes and surnames order differently
        sql("INSERT INTO data.employee (emp_code, emp_inits, emp_lname, password) VALUES "
            "('JOHN','J','Zeller',''), ('MARY','M','Adams','SECRET'), ('PETE','P','Moss','')");
        sql("INSERT INTO data.job (job_code, job_title) VALUES ('ENG','Engineer'), ('MGR','Manager')");
        sql("INSERT INTO data.departmt (dep_code, dep_title) VALUES ('Fin','Finance'), ('OPS','Operations')");
        s->db().noteWrite();
    }
    void TearDown() override { ui.verify(); }

    void sql(const QString& q, const QVariantList& params = {}) { s->db().exec(q, params); }
    QVariant stored(const QString& code, const QString& field) {
        return s->db().scalar(QStringLiteral("SELECT %1 FROM data.employee WHERE emp_code = ?").arg(field), {code});
    }
    qint64 rows() { return s->db().scalar(QStringLiteral("SELECT COUNT(*) FROM data.employee")).toLongLong(); }
    Alias& staff() { return s->alias(QStringLiteral("employee")); }
    void goTo(const QString& code) {
        Alias& a = staff();
        for (a.goTop(); !a.eof(); a.skip())
            if (a.text(QStringLiteral("emp_code")) == code) return;
        ADD_FAILURE() << "no staff row " << code.toStdString();
    }
};

} // namespace qv::test
