/*
 * Runs a modal window with a fixed-pitch, read-only text box through the Ui passed in, so a
 * scripted Ui can read the text without blocking.
 */
#include "platform/ui/textwindow.h"

#include "platform/ui/ui.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace qv {

void showTextWindow(Ui& ui, const QString& title, const QString& text) {
    // On the stack: box, buttons and layout are its children and go with it on return.
    QDialog d;
    d.setObjectName(QStringLiteral("frmTextWindow"));
    d.setWindowTitle(title);
    auto* box = new QPlainTextEdit(&d);
    box->setObjectName(QStringLiteral("edtText"));
    box->setReadOnly(true);
    box->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    box->setPlainText(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &d);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    auto* layout = new QVBoxLayout(&d);
    layout->addWidget(box);
    layout->addWidget(buttons);
    d.resize(640, 420);
    ui.execDialog(d);
}

} // namespace qv
