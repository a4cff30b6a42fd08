#pragma once
// The pop-up uplifts (frmUplifts, "Uplift Rates"): the overtime class of the
// timesheet's current line and its multiplier, written whenever the pop-up closes
// unless the line's class may not change. No rate or total follows the multiplier.
#include "platform/ui/forms.h"
#include "sheets/notes.h"

#include <QList>
#include <QString>

class QTreeWidget;

namespace qv {

class Alias;
class Database;
class Session;

struct UpliftRow {
    QString up_lett;
    double up_rate = 0;
    QString up_char;
    QString up_desc;
    bool up_def = false;
};

// Every row of uplifts by ascending multiplier (stored order among equals).
QList<UpliftRow> upliftRows(Database& db);
// The row the list opens on: the line's own class, else the default class, else the
// first row; -1 for an empty table. Closing without a choice then keeps the class.
int upliftStartRow(const QList<UpliftRow>& rows, const QString& lineClass);
// Whether the line's class may change: not on a read-only sheet, nor on a locked line
// under cfg_alloc for a user who is not an administrator.
bool mayChangeUplift(Session& s, bool sheetReadOnly, bool lineLocked);
// tim_ot and tim_uplift of the line from the row.
void writeUplift(Alias& line, const UpliftRow& row);

class frmUplifts : public Dialog {
    Q_OBJECT
public:
    frmUplifts(Session& s, Alias& line, LineAccess access, QWidget* parent = nullptr);
    static constexpr const char* HelpTopic = "Uplift Rates";
    int highlighted() const;
    void highlight(int row);

Q_SIGNALS:
    void helpRequested(const QString& topic);

protected:
    void done(int r) override;

private:
    Session& s_;
    Alias& line_;
    LineAccess access_;
    qint64 recno_ = 0;
    QList<UpliftRow> rows_;
    bool written_ = false;
    QTreeWidget* lstUplifts = nullptr;
};

// uplifts: the pop-up, modal, over the line the alias stands on. access.editable
// says whether the sheet may be written at all; the line's lock is tested here.
void uplifts(Session& s, Alias& line, const LineAccess& access, QWidget* parent = nullptr);

} // namespace qv
