// Table files of 100,000 time_sec rows written and read back in each format, against
// raw SQLite stepping the same SELECT and writing CSV with stdio.
// Run by hand: build/bench/convert_bench [--benchmark_filter=...]
#include "data/dictionary.h"
#include "platform/convert/storefile.h"
#include "platform/store/database.h"

#include <QCoreApplication>
#include <QDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <sqlite3.h>

using namespace qv;
using namespace qv::convert;

namespace {

// Read also checks its row count against this number, so the table and the check change together.
constexpr int Rows = 100000;

// Creates the folders on each call, which does nothing when they exist. The database lies in prog
// and the written files beside it.
QString folder() {
    const QString dir = QDir::temp().filePath(QStringLiteral("qv_convert_bench"));
    QDir().mkpath(dir + QStringLiteral("/prog"));
    return dir;
}

// Filled on the first call and never deleted, so no destructor runs after main has destroyed the
// QCoreApplication.
Database& db() {
    static Database* d = [] {
        auto* x = new Database;
        x->openProgram(folder() + QStringLiteral("/prog"), true);
        initDataResources();
        TableDef t = Dictionary::fromResource().tableDef(QStringLiteral("TIME_SEC"));
        // A temp table belongs to its connection: the rows are made anew in each run of the
        // program, and every benchmark has to reach them through db().
        x->createTable(Role::Temp, t, true);
        // One transaction covers all the inserts, so that each row is not a commit of its own.
        WriteTransaction tx(*x);
        QSqlQuery q(x->connection());
        q.prepare(QStringLiteral("INSERT INTO temp.time_sec (emp_code, tim_wedate, clt_code, prj_code, act_code, "
                                 "tim_mon, tim_tue, tim_tothrs, tim_chg, tim_notes, weekday) VALUES (?,?,?,?,?,?,?,?,?,?,?)"));
        for (int i = 0; i < Rows; ++i) {
            q.bindValue(0, QStringLiteral("E%1").arg(i % 500, 4, 10, QLatin1Char('0')));
            // 500 rows in a row share a week, and the 100 weeks are gone through twice. Row 1200
            // is employee E0200 in week 2, ending 2024-01-19.
            q.bindValue(1, QDate(2024, 1, 5).addDays(7 * (i / 500 % 100)).toString(Qt::ISODate));
            q.bindValue(2, QStringLiteral("C%1").arg(i % 97));
            q.bindValue(3, QStringLiteral("P%1").arg(i % 300));
            q.bindValue(4, QStringLiteral("A%1").arg(i % 40));
            q.bindValue(5, 7.5);
            // Quarter hours are exact in binary and in two decimals. Row 7 has 1.75 here and 7.5 +
            // 1.75 = 9.25 as its total.
            q.bindValue(6, 0.25 * (i % 30));
            q.bindValue(7, 7.5 + 0.25 * (i % 30));
            q.bindValue(8, 85.0);
            // Every tenth row has a comma and quotes in its note, which a delimited file must keep
            // apart from its own separators.
            q.bindValue(9, i % 10 == 0 ? QStringLiteral("a note, \"quoted\"") : QString(QLatin1String("")));
            q.bindValue(10, QStringLiteral("Friday"));
            q.exec();
        }
        tx.commit();
        return x;
    }();
    return *d;
}

// The Format value is the index into the names, so they must stay in the order of the enum, and a
// new format needs a name here. Format 4 writes d.txt.
QString path(Format f) {
    static const char* names[] = {"cur.dbf", "old.dbf", "x.xls", "x.wrk", "d.txt", "f.txt"};
    return folder() + QLatin1Char('/') + QLatin1String(names[int(f)]);
}

// Columns come in the order of the table definition and rows in record order. The sheet benchmarks
// append a LIMIT, so ORDER BY has to stay the last clause.
QString selectAll() {
    QStringList cols;
    for (const FieldDef& f : db().tableDef(QStringLiteral("time_sec")).fields) cols << f.name;
    return QStringLiteral("SELECT %1 FROM temp.time_sec ORDER BY _recno").arg(cols.join(QLatin1Char(',')));
}

void RawSqliteCsv(benchmark::State& state) {
    sqlite3* h = db().handle();
    const QByteArray sql = selectAll().toUtf8();
    const QByteArray out = (folder() + QStringLiteral("/raw.csv")).toLocal8Bit();
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        // Preparing, opening and closing are inside the loop, so each iteration costs a whole
        // export, as a writeTable call does.
        sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr);
        // Binary mode keeps the line ends written below as they are on platforms that translate
        // newlines.
        FILE* f = std::fopen(out.constData(), "wb");
        const int n = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int i = 0; i < n; ++i) {
                if (i) std::fputc(',', f);
                switch (sqlite3_column_type(st, i)) {
                case SQLITE_INTEGER: std::fprintf(f, "%lld", sqlite3_column_int64(st, i)); break;
                case SQLITE_FLOAT: std::fprintf(f, "%.2f", sqlite3_column_double(st, i)); break;
                default: std::fprintf(f, "\"%s\"", reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
                }
            }
            std::fputs("\r\n", f);
        }
        // Closing flushes what stdio still buffers, so that last write is timed too.
        std::fclose(f);
        sqlite3_finalize(st);
    }
    // Turns the time into rows per second, which can be compared across the formats.
    state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(RawSqliteCsv)->Unit(benchmark::kMillisecond);

void Write(benchmark::State& state) {
    const auto f = Format(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(writeTable(db(), QStringLiteral("time_sec"), f, path(f)));
    state.SetItemsProcessed(state.iterations() * Rows);
}

void Read(benchmark::State& state) {
    const auto f = Format(state.range(0));
    // The file is written before the loop, so only reading is timed and the benchmark can be run
    // alone through the filter.
    writeTable(db(), QStringLiteral("time_sec"), f, path(f));
    ReadOptions o;
    o.fields = carriedFields(f, db().tableDef(QStringLiteral("time_sec")).fields);
    for (auto _ : state) {
        auto r = openReader(f, path(f), o);
        Row row;
        qint64 n = 0;
        while (r->next(row)) ++n;
        // A reader that loses or invents rows is reported as an error and not as a fast time.
        if (n != Rows) state.SkipWithError("row count");
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}

void Append(benchmark::State& state) {
    const auto f = Format(state.range(0));
    writeTable(db(), QStringLiteral("time_sec"), f, path(f));
    TableDef t = db().tableDef(QStringLiteral("time_sec"));
    // The definition is copied and renamed, so the rows read back go to a table of their own and
    // the source keeps its 100,000.
    t.name = QStringLiteral("t_back");
    for (auto _ : state) {
        // Setting up the target table is left out of the time, which covers appendFile alone.
        state.PauseTiming();
        db().createTable(Role::Temp, t, true);
        state.ResumeTiming();
        benchmark::DoNotOptimize(appendFile(db(), QStringLiteral("t_back"), f, path(f)));
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}

// The largest table each spreadsheet holds, against the raw baseline on the same rows.
void SheetRaw(benchmark::State& state) {
    sqlite3* h = db().handle();
    const QByteArray sql = (selectAll() + QStringLiteral(" LIMIT %1").arg(state.range(0))).toUtf8();
    const QByteArray out = (folder() + QStringLiteral("/raw.csv")).toLocal8Bit();
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr);
        FILE* f = std::fopen(out.constData(), "wb");
        const int n = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int i = 0; i < n; ++i) {
                if (i) std::fputc(',', f);
                // Each value is taken as text whatever its type, without the quotes and number
                // formats of RawSqliteCsv.
                std::fputs(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), f);
            }
            std::fputs("\r\n", f);
        }
        std::fclose(f);
        sqlite3_finalize(st);
    }
}

void SheetWrite(benchmark::State& state) {
    // The row count also picks the format: 16383 means Excel, any other number Lotus. A new size
    // for Excel must be changed here, in SheetRead and in the registrations.
    const auto f = state.range(0) == 16383 ? Format::Excel : Format::Lotus;
    const QList<FieldDef> fields = db().tableDef(QStringLiteral("time_sec")).fields;
    // With the rows in record order, the limit gives all three sheet benchmarks the same first
    // rows.
    const QString sql = selectAll() + QStringLiteral(" LIMIT %1").arg(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(writeQuery(db(), fields, sql, {}, f, path(f)));
}

void SheetRead(benchmark::State& state) {
    const auto f = state.range(0) == 16383 ? Format::Excel : Format::Lotus;
    const QList<FieldDef> fields = db().tableDef(QStringLiteral("time_sec")).fields;
    writeQuery(db(), fields, selectAll() + QStringLiteral(" LIMIT %1").arg(state.range(0)), {}, f, path(f));
    ReadOptions o;
    o.fields = fields;
    for (auto _ : state) {
        auto r = openReader(f, path(f), o);
        Row row;
        qint64 n = 0;
        while (r->next(row)) ++n;
        // The count expected is the limit passed in, since the file holds only that many of the
        // rows.
        if (n != state.range(0)) state.SkipWithError("row count");
    }
}
BENCHMARK(SheetRaw)->Arg(16383)->Arg(8191)->Unit(benchmark::kMillisecond);
BENCHMARK(SheetWrite)->Arg(16383)->Arg(8191)->Unit(benchmark::kMillisecond);
BENCHMARK(SheetRead)->Arg(16383)->Arg(8191)->Unit(benchmark::kMillisecond);

// 0 current layout, 1 older layout, 4 comma-delimited, 5 fixed-length
BENCHMARK(Write)->Arg(0)->Arg(1)->Arg(4)->Arg(5)->Unit(benchmark::kMillisecond);
// The arguments are Format values. The two spreadsheet formats, 2 and 3, are missing because they
// cannot hold 100,000 rows; the sheet benchmarks cover them.
BENCHMARK(Read)->Arg(0)->Arg(1)->Arg(4)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(Append)->Arg(0)->Arg(1)->Arg(4)->Arg(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The database is opened by the first benchmark that asks for it, so the application object
    // already exists by then.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
