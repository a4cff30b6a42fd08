#pragma once
// The modal dialog fields "Select fields for table ...": the table's available and
// selected fields of one import definition, moved by their ticks; however it closes,
// the definition's rows of the table are rewritten from the selected list.
#include "platform/ui/forms.h"

class QPushButton;

namespace qv {

class FieldChooser;
class Grid;
class Session;

class frmFields : public Dialog {
    Q_OBJECT
public:
    frmFields(Session& s, FieldChooser& chooser, QWidget* parent = nullptr);

    Grid* available() const { return grdAvailable_; }
    Grid* allocated() const { return grdAllocated_; }
    void done(int r) override;

private:
    void refresh();
    Session& s_;
    FieldChooser& chooser_;
    Grid* grdAvailable_ = nullptr;
    Grid* grdAllocated_ = nullptr;
    bool written_ = false;
};

} // namespace qv
