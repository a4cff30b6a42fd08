// A separate program on the test's program folder that exports every sheet of March
// 2025 with deletion as comma-delimited text, reports "ready" once the files are
// written and before anything is deleted, then waits to be killed.
//   export_worker <program folder> <output folder>
#include "data/opendata.h"
#include "exchange/copydata.h"
#include "platform/session.h"
#include "support/silentui.h"

#include <QApplication>
#include <QThread>
#include <cstdio>

using namespace qv;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) return 2;
    test::SilentUi ui;
    Session s(ui);
    s.programFolder = args.at(1);
    try {
        opendata(s);
        exchange::ExportRun run(s);
        for (const char* t : {"time_pri", "time_sec", "expn_pri", "expn_sec"})
            run.copydata(args.at(2), QLatin1String(t), convert::Format::Delimited,
                         {QDate(2025, 3, 1), QDate(2025, 3, 31), 1, 1});
        run.beforeRemoval = [] {
            std::printf("ready\n");
            std::fflush(stdout);
            for (;;) QThread::sleep(1);
        };
        run.finish();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 3;
    }
    return 0;
}
