#pragma once
// The weekly timesheet's seven code cells without a widget: when each may be
// edited, the check that runs as a cell is left (accept with what it fills in on
// the line, or refuse with its message), the look-up of F2 and double-click, and
// the tool tip naming the code. Client, project and activity follow the access
// rule shared with the look-up form.
#include <QDate>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace qv {

class Alias;
class Database;
class Session;
struct FinderRequest;

enum class CodeColumn { Department, Client, Project, Activity, SubActivity, Charge, Overtime };

// The object name and time_sec field of a column, and the look-up it opens.
struct CodeColumnSpec {
    CodeColumn column;
    const char* object;       // colDept ...
    const char* field;        // dep_code ...
    const char* finderKey;    // department ...
    const char* fixedCaption; // the look-up caption when it is not the header caption
};
const CodeColumnSpec& codeColumnSpec(CodeColumn c);
// The column whose object name this is; none for any other name.
std::optional<CodeColumn> codeColumnNamed(const QString& objectName);

// What the checks read of the line.
struct CodeLine {
    QString emp;
    QDate period;
    QString client;
    QString project;
    bool locked = false;   // tim_locked
    static CodeLine fromAlias(const Alias& line);
};

enum class CodeMessage { None, M1, M2, M3 };

struct CodeCheck {
    bool accepted = true;
    bool skipped = false;          // accepted without a test: nothing is written
    CodeMessage message = CodeMessage::None;
    QVariantMap fills;             // fields of the line written besides the cell's own
    QVariantMap activity;          // the activity row the line is rated from; empty: no rating
};

// The message box of a refusal: text, title; the information icon and OK.
QString codeMessageText(CodeMessage m);
QString codeMessageTitle(CodeMessage m);

// A non-administrator's locked line under cfg_alloc has read-only code cells (the
// sub-activity excepted).
bool codeCellLocked(Session& s, CodeColumn c, const CodeLine& line);
// A cell is read-only when its column is locked for the line or the whole grid is.
bool codeCellReadOnly(Session& s, CodeColumn c, const CodeLine& line, bool gridReadOnly);

// The check of a code typed or chosen in the cell, as the cell is left. Reads the
// session's pbOK_To_Search and Administrator and the configuration's cfg_alloc,
// show_clt and show_act. Shows nothing and writes nothing.
CodeCheck checkCode(Session& s, CodeColumn c, const CodeLine& line, const QString& code, bool gridReadOnly = false);

// Writes an accepted check on the line (the code, its fills, then the rating from
// the activity, activity_rates) in one write; nothing for a skipped or refused check.
void applyCodeCheck(Session& s, Alias& line, CodeColumn c, const QString& code, const CodeCheck& check);

// The whole leave of a cell over the line the alias stands on: check, message on a
// refusal, writes on acceptance. True when the cell may be left.
bool leaveCodeCell(Session& s, Alias& line, CodeColumn c, const QString& code, bool gridReadOnly);

// F2 or double-click: nothing when read-only; otherwise the look-up with the cell's
// trimmed value under pbOK_To_Search, and the chosen code (with an activity's act_ref)
// written on the line. True when the look-up ran. headerCaption names the column.
bool lookupCodeCell(Session& s, Alias& line, CodeColumn c, const QString& value, const QString& headerCaption,
                    bool gridReadOnly);

// The look-up of a code cell over the line the alias stands on, whatever sheet the line
// is on: under pbOK_To_Search, the chosen code written into field (an activity's
// act_ref into tim_actref too); an empty list empties the cell.
void runCodeLookup(Session& s, Alias& line, CodeColumn c, const QString& field, const FinderRequest& r);

// The first row of the table that meets the condition over its alias t, in stored
// order; empty when none.
QVariantMap firstCodeRow(Database& db, const QString& table, const QString& where, const QVariantList& params);

// The tool tip of a non-empty department, client, project or activity cell: the
// header caption, " : " and the description in proper case, or "Client Code" and
// the like when the code is not found. Empty code (or another column): no change.
std::optional<QString> codeToolTip(Session& s, CodeColumn c, const CodeLine& line, const QString& code,
                                   const QString& headerCaption);

} // namespace qv
