#pragma once
// What the benchmarks share: a Ui that answers every question Yes and shows nothing,
// and reading every cell a grid shows, as painting it would.
#include "platform/ui/grid.h"
#include "platform/ui/ui.h"

#include <benchmark/benchmark.h>

namespace qv::bench {

class SilentUi : public Ui {
public:
    Button messageBox(const QString&, Buttons b, Icon, Button, const QString&) override {
        return b == Buttons::YesNo || b == Buttons::YesNoCancel ? Button::Yes : Button::Ok;
    }
    void waitWindow(const QString&) override {}
    void clearWait() override {}
    QString getDir(const QString&, const QString&) override { return {}; }
    QString getFile(const QString&, const QString&, const QString&) override { return {}; }
    QString putFile(const QString&, const QString&, const QString&) override { return {}; }
    bool printDialog(QPrinter&) override { return false; }
    int execDialog(QDialog&) override { return 0; }
};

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
