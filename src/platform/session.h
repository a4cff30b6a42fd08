#pragma once
// One Session per running program: the store, the Ui, the handler stack, the
// shared aliases and the system's global variables under their own names.
#include "platform/dates.h"
#include "platform/errors.h"
#include "platform/store/alias.h"
#include "platform/store/database.h"
#include "platform/ui/ui.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

namespace qv {

class Session {
public:
    explicit Session(Ui& ui);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Database& db() { return *db_; }
    Ui& ui() { return *ui_; }
    void setUi(Ui& ui) { ui_ = &ui; }
    ErrorHandlers& errors() { return errors_; }

    // ---- shared aliases ------------------------------------------------------
    // Opens (or reopens) an alias over a table; throws StoreError 1 when the table is absent.
    Alias& openAlias(const QString& name, const QString& table = {});
    bool hasAlias(const QString& name) const;
    // Throws StoreError when the alias is not open.
    Alias& alias(const QString& name);
    void closeAlias(const QString& name);
    void closeAllAliases();
    QStringList aliasNames() const;
    // Told when the data layer has opened the shared aliases afresh (a reindex, a new
    // database), so that a screen re-finds the rows it stood on. Returns an id to drop.
    int onReopened(std::function<void()> fn);
    void dropReopened(int id);
    void notifyReopened();

    // ---- clock ---------------------------------------------------------------
    QDate today() const;
    QDateTime now() const;   // local time
    void setClock(std::function<QDateTime()> localNow);

    // ---- environment ---------------------------------------------------------
    DateSettings dates;
    bool exactCompare = false;   // plain "=" on text is inexact for the session
    int lockRetryMs = 1000;      // a record lock is retried for one second
    QString currencySymbol = QStringLiteral("\u00a3");
    int decimals = 2;
    QString programFolder;       // the folder the program started in

    // ---- the system's global variables, with their defaults ----------------
    QString main_user;
    bool gooduser = false;
    bool Administrator = false;
    bool AllowViewAll = true;
    bool AllowPost = true;
    bool AllowAdd = true;
    bool allowinvoicing = true;
    bool allowclientadmin = false;
    bool allowuserprt = false;
    bool AllowLock = true;
    qint64 current_log = 0;
    bool filesopen = true;
    QStringList vocab;
    QString vocDepartment, vocClient, vocProject, vocActivity, vocSubActTS;
    QDate mFromDate, mToDate;
    QString mdepcode, mcltcode, mprjcode, mactcode, mempcode;
    QString msubact, mprjmgr, mlinemgr;   // a report run's sub-activity and manager codes
    QString mdayscale, mRepName;
    // The progress summary's period, left for its layout.
    QDate s_date, f_date;
    QString cMonthEnd, FilterName;
    int nPeriodType = 1;
    bool pbOK_To_Search = true;
    QString _field_name;
    QString day_of_week;
    QString myProject;
    // The hand-over to the allocation screens, with myProject.
    QString myClient, myActivity;
    QString myDateRange;         // the client enquiry's "[All Dates]" or "[Selected Dates]"
    qint64 myActRef = 0;
    QString current_person;
    QString current_client = QStringLiteral("zzzzzz");   // the client of the expense sheet's current line
    QString vandryCompany, vandryMaterials;   // Vandry's company table and vdy_mats, once found this session
    QVariant _lines;
    int nStage = 1;              // the stage shown by the export and import wizards
    QString progdir, tempdir;
    QString cNewPath;            // the folder handed to a new database
    bool bUseAsDefault = false;  // the new database becomes the configured one
    QString caption;             // the main window's title, set at every opening of the database
    // Set by the start-up program: the exit routine, and what puts the caption on the main window.
    std::function<void()> quit;
    std::function<void(const QString&)> showCaption;
    // The import definitions: the title chosen in the list and the wizard's first action.
    QString cImpDesc;
    bool bContinue = true;        // false once the MPX locations screen was cancelled
    QString cAction;
    QString cDefaultOverTime;    // the overtime class of seeded lines, set when the weekly timesheet opens
    // The desktop's "open" of a mail or web link, false when nothing on the desktop
    // takes it; unset, the desktop services open it.
    std::function<bool(const QString& url)> shellOpen;

    // The vocabulary term n (1-based), empty when absent.
    QString vocabTerm(int n) const;

private:
    std::unique_ptr<Database> db_;
    Ui* ui_;
    ErrorHandlers errors_;
    QHash<QString, std::shared_ptr<Alias>> aliases_;
    std::function<QDateTime()> clock_;
    QMap<int, std::function<void()>> reopened_;
    int nextReopened_ = 0;
};

} // namespace qv
