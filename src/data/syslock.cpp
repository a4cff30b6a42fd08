/*
 * Sets, tests and drops the marker table that locks the data folder. Two paths change it:
 * askOthersToLeave creates it for an operation that wants the folder to itself, and MarkerLockForm
 * toggles it on a button press, with SysLockForm supplying the marker name and the texts. The
 * marker lives in the data folder rather than in the session, so another session may change it at
 * any time; both paths therefore test it just when they need it.
 */
#include "data/syslock.h"

#include "data/loggedon.h"
#include "data/loglist.h"
#include "data/reindex.h"
#include "platform/session.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

// The data folder is tested first because the marker is looked up in it; with no folder open the
// system counts as unlocked.
bool systemLocked(Session& s) { return s.db().hasData() && s.db().markerExists(QLatin1String(SysLockMarker)); }

bool askOthersToLeave(Session& s) {
    const QString title = QStringLiteral("Quorvella");
    auto ask = [&](const QString& text) {
        return s.ui().messageBox(text, Buttons::YesNo, Icon::Question, Button::Yes, title);
    };
    // The count includes this session, so 1 means nobody else is there. That way out returns true
    // without creating the marker: true does not tell the caller that the system is locked.
    const int n = loggedOnUsers(s);
    if (n <= 1) return true;
    if (ask(otherUsersLine(n) + QStringLiteral("\nAsk them to leave now?")) != Button::Yes) return false;
    Database& db = s.db();
    if (db.markerExists(QLatin1String(SysLockMarker))) {
        s.ui().messageBox(QStringLiteral("Another user has already locked the system.\nPlease try again later ..."),
                          Buttons::Ok, Icon::Stop, Button::Ok, title);
        return false;
    }
    // The answer decides only whether the list is printed; the lock follows either way.
    if (ask(QStringLiteral("Print out the list of current users?")) == Button::Yes) printLogList(s);
    // The marker is still set when this returns true, and nothing here drops it again.
    db.createMarker(QLatin1String(SysLockMarker));
    s.ui().messageBox(QStringLiteral("Press OK when you are ready to continue ..."), Buttons::Ok, Icon::None,
                      Button::Ok, title);
    return true;
}

MarkerLockForm::MarkerLockForm(Session& s, const QString& marker, const Texts& texts, QWidget* parent)
    : Dialog(parent), s_(s), marker_(marker) {
    setObjectName(texts.objectName);
    setWindowTitle(texts.title);
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    edtText_ = new QPlainTextEdit(this);
    edtText_->setObjectName(QStringLiteral("edtText"));
    edtText_->setReadOnly(true);
    edtText_->setPlainText(texts.text);
    // the caption follows the marker as it is when the form opens
    const bool set = s_.db().hasData() && s_.db().markerExists(marker_);
    cmdLock_ = button(QStringLiteral("cmdLock"), set ? texts.releaseCaption : texts.lockCaption, this);
    cmdClose_ = button(QStringLiteral("cmdClose"), QStringLiteral("&Close"), this);
    // Close is both the default and the cancel button, so neither Enter nor Escape changes the
    // lock.
    setDefaultButton(cmdClose_);
    setCancelButton(cmdClose_);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(edtText_);
    lay->addLayout(buttonRow({cmdLock_, cmdClose_}));
    onSignal(cmdLock_, &QPushButton::clicked, s_.errors(), [this](bool) { toggle(); }, texts.objectName);
    connect(cmdClose_, &QPushButton::clicked, this, &QDialog::reject);
}

void MarkerLockForm::toggle() {
    // Whatever the caption says, the marker as it is now decides: another user may
    // have changed it since the form opened.
    if (s_.db().markerExists(marker_))
        s_.db().dropMarker(marker_);
    else
        s_.db().createMarker(marker_);
    s_.AllowLock = false;
    accept();
}

SysLockForm::SysLockForm(Session& s, QWidget* parent)
    : MarkerLockForm(s, QLatin1String(SysLockMarker),
                     {QStringLiteral("syslock"), QStringLiteral("Lock / Release System"),
                      QStringLiteral("Use this option to lock the system ") +
                          QStringLiteral("in order to prevent other users gaining access") +
                          QStringLiteral("while performing tasks such as data import,") +
                          QStringLiteral("reindexing and data conversion"),
                      QStringLiteral("&Lock System"), QStringLiteral("&Release System")},
                     parent) {}

void openSysLock(Session& s, QWidget* parent) {
    SysLockForm form(s, parent);
    s.ui().execDialog(form);
}

} // namespace qv
