#pragma once
// The code-entry protocol of the administration screens, without a window: New
// keeps a buffered row with the screen's defaults, Enter tests the code and writes
// the row in the same transaction, Esc blanks the code and then drops the row, and
// Delete asks, runs the in-use tests and deletes with its cascade in one transaction.
// Each screen supplies its CodeRules.
#include "platform/store/alias.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

namespace qv {

class Session;

// A use of the code that refuses its deletion: a row of table matching where.
struct InUseTest {
    QString table;
    Predicate where;
    QString message;   // first line of the refusal
};

// Rows of another alias's table deleted with the row; the alias's filter is cleared.
struct CascadeStep {
    QString alias;
    Predicate where;
};

// The in-use tests of a code on the sheets, in their order: a time line, then an
// expense line matching where ("This client code is in use in a timesheet", ...).
QList<InUseTest> sheetUses(const QString& kind, const Predicate& where);

class CodeRules {
public:
    virtual ~CodeRules() = default;

    // The word that names the code in messages: "client", "project", "activity", ...
    virtual QString kind() const = 0;
    virtual QString codeField() const = 0;
    // Rows among which a code must be unique; by default those the alias shows.
    virtual Predicate uniqueScope(const Alias& a) const { return a.filter(); }
    // Values of a new row before its code is typed.
    virtual QVariantMap defaults() const { return {}; }
    // Runs in the transaction that writes an accepted row, the alias on the new row.
    virtual void accepting(Alias& a) { (void)a; }

    // Lines of the confirmation after its first line; none: deletion does not ask.
    virtual QStringList confirmLines(const Alias& a) const { (void)a; return {}; }
    virtual QList<InUseTest> inUseTests(const Alias& a) const { (void)a; return {}; }
    virtual QList<CascadeStep> cascade(const Alias& a) const { (void)a; return {}; }
    // Titles of the duplicate-code and in-use messages, and of the deletion question.
    virtual QString errorTitle() const { return QStringLiteral("Harnwick Error Message"); }
    virtual QString confirmTitle() const { return QStringLiteral("Harnwick"); }
    // After a deletion: true moves to the first row shown, false keeps the row's place.
    virtual bool firstAfterDelete() const { return false; }
};

class CodeEntry {
public:
    enum class Result {
        Ignored,    // nothing to do (empty code on Enter, not in code entry)
        Refused,    // duplicate: message shown, code blanked, entry goes on
        Accepted,   // the row is written; entry has ended
        Blanked,    // Esc on a typed code
        Dropped     // Esc on an empty code: the new row is gone, first row shown
    };

    CodeEntry(Session& s, Alias& a, CodeRules& rules);

    bool entering() const { return entering_; }
    Alias& alias() const { return alias_; }
    CodeRules& rules() const { return rules_; }

    // New: the alias holds a new row with the defaults, not yet written.
    void begin();
    // Enter (or the tick) with the typed code.
    Result commit(const QString& typed);
    // Esc (or the cross) with the typed code.
    Result abandon(const QString& typed);
    // The screen closes: an uncommitted new row is dropped; outside code entry a
    // current row whose code is empty is deleted. True when a row went.
    bool close();
    // Delete outside code entry; true when the row was deleted.
    bool remove();

    // Called after every change of state (entry begun or ended).
    std::function<void()> stateChanged;

private:
    void end();
    bool codeTaken(const QString& code);

    Session& s_;
    Alias& alias_;
    CodeRules& rules_;
    bool entering_ = false;
};

} // namespace qv
