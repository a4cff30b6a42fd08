/*
 * Adds bare rows to the code tables for codes that imported lines use but the tables lack.
 * ref_check sends the time lines and then the expense lines through the same five steps, and
 * finishes with the job codes found on staff rows. The steps go through a runner, which decides
 * what an error does to the rest, and each opens its own transaction, so steps already committed
 * stay when a later one fails. The expense pass sees what the time pass added and inserts only
 * what is still missing.
 */
#include "exchange/ref_check.h"

#include "data/reindex.h"
#include "platform/session.h"

namespace qv {

namespace {

// For steps of a single statement; a statement that throws leaves the commit unreached.
void write(Session& s, const QString& sql) {
    WriteTransaction tx(s.db());
    s.db().exec(sql);
    tx.commit();
}

// The lines name is both the table read and part of the step name handed to the runner, as in
// "clients of time_sec".
void stepsOver(Session& s, const QString& lines, const RefCheckRunner& run) {
    Database& db = s.db();
    const QString l = db.qualified(lines);
    const QString client = db.qualified(QStringLiteral("client"));
    const QString project = db.qualified(QStringLiteral("project"));
    const QString activity = db.qualified(QStringLiteral("activity"));
    const QString employee = db.qualified(QStringLiteral("employee"));
    const QString departmt = db.qualified(QStringLiteral("departmt"));
    run(QStringLiteral("clients of ") + lines, [&] {
        // DISTINCT turns many lines with one new code into one row. Blank codes fail the <> ''
        // test, and so do nulls, since a comparison with null is not true.
        write(s, QStringLiteral("INSERT INTO %2 (clt_code) SELECT DISTINCT x.clt_code FROM %1 x WHERE x.clt_code <> '' "
                                "AND NOT EXISTS (SELECT 1 FROM %2 c WHERE c.clt_code = x.clt_code)")
                     .arg(l, client));
    });
    run(QStringLiteral("projects of ") + lines, [&] {
        WriteTransaction tx(db);
        // A project is known by client and project together: P1 under client A does not stand in
        // for P1 under client B.
        db.exec(QStringLiteral("INSERT INTO %2 (clt_code, prj_code) SELECT DISTINCT x.clt_code, x.prj_code FROM %1 x "
                               "WHERE x.prj_code <> '' AND NOT EXISTS (SELECT 1 FROM %2 p WHERE "
                               "p.clt_code = x.clt_code AND p.prj_code = x.prj_code)")
                    .arg(l, project));
        // Reaches projects with a blank prj_active whether or not the insert above added them.
        db.exec(QStringLiteral("UPDATE %1 SET prj_active = 'A' WHERE prj_active = ''").arg(project));
        tx.commit();
    });
    run(QStringLiteral("activities of ") + lines, [&] {
        WriteTransaction tx(db);
        // A code that exists as a global activity (act_global = 1) counts as present for any
        // client and project, so no project row is added for it.
        db.exec(QStringLiteral("INSERT INTO %2 (clt_code, prj_code, act_code) SELECT DISTINCT x.clt_code, x.prj_code, "
                               "x.act_code FROM %1 x WHERE x.act_code <> '' AND NOT EXISTS (SELECT 1 FROM %2 a WHERE "
                               "a.clt_code = x.clt_code AND a.prj_code = x.prj_code AND a.act_code = x.act_code) "
                               "AND NOT EXISTS (SELECT 1 FROM %2 g WHERE g.act_global = 1 AND g.act_code = x.act_code)")
                    .arg(l, activity));
        // Runs inside the same transaction, so the new activities and the references are committed
        // together.
        fillActRefs(s);
        tx.commit();
    });
    run(QStringLiteral("employees of ") + lines, [&] {
        write(s, QStringLiteral("INSERT INTO %2 (emp_code) SELECT DISTINCT x.emp_code FROM %1 x WHERE x.emp_code <> '' "
                                "AND NOT EXISTS (SELECT 1 FROM %2 e WHERE e.emp_code = x.emp_code)")
                     .arg(l, employee));
    });
    run(QStringLiteral("departments of ") + lines, [&] {
        write(s, QStringLiteral("INSERT INTO %2 (dep_code) SELECT DISTINCT x.dep_code FROM %1 x WHERE x.dep_code <> '' "
                                "AND NOT EXISTS (SELECT 1 FROM %2 d WHERE d.dep_code = x.dep_code)")
                     .arg(l, departmt));
    });
}

} // namespace

void ref_check(Session& s, const RefCheckRunner& runner) {
    // An empty runner is replaced by one that just calls the step, so an exception ends the whole
    // run.
    const RefCheckRunner run = runner ? runner : [](const QString&, const std::function<void()>& fn) { fn(); };
    stepsOver(s, QStringLiteral("time_sec"), run);
    stepsOver(s, QStringLiteral("expn_sec"), run);
    run(QStringLiteral("job codes"), [&] {
        Database& db = s.db();
        write(s, QStringLiteral("INSERT INTO %2 (job_code) SELECT DISTINCT e.job_code FROM %1 e WHERE e.job_code <> '' "
                                "AND NOT EXISTS (SELECT 1 FROM %2 j WHERE j.job_code = e.job_code)")
                     .arg(db.qualified(QStringLiteral("employee")), db.qualified(QStringLiteral("job"))));
    });
}

} // namespace qv
