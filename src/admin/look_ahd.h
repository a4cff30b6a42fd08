#pragma once
// look_ahd "Staff Availability": the logged-on user's own allocations, whatever
// their dates, read-only; and the active-projects query that makes t_proj.
#include "platform/ui/forms.h"

#include <memory>

class QLineEdit;

namespace qv {

class Alias;
class Grid;
class Session;

// The distinct project codes and titles of current_client's projects whose status
// is blank or "A", in code order, into the TEMP table t_proj.
void activeProjects(Session& s);

class LookAhead : public Dialog {
    Q_OBJECT
public:
    explicit LookAhead(Session& s, QWidget* parent = nullptr);
    ~LookAhead() override;
    static constexpr const char* HelpTopic = "Staff Availability";
    Grid* grid() const { return grdAlloc_; }
    QLineEdit* codeBox() const { return txtCode_; }
    QLineEdit* nameBox() const { return txtName_; }

private:
    Session& s_;
    std::unique_ptr<Alias> allocations_;
    Grid* grdAlloc_ = nullptr;
    QLineEdit* txtCode_ = nullptr;
    QLineEdit* txtName_ = nullptr;
};

void look_ahd(Session& s, QWidget* parent = nullptr);

} // namespace qv
