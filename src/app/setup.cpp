// The installer and its maintenance runs:
//   quorvella-setup DIR [--admin-password]   makes a program folder in DIR with its data
//       folder DATA; with --admin-password the initial administrator password is read
//       from the standard input and kept as a setting, hashed.
//   quorvella-setup DIR --archive FOLDER TIMECOND EXPCOND
//   quorvella-setup DIR --restore
//   quorvella-setup DIR --archive-invoices FOLDER
//       run the archive, the restore or the archive of invoices on DIR's database for
//       an administrator, whose user ID and password are asked for at the terminal.
#include "data/archive.h"
#include "data/opendata.h"
#include "data/password.h"
#include "data/programend.h"
#include "data/programfolder.h"
#include "exchange/material.h"
#include "platform/errors.h"
#include "platform/session.h"
#include "platform/store/storeerror.h"
#include "platform/ui/ui.h"
#include "shell/checkusers.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace {

// The system's messages printed; a question is answered with its safe choice (No,
// Cancel), since nobody is there to answer it.
class ConsoleUi : public qv::Ui {
public:
    qv::Button messageBox(const QString& text, qv::Buttons buttons, qv::Icon, qv::Button, const QString& title) override {
        QTextStream out(stdout);
        if (!title.isEmpty()) out << title << ": ";
        out << text << "\n";
        switch (buttons) {
        case qv::Buttons::Ok: return qv::Button::Ok;
        case qv::Buttons::YesNo: return qv::Button::No;
        default: return qv::Button::Cancel;
        }
    }
    void waitWindow(const QString& text) override { QTextStream(stdout) << text << "\n"; }
    void clearWait() override {}
    QString getDir(const QString&, const QString&) override { return {}; }
    QString getFile(const QString&, const QString&, const QString&) override { return {}; }
    QString putFile(const QString&, const QString&, const QString&) override { return {}; }
    bool printDialog(QPrinter&) override { return false; }
    int execDialog(QDialog&) override { return 0; }
};

QString prompt(const char* text, bool echo) {
    QTextStream err(stderr);
    err << text;
    err.flush();
    termios saved{};
    const bool terminal = !echo && isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    static QTextStream in(stdin);   // one stream: a second would lose what the first read ahead
    const QString line = in.readLine();
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        err << "\n";
    }
    return line;
}

int usage() {
    QTextStream(stderr) << "usage: quorvella-setup DIR [--admin-password]\n"
                           "       quorvella-setup DIR --archive FOLDER TIMECOND EXPCOND\n"
                           "       quorvella-setup DIR --restore\n"
                           "       quorvella-setup DIR --archive-invoices FOLDER\n";
    return 2;
}

// Opens DIR's database for an administrator and runs the work; 0 when it completed.
int maintenance(const QString& dir, const std::function<bool(qv::Session&)>& work) {
    ConsoleUi ui;
    qv::Session s(ui);
    s.programFolder = dir;
    QTextStream err(stderr);
    // an error reported, and the run given up
    s.errors().setSessionHandler([&err](const qv::ErrorInfo& e) {
        err << "quorvella-setup: error " << e.number << ": " << e.message << "\n";
        err.flush();
        return qv::Resolution::Abandon;
    });
    try {
        qv::opendata(s);
        const QString user = prompt("User ID: ", true);
        const QString password = prompt("Password: ", false);
        if (!qv::checkusers(s, user, password).found() || !s.Administrator) {
            err << "quorvella-setup: only an administrator may run this\n";
            return 1;
        }
        return work(s) ? 0 : 1;
    } catch (const qv::ProgramEnded&) {
        return 1;
    } catch (const qv::AbandonOperation&) {
        return 1;
    } catch (const qv::StoreError& e) {
        err << "quorvella-setup: " << e.text() << "\n";
        return 1;
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    QTextStream err(stderr);
    if (args.size() >= 2 && args.at(1).startsWith(QLatin1String("--")) && args.at(1) != QLatin1String("--admin-password")) {
        const QString dir = QDir(args.at(0)).absolutePath();
        const QString command = args.at(1);
        if (command == QLatin1String("--archive") && args.size() == 5)
            return maintenance(dir, [&](qv::Session& s) {
                return qv::archive(s, QDir(args.at(2)).absolutePath(), args.at(3), args.at(4));
            });
        if (command == QLatin1String("--restore") && args.size() == 2)
            return maintenance(dir, [](qv::Session& s) { return qv::restore(s); });
        if (command == QLatin1String("--archive-invoices") && args.size() == 3)
            return maintenance(dir, [&](qv::Session& s) {
                qv::Archive_Invoice(s, QDir(args.at(2)).absolutePath());
                return true;
            });
        return usage();
    }
    const bool askPassword = args.removeAll(QStringLiteral("--admin-password")) > 0;
    if (args.size() != 1 || args.first().startsWith(QLatin1Char('-'))) return usage();
    const QString dir = QDir(args.first()).absolutePath();
    try {
        qv::makeProgramFolder(dir);
        qv::makeVandryDemo(dir);   // so that File > Materials can be tried
        if (askPassword) {
            QTextStream in(stdin);
            qv::setInitialAdminPassword(dir, in.readLine());
        }
    } catch (const qv::StoreError& e) {
        err << "quorvella-setup: " << e.text() << "\n";
        return 1;
    }
    QTextStream(stdout) << "Program folder made in " << dir << "\n";
    return 0;
}
