#pragma once
// What the benchmarks share: a Ui that answers every question Yes and shows nothing,
// and reading every cell a grid shows, as painting it would.
#include "data/programfolder.h"
#include "platform/store/database.h"
#include "platform/ui/grid.h"
#include "support/silentui.h"

#include <QDir>
#include <QFileInfo>
#include <benchmark/benchmark.h>

#include <functional>

namespace qv::bench {

// The multi-process tests' workers answer the same way.
using SilentUi = test::SilentUi;

// A program folder filled once and kept for later runs while ready() finds its rows still there.
inline void keepFilledFolder(const QString& dir, const std::function<bool(Database&)>& ready,
                             const std::function<void(Database&)>& fill) {
    if (QFileInfo::exists(dir + QStringLiteral("/program.db"))) {
        Database probe;
        probe.openProgram(dir);
        probe.attachData(dir + QStringLiteral("/DATA"));
        const bool kept = ready(probe);
        probe.close();
        if (kept) return;
    }
    QDir(dir).removeRecursively();
    makeProgramFolder(dir);
    Database db;
    db.openProgram(dir);
    db.attachData(dir + QStringLiteral("/DATA"));
    fill(db);
    db.close();
}

// A read-only grid over the alias with a column per field, kept for the program's life.
inline Grid& fieldGrid(Session& s, Alias& alias, std::initializer_list<const char*> fields) {
    auto* g = new Grid(s, alias);
    for (const char* f : fields) {
        GridColumn c;
        c.field = QLatin1String(f);
        c.readOnly = true;
        g->addColumn(c);
    }
    return *g;
}

// Loads the grid's rows and reads every cell it shows; returns the rows.
inline int loadGrid(Grid& g) {
    g.refresh();
    AliasModel& m = g.gridModel();
    int cells = 0;
    for (int r = 0; r < m.rowCount(); ++r)
        for (int c = 0; c < m.columnCount(); ++c) cells += m.data(m.index(r, c), Qt::DisplayRole).isValid() ? 1 : 0;
    benchmark::DoNotOptimize(cells);
    return m.rowCount();
}

} // namespace qv::bench
