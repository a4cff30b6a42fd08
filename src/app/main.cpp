// The desktop program: started without arguments in its program folder.
#include "shell/hwu_main.h"

#include "platform/ui/application.h"

int main(int argc, char** argv) {
    qv::Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvella"));
    return qv::startProgram(app);
}
