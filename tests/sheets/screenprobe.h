#pragma once
// Reaching into a sheet screen under test: its controls by name, its grid's cells by
// column object, and typing into a box and leaving it as a user does.
#include "platform/ui/grid.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <gtest/gtest.h>

namespace qv::test {

template <typename Form>
struct ScreenProbe {
    std::unique_ptr<Form> form;

    template <typename W>
    W* child(const char* name) {
        W* w = form->template findChild<W*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString text(const char* box) { return child<QLineEdit>(box)->text(); }
    bool enabled(const char* name) { return child<QWidget>(name)->isEnabled(); }
    QVariant cell(int row, const QString& col, int role = Qt::DisplayRole) {
        AliasModel& m = form->grid()->gridModel();
        return m.data(m.index(row, form->column(col)), role);
    }
    // Types into a box and leaves it as a user would, by moving the focus on to Help.
    void typeAndLeave(const char* box, const QString& value) {
        QLineEdit* edit = child<QLineEdit>(box);
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        edit->setFocus();
        edit->selectAll();
        edit->del();
        QTest::keyClicks(edit, value);
        child<QPushButton>("cmdHelp")->setFocus();
        QCoreApplication::processEvents();
    }
};

} // namespace qv::test
