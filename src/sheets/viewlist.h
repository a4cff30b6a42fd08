#pragma once
// The timesheet summary frmViewList ("Timesheet Summary"): the lines of the list's
// current sheet, read-only, with its total, and the status button that authorises or
// re-opens it following the row's mark. Modal.
#include "platform/ui/forms.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace qv {

class Grid;
class Session;

class frmViewList : public Dialog {
    Q_OBJECT
public:
    // The list's postlist alias stands on the row; header is the sheet's header.
    frmViewList(Session& s, qint64 header, QWidget* parent = nullptr);
    Grid* grid() const { return grdLines; }
    void toggleStatus();

    static constexpr const char* HelpTopic = "Timesheet Summary";

private:
    void showMark();

    Session& s_;
    qint64 header_ = 0;
    QLabel* lblHeading = nullptr;
    QLineEdit* txtTotal = nullptr;
    Grid* grdLines = nullptr;
    QPushButton* cmdStatus = nullptr;
    QPushButton* cmdClose = nullptr;
};

} // namespace qv
