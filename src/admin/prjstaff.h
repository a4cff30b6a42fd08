#pragma once
// The allocation screens prjstaff "Allocate Staff to Projects" and actstaff
// "Allocate Staff to Activities": one form with two modes, over the work table
// staffavl (every member of staff, tagged) and the allocations of actstaff the
// opener's filter shows. Leaving, by Exit or the close box, tests the dates and
// offers the commitment.
#include "platform/ui/forms.h"

class QLabel;
class QPushButton;

namespace qv {

class Grid;
class Session;

// staffavl rebuilt as a TEMP table of the session: a leading tagged (true) and every
// staff field, in code order; its alias at the first row.
void buildStaffAvailable(Session& s);

// The Staff buttons' hand-over: the globals, the actstaff filter, staffavl, both at
// their first rows. project and activity stand on the rows concerned.
void prepareProjectAllocation(Session& s);
void prepareActivityAllocation(Session& s);

class AllocateStaff : public Dialog {
    Q_OBJECT
public:
    AllocateStaff(Session& s, bool activityMode, QWidget* parent = nullptr);

    bool activityMode() const { return activity_; }
    QString helpTopic() const;
    QLabel* titleLine() const { return lblTitle_; }
    Grid* availableGrid() const { return grdAvail_; }
    Grid* allocatedGrid() const { return grdAlloc_; }

    void tagAvailable(bool on);
    void tagAllocated(bool on);
    void assignTagged();
    void releaseTagged();
    // The leaving protocol; true when the screen may close.
    bool leave();
    // F2 or a double-click in the sub-activity cell.
    void lookupSubActivity();

    void reject() override;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void refreshBoth(Grid* focus);

    Session& s_;
    bool activity_;
    QLabel* lblTitle_ = nullptr;
    Grid* grdAvail_ = nullptr;
    Grid* grdAlloc_ = nullptr;
    QPushButton* cmdRelease_ = nullptr;
    bool leaving_ = false;
};

// The two openers of the Staff buttons: hand-over, then the modal screen.
void prjstaff(Session& s, QWidget* parent = nullptr);

} // namespace qv
