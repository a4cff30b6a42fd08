/*
 * Shows the notes of one timesheet line and writes them back when the box loses the focus or the
 * dialog ends. The constructor remembers the record number and the text as loaded; store() returns
 * to that record and compares with that text, so an unchanged box writes nothing. Leaving the box
 * and then closing calls store() twice, and after a successful write the comparison makes the
 * second call do nothing.
 */
#include "sheets/notes.h"

#include "platform/desktop/helpviewer.h"
#include "platform/session.h"
#include "platform/store/alias.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace qv {

namespace {
const QString Field = QStringLiteral("tim_notes");
} // namespace

frmNotes::frmNotes(Session& s, Alias& line, LineAccess access, QWidget* parent)
    : Dialog(parent), s_(s), line_(line), access_(std::move(access)) {
    setObjectName(QStringLiteral("frmNotes"));
    setWindowTitle(QStringLiteral("Notes"));
    // With no current line recno_ stays 0 and the box is made read-only, whatever access the
    // caller passed.
    const bool onLine = !line_.eof() && line_.recno() > 0;
    recno_ = onLine ? line_.recno() : 0;
    stored_ = onLine ? line_.text(Field) : QString();
    if (!onLine) access_.editable = false;

    edtNotes = new QPlainTextEdit(this);
    edtNotes->setObjectName(QStringLiteral("edtNotes"));
    edtNotes->setPlainText(stored_);
    edtNotes->setReadOnly(!access_.editable);
    edtNotes->setMinimumSize(edtNotes->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 60,
                             edtNotes->fontMetrics().lineSpacing() * 10);
    edtNotes->installEventFilter(this);

    QPushButton* ok = button(QStringLiteral("cmdOK"), QStringLiteral("OK"), this);
    setDefaultButton(ok);
    setCancelButton(ok);   // Enter and Esc close it as OK does
    ok->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this, this,
                             [this] { Q_EMIT helpRequested(QString::fromLatin1(HelpTopic)); });
    f1->setContext(Qt::WindowShortcut);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(edtNotes, 1);
    layout->addLayout(buttonRow({ok}, Qt::AlignHCenter));
}

void frmNotes::store() {
    if (!access_.editable || !recno_) return;
    const QString text = edtNotes->toPlainText();
    if (text == stored_) return;
    runGuarded(s_.errors(), [&] {
        const bool written = access_.write([&] {
            // the grid may have moved the alias while the box was open
            if (line_.recno() != recno_ && !line_.go(recno_)) return;
            line_.replace(Field, text);
        });
        if (written) {
            stored_ = text;
        } else {
            // The lock has gone: later calls now stop at the first test, so the sheet's message is
            // not repeated at each loss of focus. The typed text stays visible.
            access_.editable = false;
            edtNotes->setReadOnly(true);
        }
    }, QStringLiteral("notes"));
}

bool frmNotes::eventFilter(QObject* o, QEvent* e) {
    if (o == edtNotes && e->type() == QEvent::FocusOut) store();
    return Dialog::eventFilter(o, e);
}

// The dialog can end while the focus is still in the box, for example by Esc, so the text is
// stored here too, before the base class closes it.
void frmNotes::done(int r) {
    store();
    Dialog::done(r);
}

void notes(Session& s, Alias& line, const LineAccess& access, QWidget* parent) {
    frmNotes pop(s, line, access, parent);
    connectHelp(s, &pop);
    s.ui().execDialog(pop);
}

} // namespace qv
