#pragma once
// The screen tests of the two daily forms: a form of the kind opened as a user opens it,
// its grid cells by column caption, and its buttons and boxes by name.
#include "platform/ui/grid.h"
#include "sheetfixture.h"

#include <QPushButton>
#include <QTest>
#include <memory>

namespace qv::test {

template <typename Form>
class DailyFormFixture : public SheetFixture {
protected:
    void TearDown() override {
        form.reset();
        SheetFixture::TearDown();
    }
    void open() {
        form = std::make_unique<Form>(*s);
        ASSERT_TRUE(form->start());
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    Grid& grid() { return *form->grid(); }
    QModelIndex cell(int row, const char* col) { return grid().gridModel().index(row, form->column(QLatin1String(col))); }
    template <typename W = QPushButton>
    W* child(const char* name) { return form->template findChild<W*>(QLatin1String(name)); }
    std::unique_ptr<Form> form;
};

} // namespace qv::test
