// The import engine: 100,000 time lines from comma-delimited text read and stored,
// against a plain parse and one prepared INSERT in one transaction; 10,000 clients
// under overwrite rule 1; ref_check and the rebuild over 1,305,000 time lines.
// Run by hand: build/bench/import_bench
#include "data/opendata.h"
#include "data/reindex.h"
#include "exchange/import_rules.h"
#include "exchange/importer.h"
#include "exchange/ref_check.h"
#include "platform/convert/tablefile.h"
#include "platform/session.h"

#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>

#include "benchsupport.h"
#include <sqlite3.h>

using namespace qv;

namespace {

// 100,000 lines are 20 weeks of 5,000, that is 500 staff with ten lines each. 10,000 clients are
// as many as four digits can number, C0000 to C9999.
constexpr int Lines = 100000, Clients = 10000;
// The order is shared: writeLines lists its values in it, and the raw INSERT binds the first five
// as text and the last five as numbers. A change here must be carried into both.
const QStringList LineFields = {"emp_code", "tim_wedate", "clt_code", "prj_code", "act_code",
                                "tim_mon",  "tim_tue",    "tim_wed",  "tim_thu",  "tim_fri"};

QString dir(const char* name) { return QDir::temp().filePath(QLatin1String(name)); }

// Members are destroyed in reverse order, so the definitions go before the session they were built
// on, and the session before its ui.
struct Folder {
    bench::SilentUi ui;
    std::unique_ptr<Session> s;
    std::unique_ptr<ImportDefinitions> defs;
    // Starts from an empty folder on each run by deleting whatever is at path. The session is all
    // that opendata gets, so programFolder is set before the call.
    explicit Folder(const QString& path) {
        QDir(path).removeRecursively();
        makeProgramFolder(path);
        s = std::make_unique<Session>(ui);
        s->programFolder = path;
        opendata(*s);
        defs = std::make_unique<ImportDefinitions>(*s);
        defs->open();
    }
    void define(const QString& table, const QString& path, const QStringList& fields, int rule) {
        Database& db = s->db();
        WriteTransaction tx(db);
        // Both tables are emptied without a filter, which leaves "Bench" as the one definition
        // however often define is called.
        db.exec("DELETE FROM data.imp_hdr");
        db.exec("DELETE FROM data.imp_det");
        db.exec("INSERT INTO data.imp_hdr (desc, overwrite, format) VALUES ('Bench', ?, 'Text - Comma Delimited')",
                {rule});
        // LineFields becomes ten rows with sequence 1 to 10, all with the same table and path.
        int seq = 0;
        for (const QString& f : fields)
            db.exec("INSERT INTO data.imp_det (desc, table_name, field_name, datapath, sequence) VALUES "
                    "('Bench', ?, ?, ?, ?)",
                    {table, f, path, ++seq});
        tx.commit();
        defs->select("Bench");
    }
};

QString writeLines(Session& s, const QString& path) {
    // Both time line benchmarks read this one file, so whichever runs first writes it. Its
    // presence alone decides, so delete it after changing Lines or LineFields.
    if (QFileInfo::exists(path)) return path;
    const TableDef def = s.db().tableDef("time_sec");
    QList<FieldDef> fs;
    for (const QString& f : LineFields) fs << *def.field(f);
    auto w = convert::createWriter(convert::Format::Delimited, path, fs);
    // Row 5,001 is E0001, the week of 8 January 2027 and project P1. The ten rows of one employee
    // and week lie 500 apart and, 500 being a multiple of 10, share their project too, so they are
    // alike in every field.
    for (int i = 0; i < Lines; ++i)
        w->write({QStringLiteral("E%1").arg(i % 500, 4, 10, QLatin1Char('0')), QDate(2027, 1, 1).addDays(7 * (i / 5000)),
                  "CL1", QStringLiteral("P%1").arg(i % 10), "A1", 1.5, 2.0, 0.75, 3.0, 1.25});
    w->commit();
    return path;
}

void BM_ImportTimeLines_Engine(benchmark::State& state) {
    Folder f(dir("qv_import_bench_lines"));
    const QString csv = writeLines(*f.s, dir("qv_import_bench_lines.txt"));
    f.define("time_sec", csv, LineFields, 1);
    for (auto _ : state) {
        // Emptying the tables is kept out of the timing, and each pass then imports into tables
        // without lines or headers.
        state.PauseTiming();
        f.s->db().exec("DELETE FROM data.time_sec");
        f.s->db().exec("DELETE FROM data.time_pri");
        state.ResumeTiming();
        Importer imp(*f.s, *f.defs);
        imp.importTargets();
    }
    // The table is emptied before each pass, so this counts what the last pass stored, not the sum
    // of three.
    state.counters["lines"] = double(f.s->db().scalar("SELECT COUNT(*) FROM data.time_sec").toLongLong());
}
// A fixed count of passes; without it the library would choose one by running time.
BENCHMARK(BM_ImportTimeLines_Engine)->Unit(benchmark::kMillisecond)->Iterations(3);

// The floor: the same file split at commas and one prepared INSERT in one transaction.
void BM_ImportTimeLines_RawSqlite(benchmark::State& state) {
    Folder f(dir("qv_import_bench_raw"));
    const QString csv = writeLines(*f.s, dir("qv_import_bench_lines.txt"));
    // The session's own connection is used because the data schema named in the SQL is attached
    // there.
    sqlite3* h = f.s->db().handle();
    for (auto _ : state) {
        state.PauseTiming();
        f.s->db().exec("DELETE FROM data.time_sec");
        state.ResumeTiming();
        QFile in(csv);
        in.open(QIODevice::ReadOnly);
        sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h, "INSERT INTO data.time_sec (emp_code, tim_wedate, clt_code, prj_code, act_code, tim_mon, "
                              "tim_tue, tim_wed, tim_thu, tim_fri) VALUES (?,?,?,?,?,?,?,?,?,?)",
                           -1, &st, nullptr);
        while (!in.atEnd()) {
            // A plain split is enough for this file, as none of the values written to it contains
            // a comma. A row with fewer than ten fields is passed over.
            const QList<QByteArray> v = in.readLine().trimmed().split(',');
            if (v.size() < 10) continue;
            for (int i = 0; i < 5; ++i) {
                QByteArray t = v[i];
                if (t.startsWith('"')) t = t.mid(1, t.size() - 2);
                // Turns the file's 20270108 into the stored form 2027-01-08.
                if (i == 1) t = t.left(4) + '-' + t.mid(4, 2) + '-' + t.mid(6, 2);
                // SQLite has to take a copy, since t is gone before the statement is stepped.
                sqlite3_bind_text(st, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            }
            for (int i = 5; i < 10; ++i) sqlite3_bind_double(st, i + 1, v[i].toDouble());
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    }
}
BENCHMARK(BM_ImportTimeLines_RawSqlite)->Unit(benchmark::kMillisecond)->Iterations(3);

// Nothing is deleted between passes, unlike in the time line benchmarks, so the reported mean
// covers one pass into the fresh folder and two over existing rows.
void BM_ImportClients_Rule1(benchmark::State& state) {
    Folder f(dir("qv_import_bench_clients"));
    const QString path = dir("qv_import_bench_clients.txt");
    {
        const TableDef def = f.s->db().tableDef("client");
        auto w = convert::createWriter(convert::Format::Delimited, path,
                                       {*def.field("clt_code"), *def.field("clt_name")});
        for (int i = 0; i < Clients; ++i) w->write({QStringLiteral("C%1").arg(i, 4, 10, QLatin1Char('0')), "Name"});
        w->commit();
    }
    f.define("client", path, {"clt_code", "clt_name"}, 1);
    for (auto _ : state) {
        Importer imp(*f.s, *f.defs);   // every row after the first pass overwrites one
        imp.importTargets();
    }
}
BENCHMARK(BM_ImportClients_Rule1)->Unit(benchmark::kMillisecond)->Iterations(3);

// 500 staff x 261 weeks x 10 lines, filled once by one statement and kept.
Session& bigSession() {
    // Built on the first call and shared by the two benchmarks below. The ui is declared first so
    // that it outlives the session.
    static bench::SilentUi ui;
    static std::unique_ptr<Session> s = [] {
        const QString path = dir("qv_import_bench_big");
        bench::keepFilledFolder(path, [](Database& probe) {
            return probe.scalar("SELECT COUNT(*) FROM data.time_sec").toLongLong() == 1305000;
        }, [](Database& db) {
            WriteTransaction tx(db);
            // i runs from 0 to 1,304,999. Row 5,001 is E0001, week ending 14 January 2022, client
            // C1, project P1; the last week ends on 1 January 2027.
            db.exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1304999) "
                    "INSERT INTO data.time_sec (emp_code, tim_wedate, dep_code, clt_code, prj_code, act_code, tim_mon) "
                    "SELECT printf('E%04d', i % 500), date('2022-01-07', '+' || (7 * (i / 5000)) || ' days'), 'D1', "
                    "printf('C%d', i % 50), printf('P%d', i % 10), 'A1', 1.5 FROM n");
            tx.commit();
        });
        auto session = std::make_unique<Session>(ui);
        session->programFolder = path;
        opendata(*session);
        return session;
    }();
    return *s;
}

void BM_RefCheck_1300k(benchmark::State& state) {
    // Fetched before the loop, so that a first fill of the folder is not timed.
    Session& s = bigSession();
    for (auto _ : state) ref_check(s);
}
BENCHMARK(BM_RefCheck_1300k)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Rebuild_1300k(benchmark::State& state) {
    Session& s = bigSession();
    for (auto _ : state) reindex(s, "Program");
}
BENCHMARK(BM_Rebuild_1300k)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
