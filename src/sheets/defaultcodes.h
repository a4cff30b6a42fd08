#pragma once
// The checks of a member of staff's default codes (the staff screen's Defaults page
// and the timesheet's preferences pop-up): whole-code matches over the code tables,
// and the activity's act_ref filled in. Shows nothing and writes nothing.
#include <QString>
#include <QVariantMap>

class QWidget;

namespace qv {

class Alias;
class Session;

enum class DefaultCode { Department, Client, Project, Activity, SubActivity };

struct DefaultCodeCheck {
    bool accepted = true;
    bool skipped = false;   // accepted without a test while a look-up is open
    bool clear = false;     // a refusal that empties the box (the department's)
    QVariantMap fills;      // other fields of the staff row written with the code
};

// Which checks a look-up in progress (pbOK_To_Search) skips: every check on the
// preferences pop-up, all but the department's on the staff screen.
enum class SearchSkips { All, AllButDepartment };

// client and project: the staff row's emp_client and emp_proj.
DefaultCodeCheck checkDefaultCode(Session& s, DefaultCode c, const QString& client, const QString& project,
                                  const QString& code, SearchSkips skips);

// The message of a refused default code: "Invalid code - Please reenter",
// exclamation mark, "Harnwick Error Message".
void reportInvalidDefaultCode(Session& s);

// The whole leave of a default-code box over the staff row: check, message, fills
// written; true when the box may be left. *clear is set when the box must be emptied.
bool leaveDefaultCode(Session& s, Alias& staff, DefaultCode c, const QString& code, SearchSkips skips,
                      bool* clear = nullptr);

// F2 or a double-click in a default-code box: the look-up over the staff row (source
// employee, so no access rule narrows it) with the field's trimmed value, under
// pbOK_To_Search; the chosen code (an activity's act_ref with it) written on the row.
void lookupDefaultCode(Session& s, Alias& staff, DefaultCode c, QWidget* parent = nullptr);
// The staff field of a default-code box.
QString defaultCodeField(DefaultCode c);

} // namespace qv
