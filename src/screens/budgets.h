#pragma once
// budgets, the project budget screen of the class library: page "Budget Summary"
// with a grid over the projects, page "Monthly Details" with a grid over the
// current project's monthly rows, and the buttons Add Row, Delete Row (enabled
// only while the monthly page is active), Exit and Update Actuals. Its views
// charges, costs and summary are created by the Budgets menu.
#include "platform/ui/forms.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <functional>

class QPushButton;
class QTabWidget;
class QVBoxLayout;

namespace qv {

class Alias;
class Grid;
class Session;

class Budgets : public Dialog {
    Q_OBJECT
public:
    Budgets(Session& s, QWidget* parent = nullptr);
    ~Budgets() override;

    // The monthly rows are those of the project row now current, code for code.
    static void filterMonths(Alias& project, Alias& months);

    // The grids' record sources: page 1 the projects, page 2 their monthly rows.
    void setSources(Alias& project, Alias& months);
    // Binds column n (from 1) of a page's grid to a field; an empty header keeps the
    // class's own caption for the column.
    void bindColumn(int page, int column, const QString& field, const QString& header = {});
    // The month column: bud_month as text two wide, right-aligned.
    void bindMonthColumn(int page, int column, const QString& header = {});
    // A read-only column showing the sum of these fields of the row.
    void bindSumColumn(int page, int column, const QStringList& fields, const QString& header = {});
    // Builds the grids from the bound columns (done when the screen is shown).
    void prepare();

    Grid* grid(int page) const;
    QTabWidget* pages() const { return pgfBudgets_; }
    QPushButton* addRowButton() const { return cmdAddRow_; }
    QPushButton* deleteRowButton() const { return cmdDelRow_; }
    QPushButton* exitButton() const { return cmdExit_; }
    QPushButton* updateButton() const { return cmdUpdate_; }

protected:
    // The class's own header caption of a column, empty when it has none.
    void setOwnHeader(int page, int column, const QString& header);
    void showEvent(QShowEvent* e) override;
    // The monthly page was entered (true) or left (false).
    virtual void monthlyPage(bool entered);

    Session& s_;

private:
    struct Column {
        QString field;
        QString header;
        bool month = false;
        QStringList sum = {};
    };
    void bind(int page, int column, Column c);
    void projectMoved();

    QTabWidget* pgfBudgets_ = nullptr;
    QVBoxLayout* pageLayout_[2] = {nullptr, nullptr};
    Grid* grids_[2] = {nullptr, nullptr};
    QList<Column> columns_[2];
    QStringList own_[2];
    Alias* project_ = nullptr;
    Alias* months_ = nullptr;
    QPushButton* cmdAddRow_ = nullptr;
    QPushButton* cmdDelRow_ = nullptr;
    QPushButton* cmdExit_ = nullptr;
    QPushButton* cmdUpdate_ = nullptr;
};

} // namespace qv
