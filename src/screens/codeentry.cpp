/*
 * Runs the entry and the deletion of coded rows on one alias, while CodeRules supplies what
 * differs between screens. The flag entering_ divides the calls: begin() sets it and turns
 * buffering on, an accepted code, a dropped row or close() clears it, and remove() works only
 * while it is clear. A refused or blanked code leaves entry running. The message boxes are shown
 * before or after the write transactions, not inside them, so no transaction waits for the user.
 */
#include "screens/codeentry.h"

#include "platform/session.h"

namespace qv {

namespace {

// One matching row is enough, so the query stops at the first; an invalid result means that there
// was none.
bool anyRow(Database& db, const QString& table, const Predicate& where) {
    const QString sql = QStringLiteral("SELECT 1 FROM %1%2 LIMIT 1")
                            .arg(db.qualified(table), where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.sql);
    return db.scalar(sql, where.params).isValid();
}

} // namespace

QList<InUseTest> sheetUses(const QString& kind, const Predicate& where) {
    return {{QStringLiteral("time_sec"), where, QStringLiteral("This %1 code is in use in a timesheet").arg(kind)},
            {QStringLiteral("expn_sec"), where, QStringLiteral("This %1 code is in use in an expense sheet").arg(kind)}};
}

CodeEntry::CodeEntry(Session& s, Alias& a, CodeRules& rules) : s_(s), alias_(a), rules_(rules) {}

void CodeEntry::begin() {
    // A second New during entry keeps the row already being typed.
    if (entering_) return;
    // Buffering has to be on before the append, so that tableRevert() can still drop the new row.
    alias_.setBuffering(true);
    alias_.append(rules_.defaults());
    entering_ = true;
    if (stateChanged) stateChanged();
}

bool CodeEntry::codeTaken(const QString& code) {
    // With the default scope, a code on a row hidden by the alias's filter does not count as
    // taken.
    return anyRow(s_.db(), alias_.table(), rules_.uniqueScope(alias_) && Predicate::equals(rules_.codeField(), code));
}

CodeEntry::Result CodeEntry::commit(const QString& typed) {
    if (!entering_) return Result::Ignored;
    const FieldDef* f = alias_.def().field(rules_.codeField());
    // The stored form: upper case, trailing blanks gone, a leading blank kept.
    const QString code = f ? f->toStored(typed.toUpper()).toString() : typed.toUpper();
    if (code.isEmpty()) return Result::Ignored;
    {
        // The test and the write share one transaction, so two sessions never both take a code.
        WriteTransaction tx(s_.db());
        if (!codeTaken(code)) {
            // The code goes into the row before accepting(), so the screen's hook already sees it.
            alias_.replace(rules_.codeField(), code);
            rules_.accepting(alias_);
            alias_.tableUpdate();
            tx.commit();
            // Entry ends only after the commit; an error thrown before this leaves entering_ set.
            end();
            return Result::Accepted;
        }
    }
    // The transaction has gone out of scope without a commit, so it is not held while the message
    // is read.
    alias_.replace(rules_.codeField(), QString());
    s_.ui().messageBox(QStringLiteral("This %1 code is already in use\nPlease enter a different code").arg(rules_.kind()),
                       Buttons::Ok, Icon::Stop, Button::Ok, rules_.errorTitle());
    return Result::Refused;
}

CodeEntry::Result CodeEntry::abandon(const QString& typed) {
    if (!entering_) return Result::Ignored;
    // Typed "AB" is blanked by the first Esc, and the second Esc, now on an empty box, drops the
    // row. Blanks alone count as empty.
    if (!typed.trimmed().isEmpty()) {
        alias_.replace(rules_.codeField(), QString());
        return Result::Blanked;
    }
    alias_.tableRevert();   // drops the new row and goes to the first row shown
    end();
    return Result::Dropped;
}

void CodeEntry::end() {
    alias_.setBuffering(false);
    entering_ = false;
    // Called last, so a listener that asks entering() gets the new state.
    if (stateChanged) stateChanged();
}

bool CodeEntry::close() {
    if (entering_) {
        alias_.tableRevert();
        end();
        return true;
    }
    if (alias_.eof() || alias_.recno() <= 0 || !alias_.text(rules_.codeField()).isEmpty()) return false;
    alias_.remove();
    return true;
}

bool CodeEntry::remove() {
    if (entering_ || alias_.eof() || alias_.recno() <= 0) return false;
    const QStringList lines = rules_.confirmLines(alias_);
    if (!lines.isEmpty()) {
        const Button answer =
            s_.ui().messageBox(QStringLiteral("Please confirm that you wish to delete:\n") + lines.join(QLatin1Char('\n')),
                               Buttons::YesNo, Icon::Question, Button::No, rules_.confirmTitle());
        if (answer != Button::Yes) return false;
    }
    // Taken before the deletion, while the alias still stands on the row.
    const qint64 place = alias_.position();
    QString refusal;
    {
        // In-use tests, the row and its cascade in one transaction: no sheet line
        // can take the code between the test and the deletion.
        WriteTransaction tx(s_.db());
        // The first use found ends the tests, so the order of the list decides which message is
        // shown.
        for (const InUseTest& t : rules_.inUseTests(alias_)) {
            if (anyRow(s_.db(), t.table, t.where)) {
                refusal = t.message;
                break;
            }
        }
        if (refusal.isEmpty()) {
            // The steps are worked out from the current row, so they must be collected before
            // remove() takes it away.
            const QList<CascadeStep> steps = rules_.cascade(alias_);
            alias_.remove();
            for (const CascadeStep& c : steps) {
                Alias& other = s_.alias(c.alias);
                other.clearFilter();
                s_.db().exec(QStringLiteral("DELETE FROM %1 WHERE %2").arg(s_.db().qualified(other.table()), c.where.sql),
                             c.where.params);
            }
            tx.commit();
        }
    }
    if (!refusal.isEmpty()) {
        s_.ui().messageBox(refusal + QStringLiteral("\nYou may not delete it at this time"), Buttons::Ok, Icon::Stop,
                           Button::Ok, rules_.errorTitle());
        return false;
    }
    // The row's place is kept: the next row moves up into it (the last row at the end).
    alias_.goTop();
    // With place 2 the alias skips two rows from the top. If only two rows are left, that runs
    // past the end and goBottom() brings it back to the last one.
    if (!rules_.firstAfterDelete() && place > 0) {
        alias_.skip(int(place));
        if (alias_.eof()) alias_.goBottom();
    }
    return true;
}

} // namespace qv
