#pragma once
// The program's QApplication. An exception that leaves an event handler (screen code
// that no command guarded) goes to the program's last-resort handler instead of ending
// the process, so one failing screen never takes the session's other work with it.
#include <QApplication>

#include <exception>
#include <functional>

namespace qv {

class Application : public QApplication {
public:
    Application(int& argc, char** argv);

    // Gets the exception and the object whose event raised it. Without one, an escaping
    // exception ends the program as it would under a plain QApplication.
    using Unhandled = std::function<void(std::exception_ptr, QObject* receiver)>;
    void setUnhandled(Unhandled fn) { unhandled_ = std::move(fn); }

    bool notify(QObject* receiver, QEvent* event) override;

    // The running application when it is one of these, else null.
    static Application* instance();

private:
    Unhandled unhandled_;
};

} // namespace qv
