// Form helpers and the key rules of a modal screen.
#include "platform/ui/forms.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace qv;

namespace {

TEST(Forms, RowsPagesAndButtons) {
    QWidget w;
    FormRows rows(&w);
    auto* code = rows.row("Client:", new QLineEdit);
    code->setObjectName("txtCltCode");
    auto* name = new QLineEdit;
    name->setObjectName("txtCltName");
    rows.addRow("Name:", name);
    auto* label = w.findChild<QLabel*>("lblCltName");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->buddy(), name);
    EXPECT_EQ(rows.layout()->rowCount(), 2);

    QTabWidget* pgf = pageFrame("pgfConfig", {"Company", "System", "Data Paths", "Miscellaneous"});
    EXPECT_EQ(pgf->count(), 4);
    EXPECT_EQ(page(pgf, 3)->objectName(), "Page3");
    EXPECT_EQ(pgf->tabText(2), "Data Paths");
    delete pgf;

    QPushButton* pic = pictureButton("cmdTime", "Timesheets", "/no/such/picture.bmp");
    EXPECT_EQ(pic->objectName(), "cmdTime");
    EXPECT_TRUE(pic->icon().isNull());
    delete pic;
}

TEST(Forms, EnterPressesTheDefaultEscOnlyTheCancelButton) {
    Dialog dlg;
    auto* box = new QLineEdit(&dlg);
    QPushButton* ok = button("cmdOK", "OK", &dlg);
    QPushButton* cancel = button("cmdCancel", "Cancel", &dlg);
    int oks = 0, cancels = 0;
    QObject::connect(ok, &QPushButton::clicked, [&] { ++oks; });
    QObject::connect(cancel, &QPushButton::clicked, [&] { ++cancels; });
    dlg.setDefaultButton(ok);
    dlg.show();
    box->setFocus();

    // Esc never closes the screen behind its back
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(cancels, 0);
    dlg.setCancelButton(cancel);
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(dlg.isVisible());   // the button decides what closing means

    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(oks, 1);
}

TEST(Forms, GuardedSlotsAndTimers) {
    ErrorHandlers errors;
    QPushButton b;
    int runs = 0;
    onSignal(&b, &QPushButton::clicked, errors, [&](bool) {
        ++runs;
        throw AbandonOperation();
    });
    EXPECT_NO_THROW(b.click());
    EXPECT_EQ(runs, 1);

    QObject owner;
    int ticks = 0;
    QTimer* t = timer(&owner, 5, errors, [&] {
        if (++ticks == 2) throw AbandonOperation();
    });
    EXPECT_TRUE(t->isActive());
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 3; }, 2000));   // goes on ticking
}

} // namespace
