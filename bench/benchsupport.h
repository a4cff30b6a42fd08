#pragma once
// What the benchmarks share: a Ui that answers every question Yes and shows nothing,
// and reading every cell a grid shows, as painting it would.
#include "platform/ui/grid.h"
#include "support/silentui.h"

#include <benchmark/benchmark.h>

namespace qv::bench {

// The multi-process tests' workers answer the same way.
using SilentUi = test::SilentUi;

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
