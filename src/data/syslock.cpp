#include "data/syslock.h"

#include "platform/session.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

bool systemLocked(Session& s) { return s.db().hasData() && s.db().markerExists(QLatin1String(SysLockMarker)); }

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
