#pragma once
// adm_form, the base administration screen of the class library: a page frame
// with "Summary" (a read-only grid of two columns whose headers sort by index
// orders 1 and 2) and "Details" (the code box, nav_btn and confirm_new), and the
// buttons New, Next, Delete and OK that every derived screen re-captions, hides
// or fills with its own behaviour.
#include "platform/ui/forms.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <memory>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QVBoxLayout;

namespace qv {

class Alias;
class Bindings;
class CodeEntry;
class CodeRules;
class ConfirmNew;
class Grid;
class NavBtn;
class Session;

class AdmForm : public Dialog {
    Q_OBJECT
public:
    AdmForm(Session& s, QWidget* parent = nullptr);
    ~AdmForm() override;

    void setCaption(const QString& caption) { setWindowTitle(caption); }
    QString caption() const { return windowTitle(); }

    // The Summary grid's record source and the fields of its two columns.
    void setSummarySource(Alias& table, const QString& field1, const QString& field2);
    void setSummaryHeaders(const QString& header1, const QString& header2);
    Grid* summaryGrid() const { return grid_; }

    // The table the screen selects when activated (nav_btn acts on it); by default
    // the Summary grid's record source.
    void setTable(const QString& alias) { table_ = alias; }
    Alias* selectedTable() const;

    // Orders the table by its n-th index order (a header click) and goes to its first row.
    void sortBy(int order);
    // Re-reads the grid and the bound controls from the table.
    void redraw();

    QTabWidget* pages() const { return pgfAdmin_; }
    QWidget* detailsPage() const;
    QLineEdit* codeBox() const { return txtCode_; }
    QLabel* codeLabel() const { return lblCode_; }
    NavBtn* navigation() const { return nav_; }
    ConfirmNew* confirm() const { return confirm_; }
    QPushButton* newButton() const { return cmdNew_; }
    QPushButton* nextButton() const { return cmdNext_; }
    QPushButton* deleteButton() const { return cmdDelete_; }
    QPushButton* okButton() const { return cmdOK_; }
    Bindings& bindings() const { return *bindings_; }

    // The code-entry protocol with the screen's rules: New, Enter and Esc in the code
    // box (or the tick and the cross), Delete, and the closing button.
    void useCodeEntry(CodeRules& rules);
    // Null until useCodeEntry, or while the screen's table is not open.
    CodeEntry* codeEntry();
    void startNew();
    void enterCode();
    void escapeCode();
    void deleteRow();
    // The closing button: a row without a code goes; otherwise closing() runs first.
    void closeScreen();
    void done(int result) override;

protected:
    // Binds the code box to alias.field: disabled until New, upper case.
    void bindCodeBox(const QString& alias, const QString& field);
    // Adds a row to the Details page, under the code box.
    void addDetailsRow(const QString& caption, QWidget* control);
    // Puts a button of the derived screen into the button row, before another.
    void insertButton(QPushButton* b, QPushButton* before);
    void showEvent(QShowEvent* e) override;
    // Run when the screen is shown (activated).
    virtual void activated() {}
    // Run after every redraw, for the controls the bindings do not show.
    virtual void refreshed() {}
    // Run after code entry has ended and the controls are unlocked.
    virtual void entryEnded() {}
    // Run by the closing button before the screen closes, unless a row without a code went.
    virtual void closing() {}
    // The box that takes the focus after code entry: the first data control.
    virtual QWidget* firstDataBox() const;
    bool eventFilter(QObject* o, QEvent* e) override;

    Session& s_;

private:
    // Code entry locks the data controls, the navigation, New, the drill-down, Delete and the grid.
    void setEntryLocks(bool entering);
    QList<QWidget*> dataControls() const;

    std::unique_ptr<Bindings> bindings_;
    CodeRules* rules_ = nullptr;
    std::unique_ptr<CodeEntry> entry_;
    QTabWidget* pgfAdmin_ = nullptr;
    QVBoxLayout* summaryLayout_ = nullptr;
    std::unique_ptr<FormRows> detailsRows_;
    QHBoxLayout* buttonRow_ = nullptr;
    Grid* grid_ = nullptr;
    QString field1_, field2_;
    QString header1_ = QStringLiteral("Code"), header2_ = QStringLiteral("Description");
    QString table_;
    QLabel* lblCode_ = nullptr;
    QLineEdit* txtCode_ = nullptr;
    NavBtn* nav_ = nullptr;
    ConfirmNew* confirm_ = nullptr;
    QPushButton* cmdNew_ = nullptr;
    QPushButton* cmdNext_ = nullptr;
    QPushButton* cmdDelete_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
};

} // namespace qv
