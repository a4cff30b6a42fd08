// Converting an older TIME_SEC file of 1.3 million lines against the converters' reader
// reading the file plus a bulk insert of its rows in raw SQLite.
// Run by hand: build/bench/v60conv_bench
#include "data/dictionary.h"
#include "data/programfolder.h"
#include "data/v60conv.h"
#include "platform/convert/tablefile.h"
#include "platform/store/database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace qv;
using namespace qv::convert;

namespace {

constexpr int Lines = 1300000;

QString folder() { return QDir::temp().filePath(QStringLiteral("qv_v60conv_bench")); }
QString dbfPath() { return folder() + QStringLiteral("/DATA/TIME_SEC.DBF"); }
// Kept outside DATA as the master copy. The conversion works on a fresh copy under DATA, while the
// raw benchmark reads this one directly.
QString keptPath() { return folder() + QStringLiteral("/TIME_SEC.DBF.kept"); }

// The order of these 13 fields is shared with the values written in ensure and with the columns
// and placeholders of the raw table, so a change here must be made in all of them.
QList<FieldDef> oldFields() {
    return {{"emp_code", 'C', 10, 0}, {"tim_wedate", 'D', 8, 0}, {"clt_code", 'C', 5, 0}, {"prj_code", 'C', 6, 0},
            {"act_code", 'C', 4, 0},  {"tim_actref", 'N', 6, 0}, {"tim_mon", 'N', 6, 2}, {"tim_tue", 'N', 6, 2},
            {"tim_wed", 'N', 6, 2},   {"tim_thu", 'N', 6, 2},    {"tim_fri", 'N', 6, 2}, {"tim_tothrs", 'N', 7, 2},
            {"tim_complt", 'C', 1, 0}};
}

// The program folder and the older file, made once.
void ensure() {
    // The kept file's existence is the sole test. After a change to Lines or to the fields, the
    // old file stays in use until it is deleted; when it is absent the whole folder is rebuilt.
    if (QFile::exists(keptPath())) return;
    QDir(folder()).removeRecursively();
    QDir().mkpath(folder());
    makeProgramFolder(folder());
    auto w = createWriter(Format::DbfOlder, keptPath(), oldFields());
    // The staff number changes fastest, then the week: rows 0 to 499 are dated 2020-01-03, row 500
    // starts 2020-01-10. After 500 * 260 = 130,000 rows the pairs repeat, so 1,300,000 rows give
    // ten lines for each employee and week.
    for (int i = 0; i < Lines; ++i)
        w->write({QStringLiteral("E%1").arg(i % 500, 4, 10, QLatin1Char('0')), QDate(2020, 1, 3).addDays(7 * (i / 500 % 260)),
                  QStringLiteral("C%1").arg(i % 97), QStringLiteral("P%1").arg(i % 300), QStringLiteral("A%1").arg(i % 40),
                  qint64(i % 5000 + 1), 7.5, 7.5, 7.5, 7.5, 7.5, 37.5, QStringLiteral("C")});
    w->commit();
}

void Convert(benchmark::State& state) {
    ensure();
    Database db;
    db.openProgram(folder());
    db.attachData(folder() + QStringLiteral("/DATA"));
    const Dictionary dict = Dictionary::fromTable(db);
    for (auto _ : state) {
        // Putting the input back is left out of the time. The old copy has to go first, since
        // QFile::copy does not overwrite an existing file.
        state.PauseTiming();
        QFile::remove(dbfPath());
        QFile::copy(keptPath(), dbfPath());
        state.ResumeTiming();
        rebuildTable(db, dict, Role::Data, folder() + QStringLiteral("/DATA"), QStringLiteral("TIME_SEC"));
    }
}
BENCHMARK(Convert)->Unit(benchmark::kMillisecond)->Iterations(1);

void ReaderPlusRawInsert(benchmark::State& state) {
    ensure();
    const QByteArray target = (folder() + QStringLiteral("/raw.db")).toLocal8Bit();
    for (auto _ : state) {
        state.PauseTiming();
        // Removing the file of an earlier run lets CREATE TABLE succeed on an empty database; this
        // is not timed either.
        QFile::remove(QString::fromLocal8Bit(target));
        sqlite3* h = nullptr;
        sqlite3_open(target.constData(), &h);
        sqlite3_exec(h, "CREATE TABLE t (emp_code TEXT, tim_wedate TEXT, clt_code TEXT, prj_code TEXT, act_code TEXT, "
                        "tim_actref INTEGER, tim_mon REAL, tim_tue REAL, tim_wed REAL, tim_thu REAL, tim_fri REAL, "
                        "tim_tothrs REAL, tim_complt TEXT)", nullptr, nullptr, nullptr);
        state.ResumeTiming();
        // One transaction around all the rows avoids a commit per insert. The COMMIT is inside the
        // timed part, so writing the data out is counted.
        sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h, "INSERT INTO t VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)", -1, &st, nullptr);
        auto r = openReader(Format::DbfOlder, keptPath());
        Row row;
        while (r->next(row)) {
            for (int i = 0; i < row.size(); ++i) {
                const QVariant& v = row.at(i);
                // Numbers are bound in their own type, dates as ISO text and the rest as text. An
                // invalid value reaches the last branch and is stored as empty text, not as NULL.
                // SQLite counts parameters from 1, hence i + 1.
                if (v.typeId() == QMetaType::Double) sqlite3_bind_double(st, i + 1, v.toDouble());
                else if (v.typeId() == QMetaType::LongLong) sqlite3_bind_int64(st, i + 1, v.toLongLong());
                else {
                    const QByteArray t = v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate).toUtf8() : v.toString().toUtf8();
                    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because t is
                    // gone before the step runs.
                    sqlite3_bind_text(st, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
                }
            }
            sqlite3_step(st);
            // The statement must be reset before new values can be bound. The old bindings survive
            // a reset, but the next row overwrites them.
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        // The statement is finalized before this, as sqlite3_close refuses to close a connection
        // that still has one open.
        sqlite3_close(h);
    }
}
BENCHMARK(ReaderPlusRawInsert)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    initDataResources();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
