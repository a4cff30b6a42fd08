// The desktop program: started without arguments in its program folder.
#include "shell/hwu_main.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvella"));
    return qv::startProgram(app);
}
