/*
 * Gives each administration test its own program folder and session, filled with a small known set
 * of rows. SetUp opens the tables, copies the vocabulary terms into the session and inserts the
 * rows; TearDown checks the scripted dialogs. The helpers work in two ways: sql and count go
 * straight to the database, while stand, client and project move the session's shared aliases and
 * leave their filters and positions behind for the code under test.
 */
#pragma once
// A program folder with two clients, their projects, activities (two global),
// allocations and budget rows, for the administration screens' tests.
#include "data/opendata.h"
#include "data/programfolderfixture.h"
#include "platform/session.h"
#include "support/scriptedui.h"

#include <gtest/gtest.h>

namespace qv::test {

// ui and folder are declared before s because s is built from them and has to be destroyed first.
struct AdminFixture : ::testing::Test {
    ScriptedUi ui;
    ProgramFolderFixture folder;
    std::unique_ptr<Session> s = folder.session(ui);

    // A derived fixture must call this before its own SQL, since opendata has to run first.
    void SetUp() override {
        opendata(*s);
        // the terms as the start-up copies them
        s->vocDepartment = s->vocabTerm(2).trimmed();
        s->vocClient = s->vocabTerm(3).trimmed();
        s->vocProject = s->vocabTerm(4).trimmed();
        s->vocActivity = s->vocabTerm(5).trimmed();
        // The third client's code starts with character 5 and it is not in use, so it shows
        // whether a screen leaves such rows out.
        sql("INSERT INTO data.client (clt_code, clt_name, clt_in_use) VALUES ('ACME','Acme Ltd',1), "
            "('BETA','Beta plc',1), (char(5) || 'GL','Placeholder',0)");
        // P1 exists under both clients: a condition on prj_code alone matches two projects.
        sql("INSERT INTO data.project (clt_code, prj_code, prj_desc, prj_ctype, prj_allday, prj_hlfday) VALUES "
            "('ACME','P1','Roof','Daily',7.5,3.75), ('ACME','P2','Walls','Hourly',8,4), ('BETA','P1','Beta one','Hourly',8,4)");
        sql("INSERT INTO data.activity (clt_code, prj_code, act_code, act_desc, act_ref, act_global) VALUES "
            "('ACME','P1','DES','Design',3,0), ('ACME','P2','DES','Design',7,0), ('BETA','P1','BLD','Build',5,0), "
            "('','','HOL','Holiday',12,1), ('','','SICK','Sickness',2,1)");
        sql("INSERT INTO data.actstaff (clt_code, prj_code, act_code, emp_code) VALUES "
            "('ACME','P1','DES','E1'), ('ACME','P1','','E2'), ('ACME','P2','DES','E3'), ('BETA','P1','BLD','E4')");
        sql("INSERT INTO data.proj_sec (clt_code, prj_code, bud_seq) VALUES ('ACME','P1',1)");
        sql("INSERT INTO data.self_add (emp_code, clt_code, prj_code) VALUES ('E1','ACME','P1')");
    }
    void TearDown() override { ui.verify(); }

    void sql(const QString& q, const QVariantList& params = {}) { s->db().exec(q, params); }
    // Table and condition are pasted into the SQL text; the default condition 1 counts the whole
    // table.
    int count(const QString& table, const QString& where = QStringLiteral("1")) {
        return s->db().scalar(QStringLiteral("SELECT COUNT(*) FROM data.%1 WHERE %2").arg(table, where)).toInt();
    }
    // Puts the alias on the row whose fields have these values (unfiltered).
    Alias& stand(const QString& alias, const Predicate& filter) {
        Alias& a = s->alias(alias);
        a.setFilter(filter);
        a.goTop();
        EXPECT_FALSE(a.eof()) << alias.toStdString();
        return a;
    }
    static Predicate eq(const QString& f, const QVariant& v) { return Predicate::equals(f, v); }
    Alias& client(const QString& code) {
        Alias& a = s->alias(QStringLiteral("client"));
        // A filter left by earlier code could hide the client from the seek.
        a.clearFilter();
        a.setOrder(1);
        EXPECT_TRUE(a.seek({code}));
        return a;
    }
    Alias& project(const QString& clt, const QString& prj) {
        client(clt);
        // Fails the test only if the client has no projects at all; an unknown project code leaves
        // the alias at its end without a message.
        Alias& p = stand(QStringLiteral("project"), eq("clt_code", clt));
        while (!p.eof() && p.text("prj_code") != prj) p.skip();
        return p;
    }
};

} // namespace qv::test
