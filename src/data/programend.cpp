/*
 * Ends the program by throwing ProgramEnded and decides what becomes of exceptions that leave an
 * event handler. When ProgramEnded gets as far as the reporter, it stops the event loop with exit
 * code 0; other errors go to the session's current handler, or to the log when there is none.
 */
#include "data/programend.h"

#include "platform/session.h"

#include <QCoreApplication>
#include <QDebug>
#include <QWidget>

namespace qv {

void endProgram(Session& s) {
    if (s.quit) s.quit();
    throw ProgramEnded(true);
}

void stopProgram(Session& s) {
    s.closeAllAliases();
    s.db().close();
    throw ProgramEnded(false);
}

Application::Unhandled unhandledReporter(Session& s) {
    return [&s](std::exception_ptr e, QObject* receiver) {
        try {
            // ProgramEnded is itself an AbandonOperation, so it has to be caught first; otherwise
            // an ended program would go back to its event loop.
            std::rethrow_exception(e);
        } catch (const ProgramEnded&) {
            QCoreApplication::exit(0);
        } catch (const AbandonOperation&) {
            // abandoned: back to the event loop
        } catch (...) {
            // the control whose event failed, and the screen it is on
            QString step = receiver ? receiver->objectName() : QString();
            if (step.isEmpty() && receiver) step = QString::fromLatin1(receiver->metaObject()->className());
            QString module;
            if (auto* w = qobject_cast<QWidget*>(receiver)) module = w->window()->objectName();
            const ErrorInfo info = ErrorHandlers::describe(std::current_exception(), step, module);
            if (ErrorHandler h = s.errors().current())
                h(info);
            else
                qWarning() << "unhandled error in" << module << ":" << info.message;
        }
    };
}

UnhandledReporting::UnhandledReporting(Session& s) : app_(Application::instance()) {
    if (app_) app_->setUnhandled(unhandledReporter(s));
}

// The installed reporter holds a reference to the session, so this object must not outlive it.
UnhandledReporting::~UnhandledReporting() {
    if (app_) app_->setUnhandled({});
}

} // namespace qv
