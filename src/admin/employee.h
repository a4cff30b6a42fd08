#pragma once
// The staff details screen employee ("Employee Details"): every member of staff is
// a user, and this is where their row, rights, password and signature are made.
// StaffDetails holds the screen's rules over the buffered shared alias employee;
// EmployeeForm is the thin form over it.
#include "platform/ui/forms.h"
#include "screens/finder.h"

#include <QString>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace qv {

class Alias;
class Bindings;
class Grid;
class Session;

enum class StaffPage { Summary = 1, Name, Rights, Defaults, PermittedProjects, Rates, Skills };

// How a Save ended; when refused, the page to show and where the focus goes.
struct StaffSave {
    bool saved = false;
    StaffPage page = StaffPage::Name;
    bool focusPassword = false;   // the first password box, else the Code box
};

class StaffDetails {
public:
    // Opens the screen's work: the detail filters, code order, row buffering and the
    // first row in code order.
    explicit StaffDetails(Session& s);
    ~StaffDetails();
    StaffDetails(const StaffDetails&) = delete;
    StaffDetails& operator=(const StaffDetails&) = delete;

    // Buffering off, code order, detail filters cleared. Runs once.
    void close();

    Alias& staff() { return staff_; }
    bool editing() const { return editing_; }

    // The two password entries: working values of the screen, never fields of the row.
    QString password1, password2;
    void setpass();

    void add();
    void edit();
    // Checks the code and the entries; stores the row when both pass. A store that
    // refuses is reported and the screen stays editing.
    StaffSave save();
    void cancel();
    // Asks first; true when the row was deleted.
    bool remove();

    // Navigation in the staff table's current order, never past either end.
    void first();
    void previous();
    void next();
    void last();
    // The Summary list: its heading sets the order (1 code, 2 surname), a chosen row becomes current.
    void setOrder(int n);
    void choose(qint64 recno);
    // The look-up over the staff table, in code order; the chosen row stays current.
    FinderResult find(QWidget* parent = nullptr);

    // Checks of the Name page's code boxes as they are left: true when accepted
    // (an empty code always is); otherwise the message has been shown.
    bool checkJob(const QString& code);
    bool checkDepartment(const QString& code);
    bool checkLineManager(const QString& code);
    // The look-ups of those boxes; the chosen code is copied into the row.
    void lookupJob(QWidget* parent = nullptr);
    void lookupDepartment(QWidget* parent = nullptr);
    void lookupLineManager(QWidget* parent = nullptr);

    bool active() const;
    void setActive(bool on);

    // Defaults page: the leave of a default-code box (the shared checks, all but the
    // department's skipped while a look-up is open) and its look-up.
    bool leaveDefault(int box, const QString& code, bool* clear = nullptr);
    void lookupDefault(int box, QWidget* parent = nullptr);

    // Permitted Projects: Insert and Remove, the checks of the three code cells
    // (column 0 client, 1 project, 2 activity) and their look-ups.
    void insertPermitted();
    void removePermitted();
    bool checkPermitted(int column, const QString& code);
    void lookupPermitted(int column, const QString& caption, QWidget* parent = nullptr);

    // Rates: New Rate (an uncoded row reused while the staff code is empty), Remove Rate.
    void newRate();
    void removeRate();
    // Skills: New Skill (this member's row without a skill becomes current), Remove Skill.
    void newSkill();
    void removeSkill();
    // The detail lists follow the code the staff row holds now; true when it changed.
    bool followCode();

    // Asks for a bitmap and puts its picture into emp_sig (held until Save). A file
    // that is no picture is reported by ole_err and the old picture stays.
    bool loadSignature();

    // The code and surname shown under the heading "Employee".
    QString heading() const;

private:
    void afterMove();
    void followDetails();
    FinderResult lookup(const QString& key, const QString& caption, QWidget* parent);
    bool codeExists(const QString& alias, const QString& field, const QString& code);
    bool codeHeldElsewhere(const QString& code);
    void codeInUse();
    void storeFailed(const QString& what, const QString& reason);

    Session& s_;
    Alias& staff_;
    bool editing_ = false;
    bool closed_ = false;
    qint64 addedFrom_ = -1;   // the row current before Add; -1 when not adding
    QString detailCode_;      // the staff code the detail lists show
};

class EmployeeForm : public Dialog {
    Q_OBJECT
public:
    explicit EmployeeForm(Session& s, QWidget* parent = nullptr);
    ~EmployeeForm() override;

    StaffDetails& rules() { return *rules_; }
    QTabWidget* pages() const { return pgfEmployee_; }
    void showPage(StaffPage p);

    // The buttons' work, also for tests.
    void addOrSave();
    void editOrCancel();
    void deleteRow();
    void closeForm();

    void reject() override;

Q_SIGNALS:
    // F1 and Help ask for the screen's help topic
    void helpRequested(const QString& topic);

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void buildSummary(QWidget* page);
    void buildName(QWidget* page);
    void buildRights(QWidget* page);
    void buildDefaults(QWidget* page);
    void buildPermitted(QWidget* page);
    void buildRates(QWidget* page);
    void buildSkills(QWidget* page);
    void focusDetail(Grid* grid, int column);
    void showState();
    void refreshAll();
    void moved();
    void clearEntries();
    void showSignature();
    void pageChanged(int index);
    void runLookup(QLineEdit* box, void (StaffDetails::*fn)(QWidget*));

    Session& s_;
    std::unique_ptr<StaffDetails> rules_;
    Bindings* bindings_ = nullptr;
    bool closing_ = false;
    int lastPage_ = 0;

    QTabWidget* pgfEmployee_ = nullptr;
    QLineEdit* txtHeading_ = nullptr;
    Grid* grdSummary_ = nullptr;
    QLineEdit* txtCode_ = nullptr;
    QLineEdit* txtJobCode_ = nullptr;
    QLineEdit* txtDepartment_ = nullptr;
    QLineEdit* txtLineMgr_ = nullptr;
    QCheckBox* chkActive_ = nullptr;
    QLineEdit* txtPassword1_ = nullptr;
    QLineEdit* txtPassword2_ = nullptr;
    QLabel* imgSignature_ = nullptr;
    QPushButton* cmdSignature_ = nullptr;
    QPushButton* cmdAdd_ = nullptr;
    QPushButton* cmdEdit_ = nullptr;
    QPushButton* cmdDelete_ = nullptr;
    QPushButton* cmdClose_ = nullptr;
    QPushButton* cmdHelp_ = nullptr;
    Grid* grdPermitted_ = nullptr;
    Grid* grdRates_ = nullptr;
    Grid* grdSkills_ = nullptr;
    QList<QLineEdit*> defaultBoxes_;
    QList<QPushButton*> browseOnly_;   // Delete, Close, Help, the moves and Find
    QList<QWidget*> editOnly_;         // the pages' controls
};

// Opens the screen modally; returns when it is closed.
void employee(Session& s, QWidget* parent = nullptr);

} // namespace qv
