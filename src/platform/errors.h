#pragma once
// The stack of error handlers: the handler in force is the top of the stack; the
// session's own handler sits at the bottom once the database has been opened.
#include <QString>
#include <exception>
#include <functional>
#include <vector>

namespace qv {

// Thrown when a handler abandons the operation in hand; caught where menu
// commands and slots are run (runGuarded), so it never crosses the event loop.
class AbandonOperation : public std::exception {
public:
    const char* what() const noexcept override { return "operation abandoned"; }
};

struct ErrorInfo {
    int number = 0;       // the system's error number (1 file missing, 1705 access denied, ...)
    QString message;
    QString step;         // the named step that failed
    QString module;       // the program or screen running it
    int line = 0;
};

// What a handler asks for after an error in a named step.
enum class Resolution { Repeat, Next, Abandon };

using ErrorHandler = std::function<Resolution(const ErrorInfo&)>;

class ErrorHandlers {
public:
    // The session's own handler, installed once the database is open.
    void setSessionHandler(ErrorHandler h);
    bool hasSessionHandler() const { return bool(sessionHandler_); }

    // Null function when no handler is in force (before the database is opened).
    ErrorHandler current() const;
    std::size_t depth() const { return stack_.size(); }

    void push(ErrorHandler h);
    void pop();

    // Runs fn as a named step. On failure the handler in force decides:
    // Repeat runs the step again, Next returns false so the caller goes on,
    // Abandon throws AbandonOperation. With no handler in force the error propagates.
    bool run(const QString& step, const std::function<void()>& fn, const QString& module = {});

    // Converts the exception in flight into an ErrorInfo.
    static ErrorInfo describe(std::exception_ptr e, const QString& step, const QString& module);

private:
    friend class HandlerGuard;
    ErrorHandler sessionHandler_;
    std::vector<ErrorHandler> stack_;
};

// Puts a handler in force for the guard's lifetime. With a null handler, the span
// runs under the session's handler alone ("clear down to the session handler").
class HandlerGuard {
public:
    HandlerGuard(ErrorHandlers& handlers, ErrorHandler h);
    ~HandlerGuard();
    HandlerGuard(const HandlerGuard&) = delete;
    HandlerGuard& operator=(const HandlerGuard&) = delete;

    static ErrorHandler sessionOnly() { return {}; }

private:
    ErrorHandlers& handlers_;
    std::vector<ErrorHandler> saved_;
    bool cleared_ = false;
};

// Runs a menu command or slot: AbandonOperation ends it quietly; any other
// exception goes to the handler in force (or is reported through onUnhandled).
void runGuarded(ErrorHandlers& handlers, const std::function<void()>& fn,
                const QString& module = {});

} // namespace qv
