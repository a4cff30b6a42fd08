#pragma once
// The procedures the main menu's bars run instead of opening a screen directly:
// they choose between screens by the configuration, check the invoicing right,
// prepare the variables and work tables a screen expects, and create the screens
// of the class library with their bindings.
#include <QString>
#include <QStringList>
#include <QVariant>

namespace qv {

class MainWindow;
class ScreenOpeners;
class Session;

// The mail reminder's link, every part percent-encoded so that an address cannot
// add headers of its own.
QString mailReminderLink(const QString& email);

// A client or project code beginning with this character is a placeholder row.
inline constexpr QChar PlaceholderMark = QChar(5);

enum class BudgetView { Charges, Costs, Summary };

class MenuProcs {
public:
    MenuProcs(Session& s, const ScreenOpeners& openers, MainWindow* window);

    // The screens a procedure opens, for enabling its bar.
    QStringList timesheetScreens() const;
    // True while every one of the screens exists.
    bool exist(const QStringList& screens) const;
    QStringList expenseScreens() const;

    void mailReminder();
    void timesheetEntry();
    void expenseEntry();
    // File > Print Reports; the icon menu's Reports button leaves activity on its first order.
    void reportPrinting(bool fromIconMenu = false);
    void reportTemplates();
    void workingTimeQuery();
    void clientScreen();
    void globalActivities();
    void functionScreen();
    void departmentScreen();
    void budgetScreen(BudgetView view);
    // Manage (qvl_inv), Edit (edt_inv) or Print (inv_prnt) Invoices, after the right check.
    void invoicing(const QString& screen);
    void resetInvoices();
    void newDatabase();
    void userAccessLog();
    void reportCatalogueEditor();

    // Opens a screen or program through its opener.
    void open(const QString& screen, const QVariant& arg = {}) const;

private:
    bool timeType() const;
    void restoreReportOrders(int activityOrder);
    // A report entry: criteria emptied for the run and put back after it, then the orders.
    void runReportEntry(const QString& mode, bool keepRange, int activityOrder);

    Session& s_;
    const ScreenOpeners& openers_;
    MainWindow* window_;
};

} // namespace qv
