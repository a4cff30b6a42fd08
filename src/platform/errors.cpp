/*
 * Runs named steps so that a failure is put to the handler in force, which decides whether the
 * step is repeated, passed over or given up. run() catches the exception, has describe() turn it
 * into an ErrorInfo and acts on the answer; giving up travels outward as AbandonOperation until
 * runGuarded() ends it. HandlerGuard alters the shared stack for a scope, so guards must end in
 * the reverse order of their creation: each one pops the top entry or swaps the whole stack back.
 */
#include "platform/errors.h"

#include "platform/store/storeerror.h"

#include <QDebug>

namespace qv {

void ErrorHandlers::setSessionHandler(ErrorHandler h) { sessionHandler_ = std::move(h); }

ErrorHandler ErrorHandlers::current() const {
    if (!stack_.empty()) return stack_.back();
    return sessionHandler_;
}

void ErrorHandlers::push(ErrorHandler h) { stack_.push_back(std::move(h)); }

void ErrorHandlers::pop() {
    if (!stack_.empty()) stack_.pop_back();
}

ErrorInfo ErrorHandlers::describe(std::exception_ptr e, const QString& step, const QString& module) {
    ErrorInfo info;
    info.step = step;
    info.module = module;
    try {
        std::rethrow_exception(e);
    } catch (const StoreError& se) {
        info.number = se.number();
        info.message = se.text();
    } catch (const std::exception& ex) {
        info.number = err::SqlError;
        info.message = QString::fromUtf8(ex.what());
    } catch (...) {
        info.number = err::SqlError;
        info.message = QStringLiteral("Unknown error");
    }
    return info;
}

bool ErrorHandlers::run(const QString& step, const std::function<void()>& fn, const QString& module) {
    for (;;) {
        try {
            fn();
            return true;
        } catch (const AbandonOperation&) {
            // An inner step has already asked its handler, so giving up is not put to the outer
            // handlers as a new error.
            throw;
        } catch (...) {
            // The handler is a copy, so it outlives any change the call makes to the stack.
            ErrorHandler h = current();
            if (!h) throw;
            switch (h(describe(std::current_exception(), step, module))) {
            case Resolution::Repeat: continue;
            case Resolution::Next: return false;
            case Resolution::Abandon: throw AbandonOperation();
            }
        }
    }
}

HandlerGuard::HandlerGuard(ErrorHandlers& handlers, ErrorHandler h) : handlers_(handlers) {
    if (h) {
        handlers_.push(std::move(h));
    } else {
        // saved_ is still empty here, so the swap clears the stack and keeps the outer handlers in
        // one move; current() then falls back to the session handler.
        saved_.swap(handlers_.stack_);
        cleared_ = true;
    }
}

HandlerGuard::~HandlerGuard() {
    if (cleared_)
        handlers_.stack_.swap(saved_);
    else
        handlers_.pop();
}

void runGuarded(ErrorHandlers& handlers, const std::function<void()>& fn, const QString& module) {
    try {
        handlers.run(QStringLiteral("command"), fn, module);
    } catch (const AbandonOperation&) {
        // the operation was abandoned by a handler: back to the event loop
    } catch (const std::exception& e) {
        qWarning() << "unhandled error in" << module << ":" << e.what();
    }
}

} // namespace qv
