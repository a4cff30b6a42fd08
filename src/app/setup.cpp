// The installer: quorvella-setup DIR [--admin-password] makes a program folder in
// DIR with its data folder DATA. With --admin-password the initial administrator
// password is read from the standard input and kept as a setting, hashed.
#include "data/password.h"
#include "data/programfolder.h"
#include "exchange/material.h"
#include "platform/store/storeerror.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    const bool askPassword = args.removeAll(QStringLiteral("--admin-password")) > 0;
    QTextStream err(stderr);
    if (args.size() != 1 || args.first().startsWith(QLatin1Char('-'))) {
        err << "usage: quorvella-setup DIR [--admin-password]\n";
        return 2;
    }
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
