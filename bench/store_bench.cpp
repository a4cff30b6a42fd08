// The store against raw SQLite on a table of one million timesheet-shaped lines.
// Run by hand: build/bench/store_bench [--benchmark_filter=...]
#include "platform/store/alias.h"
#include "platform/store/appender.h"
#include "platform/store/database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace qv;

namespace {

constexpr int Employees = 500, Weeks = 100, LinesPerWeek = 20;   // 1,000,000 lines
const QDate FirstWeek(2024, 1, 5);

// The alias readAll walks this list, while the raw SELECTs spell out the same columns by hand. A
// field added here must be added there too, or the two sides read different amounts.
TableDef timeSec() {
    TableDef t{"time_sec", {{"emp_code", 'C', 10, 0}, {"tim_wedate", 'D', 8, 0}, {"clt_code", 'C', 10, 0},
                            {"prj_code", 'C', 10, 0}, {"act_code", 'C', 10, 0}, {"sub_act", 'C', 10, 0},
                            {"tim_ccode", 'C', 1, 0}, {"tim_actref", 'N', 10, 0}, {"tim_tothrs", 'N', 8, 2},
                            {"tim_notes", 'M', 0, 0}}};
    for (const char* d : {"tim_mon", "tim_tue", "tim_wed", "tim_thu", "tim_fri", "tim_sat", "tim_sun"})
        t.fields.push_back({d, 'N', 8, 2});
    return t;
}

// The tag sorts by employee and then week ending, which is also the order the raw statements ask
// for.
TableIndex timeSecIndex() {
    TableIndex idx;
    idx.table = "time_sec";
    idx.singleKey = true;
    idx.tags = {IndexTag::of({}, {"emp_code", "tim_wedate"})};
    return idx;
}

// Padding to four digits makes text order match number order, so E0099 sorts before E0100. Reading
// on from employee 100 depends on this.
QString emp(int i) { return QStringLiteral("E%1").arg(i, 4, 10, QLatin1Char('0')); }

QString benchFolder() {
    const QString dir = QDir::temp().filePath(QStringLiteral("qv_store_bench"));
    QDir().mkpath(dir + QStringLiteral("/prog"));
    QDir().mkpath(dir + QStringLiteral("/data"));
    return dir;
}

// Makes the million-line data file once; later runs reuse it.
void ensureData(Database& db) {
    // Done ahead of the early return, so the index is registered on runs that reuse the table as
    // well.
    db.registerIndex(timeSecIndex());
    // The table's existence is tested first, so the count does not run against a missing table.
    // Only the number of rows is compared: changed values with the same total do not cause a
    // refill.
    if (db.tableExists(Role::Data, QStringLiteral("time_sec")) &&
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM data.time_sec")).toLongLong() == Employees * Weeks * LinesPerWeek)
        return;
    db.createTable(Role::Data, timeSec(), true);
    // One transaction spares a commit per row. If the fill is interrupted before the commit, the
    // rows are rolled back and the count sends the next run through the fill again.
    WriteTransaction tx(db);
    QSqlQuery q(db.connection());
    q.prepare(QStringLiteral("INSERT INTO data.time_sec (emp_code, tim_wedate, clt_code, prj_code, act_code, "
                             "tim_ccode, tim_actref, tim_mon, tim_tothrs) VALUES (?,?,?,?,?,?,?,?,?)"));
    for (int e = 0; e < Employees; ++e)
        for (int w = 0; w < Weeks; ++w)
            for (int l = 0; l < LinesPerWeek; ++l) {
                q.bindValue(0, emp(e));
                q.bindValue(1, FirstWeek.addDays(7 * w).toString(Qt::ISODate));
                q.bindValue(2, QStringLiteral("CLT%1").arg(l % 7));
                q.bindValue(3, QStringLiteral("PRJ%1").arg(l));
                q.bindValue(4, QStringLiteral("ACT%1").arg(l));
                q.bindValue(5, QStringLiteral("C"));
                q.bindValue(6, l + 1);
                q.bindValue(7, 1.5);
                q.bindValue(8, 1.5);
                q.exec();
            }
    tx.commit();
}

// What reading a line means for the raw side: every column taken into a value.
double readAll(sqlite3_stmt* st) {
    double s = 0;
    const int n = sqlite3_column_count(st);
    for (int i = 0; i < n; ++i) {
        // The type is asked for before a value is fetched, since SQLite leaves it undefined after
        // a conversion.
        switch (sqlite3_column_type(st, i)) {
        case SQLITE_INTEGER: s += double(sqlite3_column_int64(st, i)); break;
        case SQLITE_FLOAT: s += sqlite3_column_double(st, i); break;
        case SQLITE_TEXT: {
            // Building a QString makes the raw side pay for the conversion from UTF-8 too. Text
            // then adds its length to the sum, and NULL adds nothing.
            const QString t = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                                sqlite3_column_bytes(st, i));
            s += t.size();
            break;
        }
        default: break;
        }
    }
    return s;
}

// Holds two separate connections to the benchmark data, one through the store and one plain. Temp
// tables belong to a connection, so the append benchmarks on the two sides do not see each
// other's.
struct Env {
    Database db;
    sqlite3* raw = nullptr;
    Env() {
        const QString dir = benchFolder();
        db.openProgram(dir + QStringLiteral("/prog"), true);
        db.attachData(dir + QStringLiteral("/data"), true);
        ensureData(db);
        // Opened after ensureData, because without the create flag SQLite does not make a missing
        // file.
        sqlite3_open_v2((dir + QStringLiteral("/data/quorvella.db")).toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE,
                        nullptr);
    }
    ~Env() { sqlite3_close(raw); }
};

// The counterpart for the store, fetching each field by name. Its sum is not comparable with the
// raw one, which also adds _recno; both exist to make sure the values are really taken.
double readAll(const Alias& a) {
    double s = 0;
    for (const auto& f : a.def().fields) {
        const QVariant v = a.value(f.name);
        s += f.isText() ? double(v.toString().size()) : v.toDouble();
    }
    return s;
}

// Built on the first call, so the fill happens then and not at program start. The benchmarks make
// that call before their timed part.
Env& env() {
    static Env e;
    return e;
}

void BM_SeekWeek_Alias(benchmark::State& state) {
    Alias a(env().db, QStringLiteral("time_sec"));
    a.setOrder(1);
    int i = 0;
    double sum = 0;
    for (auto _ : state) {
        // 37 shares no factor with 500, nor 13 with 100, so the lookups jump about and cover 500
        // different pairs before repeating. Pass 0 reads E0000 in the first week; pass 1 reads
        // E0037 in the week ending 2024-04-05.
        const QString e = emp((i * 37) % Employees);
        const QDate w = FirstWeek.addDays(7 * ((i * 13) % Weeks));
        ++i;
        a.setScope({QStringLiteral("emp_code"), QStringLiteral("tim_wedate")}, {e, w});
        int n = 0;
        for (a.goTop(); !a.eof(); a.skip()) {
            sum += readAll(a);
            ++n;
        }
        // A lookup must find exactly the 20 lines that the fill wrote for one employee and week;
        // otherwise the timing would be for different work.
        if (n != LinesPerWeek) state.SkipWithError("wrong line count");
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_SeekWeek_Alias)->Unit(benchmark::kMicrosecond);

// Makes the same sequence of lookups as the alias version, from the same formulas. The statement
// is prepared once, outside the timing.
void BM_SeekWeek_Raw(benchmark::State& state) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(env().raw,
                       "SELECT _recno, emp_code, tim_wedate, clt_code, prj_code, act_code, sub_act, tim_ccode, "
                       "tim_actref, tim_tothrs, tim_notes, tim_mon, tim_tue, tim_wed, tim_thu, tim_fri, tim_sat, "
                       "tim_sun FROM time_sec WHERE emp_code=? AND tim_wedate=? ORDER BY emp_code, "
                       "tim_wedate, _recno",
                       -1, &st, nullptr);
    int i = 0;
    double sum = 0;
    for (auto _ : state) {
        const QByteArray e = emp((i * 37) % Employees).toUtf8();
        const QByteArray w = FirstWeek.addDays(7 * ((i * 13) % Weeks)).toString(Qt::ISODate).toUtf8();
        ++i;
        sqlite3_bind_text(st, 1, e.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, w.constData(), -1, SQLITE_TRANSIENT);
        int n = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            sum += readAll(st);
            ++n;
        }
        // Needed before the next pass, as SQLite refuses new bindings on a statement that has been
        // stepped and not reset.
        sqlite3_reset(st);
        if (n != LinesPerWeek) state.SkipWithError("wrong line count");
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_SeekWeek_Raw)->Unit(benchmark::kMicrosecond);

void BM_Skip100k_Alias(benchmark::State& state) {
    Alias a(env().db, QStringLiteral("time_sec"));
    a.setOrder(1);
    double sum = 0;
    for (auto _ : state) {
        // Gives just the first of the tag's two columns. From E0100 there are 800,000 lines left,
        // so the limit of 100,000 ends the loop first, after employees 100 to 149.
        a.seek({emp(100)});
        for (int n = 0; n < 100000 && !a.eof(); ++n) {
            sum += readAll(a);
            a.skip();
        }
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_Skip100k_Alias)->Unit(benchmark::kMillisecond);

void BM_Skip100k_Raw(benchmark::State& state) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(env().raw,
                       "SELECT _recno, emp_code, tim_wedate, clt_code, prj_code, act_code, sub_act, tim_ccode, "
                       "tim_actref, tim_tothrs, tim_notes, tim_mon, tim_tue, tim_wed, tim_thu, tim_fri, tim_sat, "
                       "tim_sun FROM time_sec WHERE emp_code >= ? ORDER BY emp_code, tim_wedate, _recno",
                       -1, &st, nullptr);
    double sum = 0;
    const QByteArray from = emp(100).toUtf8();
    for (auto _ : state) {
        sqlite3_bind_text(st, 1, from.constData(), -1, SQLITE_TRANSIENT);
        // The count is tested before the step, so no extra row is fetched. The query has no LIMIT,
        // and the reset below abandons the rest of its rows.
        for (int n = 0; n < 100000 && sqlite3_step(st) == SQLITE_ROW; ++n) sum += readAll(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_Skip100k_Raw)->Unit(benchmark::kMillisecond);

// Creating and dropping the table is kept out of the timing, while the transaction and its commit
// are inside it. The names and values are put together anew for each row, unlike in the Appender
// version.
void BM_Append100k_Alias(benchmark::State& state) {
    Database& db = env().db;
    for (auto _ : state) {
        state.PauseTiming();
        db.createTable(Role::Temp, {"appended", timeSec().fields});
        Alias a(db, QStringLiteral("appended"));
        state.ResumeTiming();
        WriteTransaction tx(db);
        for (int i = 0; i < 100000; ++i)
            a.append({{QStringLiteral("emp_code"), QStringLiteral("E0001")},
                      {QStringLiteral("tim_wedate"), FirstWeek},
                      {QStringLiteral("prj_code"), QStringLiteral("PRJ1")},
                      {QStringLiteral("tim_mon"), 7.5}});
        tx.commit();
        state.PauseTiming();
        db.dropTable(Role::Temp, QStringLiteral("appended"));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Append100k_Alias)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Append100k_Appender(benchmark::State& state) {
    Database& db = env().db;
    for (auto _ : state) {
        state.PauseTiming();
        db.createTable(Role::Temp, {"appended", timeSec().fields});
        state.ResumeTiming();
        {
            // The column names are given once and rows follow by position, so the order in row
            // must match this list. The inner block ends the Appender before its table is dropped.
            Appender a(db, QStringLiteral("appended"),
                       {QStringLiteral("emp_code"), QStringLiteral("tim_wedate"), QStringLiteral("prj_code"),
                        QStringLiteral("tim_mon")});
            WriteTransaction tx(db, Role::Temp);
            const QVariantList row{QStringLiteral("E0001"), FirstWeek, QStringLiteral("PRJ1"), 7.5};
            for (int i = 0; i < 100000; ++i) a.append(row);
            tx.commit();
        }
        state.PauseTiming();
        db.dropTable(Role::Temp, QStringLiteral("appended"));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Append100k_Appender)->Unit(benchmark::kMillisecond)->Iterations(3);

// The table here has the four written columns plus _recno, while the two store versions fill four
// of 17 fields, so the raw rows are narrower.
void BM_Append100k_Raw(benchmark::State& state) {
    sqlite3* raw = env().raw;
    for (auto _ : state) {
        state.PauseTiming();
        // Dropping first lets each iteration start with an empty table; the last one goes when the
        // connection closes.
        sqlite3_exec(raw, "DROP TABLE IF EXISTS temp.appended_raw", nullptr, nullptr, nullptr);
        sqlite3_exec(raw,
                     "CREATE TEMP TABLE appended_raw (_recno INTEGER PRIMARY KEY AUTOINCREMENT, emp_code TEXT NOT NULL "
                     "DEFAULT '', tim_wedate TEXT, prj_code TEXT NOT NULL DEFAULT '', tim_mon REAL NOT NULL DEFAULT 0)",
                     nullptr, nullptr, nullptr);
        state.ResumeTiming();
        sqlite3_stmt* st = nullptr;
        // Takes the write lock at once and keeps the 100,000 inserts in one transaction. Preparing
        // the statement is timed as well.
        sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(raw, "INSERT INTO temp.appended_raw (emp_code, tim_wedate, prj_code, tim_mon) VALUES (?,?,?,?)",
                           -1, &st, nullptr);
        for (int i = 0; i < 100000; ++i) {
            // SQLITE_STATIC lets SQLite use the literals without copying, which holds because they
            // live as long as the program.
            sqlite3_bind_text(st, 1, "E0001", -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 2, "2024-01-05", -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 3, "PRJ1", -1, SQLITE_STATIC);
            sqlite3_bind_double(st, 4, 7.5);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
    }
}
BENCHMARK(BM_Append100k_Raw)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    // Must exist before Env opens the database, as Qt's SQL drivers need an application object.
    // Env is first built while the benchmarks run, so this order holds.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
