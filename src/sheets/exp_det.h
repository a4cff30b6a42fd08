#pragma once
// The pop-up Exp_Dets ("Expense Details"): the purchase-order, supplier-invoice and
// client-invoice references of the expense sheet's current line, each box bound to
// its field and written when left, also on an authorised sheet.
#include "platform/ui/forms.h"

namespace qv {

class Alias;
class Bindings;
class Session;

class Exp_Dets : public Dialog {
    Q_OBJECT
public:
    // Over the line the alias stands on (the sheet's grid keeps its line).
    Exp_Dets(Session& s, Alias& line, QWidget* parent = nullptr);
    static constexpr const char* HelpTopic = "Expense Details";

Q_SIGNALS:
    void helpRequested(const QString& topic);

protected:
    bool event(QEvent* e) override;

private:
    Alias& line_;
    Bindings* bindings_;
};

// exp_det: shows the pop-up modally over the alias's current line.
void exp_det(Session& s, Alias& line, QWidget* parent = nullptr);

} // namespace qv
