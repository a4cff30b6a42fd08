// Form helpers and the key rules of a modal screen.
#include "platform/ui/forms.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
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

TEST(Forms, ClosingFromTheWindowManagerIsTheCancelButton) {
    Dialog dlg;
    QPushButton* cancel = button("cmdCancel", "Cancel", &dlg);
    int cancels = 0;
    bool restoreFirst = false;
    QObject::connect(cancel, &QPushButton::clicked, &dlg, [&] {
        ++cancels;
        restoreFirst = dlg.isVisible();   // the cancel work runs before the screen goes
        dlg.reject();
    });
    dlg.show();
    // without a cancel button the close box closes as a dialog's does
    dlg.setCancelButton(cancel);
    EXPECT_FALSE(dlg.close());   // the button closed it, not the close event itself
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(restoreFirst);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);

    // a disabled cancel button (a row being edited) keeps the screen
    dlg.show();
    cancel->setEnabled(false);
    EXPECT_FALSE(dlg.close());
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(cancels, 1);
}

TEST(Forms, WindowsOpenWholeOnTheScreenBesideTheirBoxOrOverTheirParent) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // clamping moves a window back inside, its top-left corner first
    const QRect big(0, 0, 4000, 3000);
    EXPECT_EQ(clampedInto(QRect(-50, -75, 300, 200), area).topLeft(), area.topLeft());
    EXPECT_EQ(clampedInto(QRect(area.right() - 10, area.bottom() - 10, 300, 200), area).bottomRight(),
              area.bottomRight());
    EXPECT_EQ(clampedInto(big, area).topLeft(), area.topLeft());

    QWidget parent;
    parent.setGeometry(area.left() + 100, area.top() + 100, 600, 400);
    auto* box = new QLineEdit(&parent);
    box->setGeometry(20, 30, 100, 24);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));

    Dialog centred(&parent);
    centred.resize(200, 100);
    placeWindow(&centred);
    EXPECT_LE(std::abs(centred.geometry().center().x() - parent.frameGeometry().center().x()), 2);

    Dialog lookup(&parent);
    lookup.resize(200, 100);
    setAnchor(&lookup, box);
    placeWindow(&lookup);
    const QPoint boxAt = box->mapToGlobal(QPoint(0, 0));
    EXPECT_GT(lookup.x(), boxAt.x() + box->width());   // to the right of the box, at its top
    EXPECT_LT(lookup.x(), boxAt.x() + box->width() + 10);
    EXPECT_EQ(lookup.y(), boxAt.y());

    // a box at the screen's right edge: the look-up opens below it, whole on the screen
    parent.move(area.right() - 150, area.top() + 100);
    QCoreApplication::processEvents();
    box->move(parent.width() - 110, 30);
    placeWindow(&lookup);
    EXPECT_TRUE(area.contains(QRect(lookup.pos(), lookup.size())));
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
