#pragma once
// The pop-up notes (frmNotes, "Notes"): the long-text notes of the timesheet's
// current line, stored as the box is left while the sheet may be written, and
// shown read-only otherwise.
#include "platform/ui/forms.h"

#include <functional>

class QPlainTextEdit;

namespace qv {

class Alias;
class Session;

// How a pop-up of the timesheet's current line may write it: editable while the
// sheet is open and this session holds its lock; write runs a change under that lock
// and answers false (after the sheet's own message) when the lock has gone.
struct LineAccess {
    bool editable = false;
    std::function<bool(const std::function<void()>&)> write;
};

class frmNotes : public Dialog {
    Q_OBJECT
public:
    frmNotes(Session& s, Alias& line, LineAccess access, QWidget* parent = nullptr);
    static constexpr const char* HelpTopic = "Notes";
    // Stores the box's text when it changed and the line may be written.
    void store();

Q_SIGNALS:
    void helpRequested(const QString& topic);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void done(int r) override;

private:
    Session& s_;
    Alias& line_;
    LineAccess access_;
    qint64 recno_ = 0;
    QString stored_;
    QPlainTextEdit* edtNotes = nullptr;
};

// notes: the pop-up, modal, over the line the alias stands on.
void notes(Session& s, Alias& line, const LineAccess& access, QWidget* parent = nullptr);

} // namespace qv
