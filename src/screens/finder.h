#pragma once
// The shared look-up form: lists the codes a user may choose for a code box,
// finds a row by the beginning of its key, and closes with the chosen row current
// in the list's table (a shared table, or one of the work tables tmp_clt, tmp_proj,
// tmp_act, line_mgr), from which the caller copies the code.
#include "platform/ui/forms.h"
#include "screens/accessrule.h"

#include <QVariant>
#include <QVector>
#include <optional>

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace qv {

class Alias;
class Session;

struct FinderRequest {
    QVariant value;                 // the caller's current value (text, or a date for months/datelist)
    QString key;                    // employee, line_mgr, months, client, department, datelist, stages,
                                    // project, activity, uplifts, charge, job, vat_rate
    QString caption;
    QString source = QStringLiteral("time_sec");   // the alias whose current row the look-up is for
    QString cltField = QStringLiteral("clt_code");
    QString prjField = QStringLiteral("prj_code");
    // The line's values when the caller holds them itself; otherwise they are read
    // from the source alias's current row.
    std::optional<LineContext> line;
};

// Where a key's list lives and which columns it shows.
struct FinderList {
    QString alias;       // the shared alias or work table listed
    QString codeField;
    QString descField;
};

struct FinderResult {
    bool found = false;  // a row was current at closing
    QString code;
    QString desc;
    qint64 recno = 0;
};

// The line the look-up works for: the request's, or the source row's.
LineContext finderLine(Session& s, const FinderRequest& r);
// Builds (or takes) the list of the key; work tables are rebuilt each time. Throws
// StoreError for a key outside the thirteen.
FinderList buildFinderList(Session& s, const FinderRequest& r);
QString finderTitle(const FinderRequest& r);

class Finder : public Dialog {
    Q_OBJECT
public:
    Finder(Session& s, const FinderRequest& r, QWidget* parent = nullptr);

    // Search as typing does: the first key beginning with the text, else the first
    // after it, else no row.
    void search(const QString& text);
    void first();
    void previous();
    void next();
    void last();
    void select();

    int currentRow() const { return current_; }
    int rowCount() const { return int(rows_.size()); }
    FinderResult result() const;
    const FinderList& list() const { return list_; }

private:
    struct Item {
        qint64 recno;
        QString code;       // as shown
        QString key;        // as searched: upper-case text, or yyyyMMdd for dates
        QString desc;
    };
    void load();
    void setCurrent(int row);

    Session& s_;
    FinderRequest req_;
    FinderList list_;
    QVector<Item> rows_;
    bool sortedByCode_ = false;
    int current_ = -1;
    QLineEdit* txtSearch_ = nullptr;
    QTableWidget* grdList_ = nullptr;
    QLineEdit* txtCode_ = nullptr;
    QLineEdit* txtDesc_ = nullptr;
    QPushButton* cmdSelect_ = nullptr;
};

// Runs the look-up modally through the Ui; the chosen row stays current in the
// list's alias (at eof when no row was current).
FinderResult finder(Session& s, const FinderRequest& r, QWidget* parent = nullptr);

} // namespace qv
