// Every screen the menu opens today asks for a help topic that has its page in a
// new program folder: each enabled bar is chosen, and every Help button of the
// screens it shows (on each of their pages) is pressed.
#include "admin/admscreens.h"
#include "data/opendata.h"
#include "data/programfolderfixture.h"
#include "exchange/material.h"
#include "platform/desktop/helpviewer.h"
#include "platform/session.h"
#include "screens/adm_form.h"
#include "platform/ui/mainwindow.h"
#include "platform/ui/ui.h"
#include "shell/mainmenu.h"
#include "shell/screenopeners.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>
#include <iostream>

using namespace qv;

namespace {

// Answers every question with its way out, and presses Help on every dialog shown.
class HelpPressingUi : public Ui {
public:
    std::function<void(QWidget&)> onScreen;
    Button messageBox(const QString&, Buttons b, Icon, Button, const QString&) override {
        switch (b) {
        case Buttons::YesNo: return Button::No;
        case Buttons::Ok: return Button::Ok;
        default: return Button::Cancel;
        }
    }
    void waitWindow(const QString&) override {}
    void clearWait() override {}
    QString getDir(const QString&, const QString&) override { return {}; }
    QString getFile(const QString&, const QString&, const QString&) override { return {}; }
    QString putFile(const QString&, const QString&, const QString&) override { return {}; }
    bool printDialog(QPrinter&) override { return false; }
    int execDialog(QDialog& d) override {
        d.show();
        if (onScreen) onScreen(d);
        d.hide();
        return QDialog::Rejected;
    }
};

HelpViewer* shownViewer() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* v = qobject_cast<HelpViewer*>(w); v && v->isVisible()) return v;
    return nullptr;
}

TEST(HelpOfEveryScreen, EveryTopicAScreenAsksForHasItsPage) {
    test::ProgramFolderFixture folder;
    makeVandryDemo(folder.path());   // so that File > Materials opens its form
    HelpPressingUi ui;
    auto s = folder.session(ui);
    s->shellOpen = [](const QString&) { return true; };
    opendata(*s);
    s->main_user = QStringLiteral("ADMIN");
    s->Administrator = true;
    s->AllowPost = s->AllowViewAll = s->allowuserprt = s->allowclientadmin = s->allowinvoicing = true;
    MainWindow win(s->errors());
    win.resize(1280, 800);
    win.show();
    ScreenOpeners openers;
    registerScreenOpeners(openers);
    MainMenu menu(*s, win.menus(), openers, &win, [] {});
    menu.build();

    // the usage log's Help button has no action of its own
    const QStringList silentHelp = {QStringLiteral("View System Usage")};
    QStringList asked;   // "screen (page): shown file"
    QStringList f1Asked; // "screen: file F1 opens"
    int screens = 0;
    const HelpFolder help = HelpFolder::ofProgram(s->programFolder);
    ui.onScreen = [&](QWidget& screen) {
        ++screens;
        // F1 with nothing focused in the screen: its own topic; for a screen without a
        // Help button F1 is the only way to its page
        const QString f1 = QFileInfo(help.pageFor(helpTopicOf(&screen))).fileName();
        f1Asked << screen.windowTitle() + QStringLiteral(": ") + f1;
        bool hasHelpButton = false;
        for (QPushButton* b : screen.findChildren<QPushButton*>(QStringLiteral("cmdHelp")))
            hasHelpButton = hasHelpButton || b->window() == screen.window();
        if (!hasHelpButton && !silentHelp.contains(screen.windowTitle())) {
            EXPECT_NE(f1, QStringLiteral("index.html"))
                << screen.windowTitle().toStdString() << " (" << screen.objectName().toStdString() << ", " << screen.metaObject()->className() << "): F1 asks for a topic without a page";
        }
        auto* pages = screen.findChild<QTabWidget*>();
        const int n = pages ? pages->count() : 1;
        for (int p = 0; p < n; ++p) {
            if (pages) pages->setCurrentIndex(p);
            for (QPushButton* help : screen.findChildren<QPushButton*>(QStringLiteral("cmdHelp"))) {
                if (!help->isVisible() || !help->isEnabled() || help->window() != screen.window() ||
                    silentHelp.contains(screen.windowTitle()))
                    continue;
                help->click();
                HelpViewer* v = shownViewer();
                const QString where = screen.windowTitle() + (pages ? QStringLiteral(" page %1").arg(p + 1) : QString());
                EXPECT_NE(v, nullptr) << where.toStdString();
                if (!v) continue;
                asked << where + QStringLiteral(": ") + v->currentFile();
                EXPECT_NE(v->currentFile(), QStringLiteral("index.html"))
                    << where.toStdString() << " asks for a topic without a page";
                EXPECT_TRUE(screen.isVisible()) << where.toStdString() << ": Help hid its screen";
                v->close();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
        }
    };
    const QStringList pops = {popup::File, popup::Queries, popup::Configuration, popup::Administration,
                              popup::Budgets, popup::Invoicing, popup::Utilities};
    for (const QString& pop : pops)
        for (int b = 1; b <= win.menus().barCount(pop); ++b) {
            if (win.menus().isSeparator(pop, b) || !win.menus().isEnabled(pop, b)) continue;
            const QString prompt = win.menus().action(pop, b)->text();
            if (prompt.contains(QLatin1String("Exit")) || prompt.contains(QLatin1String("xit"))) continue;
            win.menus().choose(pop, b);
            QCoreApplication::processEvents();
            // modeless screens: their Help, then closed
            for (QMdiSubWindow* sub : win.workspace()->subWindowList()) {
                if (sub->widget()) ui.onScreen(*sub->widget());
                sub->close();
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    // the screens the client screen's drill-downs open
    for (const char* name : {"projscrn", "act_list"}) {
        auto screen = createAdminScreen(*s, QLatin1String(name), &win);
        screen->setCaption(QStringLiteral("Drilled down"));
        screen->show();
        ui.onScreen(*screen);
    }
    for (const char* file : {"client-details.html", "global-activities.html", "assigning-projects-to-clients.html",
                             "assigning-activities-to-projects.html", "employee-details.html", "entering-timesheets.html"})
        EXPECT_TRUE(asked.join(QLatin1Char('\n')).contains(QLatin1String(file))) << file;
    // F1 on a screen whose Help button names another topic than its caption
    for (const char* f1 : {"Budgets - Charging Information: entering-budget-data.html", "Edit Invoice: edit-invoice.html",
                           "Materials: materials.html", "Lock / Release Invoices: lock-release-invoices.html"})
        EXPECT_TRUE(f1Asked.contains(QLatin1String(f1))) << f1;
    if (qEnvironmentVariableIsSet("QV_SHOW_TOPICS"))
        std::cerr << asked.join(QLatin1Char('\n')).toStdString() << "\n--- F1\n"
                  << f1Asked.join(QLatin1Char('\n')).toStdString() << "\n";
    EXPECT_GT(screens, 5);
    EXPECT_GT(asked.size(), 5) << asked.join(QLatin1Char('\n')).toStdString();
}

} // namespace
