#include "data/syslock.h"

#include "platform/session.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

bool systemLocked(Session& s) { return s.db().hasData() && s.db().markerExists(QLatin1String(SysLockMarker)); }

SysLockForm::SysLockForm(Session& s, QWidget* parent) : Dialog(parent), s_(s) {
    setObjectName(QStringLiteral("syslock"));
    setWindowTitle(QStringLiteral("Lock / Release System"));
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    edtText_ = new QPlainTextEdit(this);
    edtText_->setObjectName(QStringLiteral("edtText"));
    edtText_->setReadOnly(true);
    edtText_->setPlainText(QStringLiteral("Use this option to lock the system ") +
                           QStringLiteral("in order to prevent other users gaining access") +
                           QStringLiteral("while performing tasks such as data import,") +
                           QStringLiteral("reindexing and data conversion"));
    // the caption follows the marker as it is when the form opens
    cmdLock_ = button(QStringLiteral("cmdLock"),
                      systemLocked(s_) ? QStringLiteral("&Release System") : QStringLiteral("&Lock System"), this);
    cmdClose_ = button(QStringLiteral("cmdClose"), QStringLiteral("&Close"), this);
    setDefaultButton(cmdClose_);
    setCancelButton(cmdClose_);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(edtText_);
    lay->addLayout(buttonRow({cmdLock_, cmdClose_}));
    onSignal(cmdLock_, &QPushButton::clicked, s_.errors(), [this](bool) { toggle(); }, QStringLiteral("syslock"));
    connect(cmdClose_, &QPushButton::clicked, this, &QDialog::reject);
}

void SysLockForm::toggle() {
    // Whatever the caption says, the marker as it is now decides: another
    // administrator may have changed it since the form opened.
    if (systemLocked(s_))
        s_.db().dropMarker(QLatin1String(SysLockMarker));
    else
        s_.db().createMarker(QLatin1String(SysLockMarker));
    s_.AllowLock = false;
    accept();
}

void openSysLock(Session& s, QWidget* parent) {
    SysLockForm form(s, parent);
    s.ui().execDialog(form);
}

} // namespace qv
