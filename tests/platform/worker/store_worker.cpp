// A separate session for the multi-process store tests.
//   store_worker count <program> <data> <times>   add 1 to the shared counter <times> times under its lock
//   store_worker hang <program> <data>            take a lock, start a write, report, then wait to be killed
//   store_worker hold <program> <data>            take a lock, report, then sleep without an event loop
//   store_worker longwrite <program> <data> <ms>  hold a data write transaction open for <ms>, then commit
#include "platform/store/alias.h"
#include "platform/store/database.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdio>

using namespace qv;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) return 2;
    try {
        Database db;
        db.openProgram(args.at(2));
        db.attachData(args.at(3));
        if (args.at(1) == QLatin1String("count")) {
            const int times = args.value(4).toInt();
            Alias counter(db, "counter");
            for (int i = 0; i < times; ++i) {
                while (!db.tryLock(QStringLiteral("counter:1"), 1000)) {
                }
                counter.go(1);
                counter.replace(QStringLiteral("n"), counter.value(QStringLiteral("n")).toLongLong() + 1);
                counter.append({{QStringLiteral("n"), -1}});
                db.unlock(QStringLiteral("counter:1"));
            }
            return 0;
        }
        if (args.at(1) == QLatin1String("hold")) {
            if (!db.tryLock(QStringLiteral("counter:1"), 1000)) return 3;
            std::printf("ready\n");
            std::fflush(stdout);
            for (;;) QThread::sleep(60);
        }
        if (args.at(1) == QLatin1String("longwrite")) {
            WriteTransaction tx(db);
            Alias counter(db, "counter");
            counter.append({{QStringLiteral("n"), -3}});
            std::printf("ready\n");
            std::fflush(stdout);
            QThread::msleep(args.value(4).toULong());
            tx.commit();
            return 0;
        }
        if (args.at(1) == QLatin1String("hang")) {
            if (!db.tryLock(QStringLiteral("counter:1"), 1000)) return 3;
            WriteTransaction tx(db);
            Alias counter(db, "counter");
            for (int i = 0; i < 2000; ++i) counter.append({{QStringLiteral("n"), -2}});
            std::printf("ready\n");
            std::fflush(stdout);
            for (;;) QThread::sleep(1);
        }
    } catch (const StoreError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 2;
}
