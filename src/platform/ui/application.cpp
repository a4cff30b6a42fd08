/*
 * Runs Qt's event delivery inside a try block, handing an escaped exception and its receiver to
 * the handler set, if any.
 */
#include "platform/ui/application.h"

#include <QDebug>

namespace qv {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        if (!unhandled_) throw;
        const std::exception_ptr e = std::current_exception();
        // A second exception from the handler must not leave notify() either.
        try {
            unhandled_(e, receiver);
        } catch (...) {
            // the handler itself failed: nothing more can be reported
            qWarning() << "an error could not be reported";
        }
        return true;
    }
}

Application* Application::instance() { return dynamic_cast<Application*>(QCoreApplication::instance()); }

} // namespace qv
