#pragma once
// Ending the program from deep inside an operation: the exit routine runs (when
// asked), then ProgramEnded unwinds to the start-up program, which returns.
#include "platform/errors.h"
#include "platform/ui/application.h"

namespace qv {

class Session;

// An AbandonOperation, so that error handlers never take it for an error of a step.
class ProgramEnded : public AbandonOperation {
public:
    explicit ProgramEnded(bool exitRoutineRan) : exitRoutineRan_(exitRoutineRan) {}
    const char* what() const noexcept override { return "the program has ended"; }
    bool exitRoutineRan() const { return exitRoutineRan_; }

private:
    bool exitRoutineRan_;
};

// Runs the session's exit routine and ends the program.
[[noreturn]] void endProgram(Session& s);
// Closes every table and stops at once, without the exit routine.
[[noreturn]] void stopProgram(Session& s);

// What a program does with an error that left an event handler unguarded: the
// session's error handler in force reports it and the program goes on at its menu;
// an abandoned operation ends there, and an ended program ends the event loop.
Application::Unhandled unhandledReporter(Session& s);

// For its lifetime the running Application (when it is one) reports to the session.
class UnhandledReporting {
public:
    explicit UnhandledReporting(Session& s);
    ~UnhandledReporting();
    UnhandledReporting(const UnhandledReporting&) = delete;
    UnhandledReporting& operator=(const UnhandledReporting&) = delete;

private:
    Application* app_;
};

} // namespace qv
