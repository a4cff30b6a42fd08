#pragma once
// inv_dets, the Invoice Details pop-up: seven boxes over the current row of the
// alias details (purchase order, invoice and client invoice numbers and dates),
// read-only and blue when the sheet's ts_type is "C".
#include "platform/ui/forms.h"

#include <QList>
#include <memory>

class QLineEdit;
class QPushButton;

namespace qv {

class Bindings;
class Session;

class InvDets : public Dialog {
    Q_OBJECT
public:
    // tsType is the caller's ts_type.
    InvDets(Session& s, const QString& tsType, QWidget* parent = nullptr);
    ~InvDets() override;

    QList<QLineEdit*> boxes() const { return boxes_; }
    QPushButton* okButton() const { return cmdOK_; }

private:
    std::unique_ptr<Bindings> bindings_;
    QList<QLineEdit*> boxes_;
    QPushButton* cmdOK_ = nullptr;
};

} // namespace qv
