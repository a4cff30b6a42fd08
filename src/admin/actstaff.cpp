/*
 * Prepares the activity allocation, then runs the staff form as a dialog.
 */
#include "admin/actstaff.h"

#include "platform/session.h"

namespace qv {

void actstaff(Session& s, QWidget* parent) {
    prepareActivityAllocation(s);
    AllocateStaff form(s, true, parent);
    s.ui().execDialog(form);
}

} // namespace qv
