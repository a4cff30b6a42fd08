#pragma once
// The form rates "Rates": one page per small code table (VAT rates, uplift rates,
// period endings), each a grid typed into in place with New and Delete. However
// the form closes, the rates' five-character text copies are rewritten.
#include "platform/ui/forms.h"

#include <array>

class QPushButton;
class QTabWidget;

namespace qv {

class Alias;
class Grid;
class MainWindow;
class Session;

// vat_text and up_char of every row rewritten from their rates, in one transaction.
void rewriteRateTexts(Session& s);

class RatesForm : public Dialog {
    Q_OBJECT
public:
    // page: 1 VAT rates, 2 uplift rates, 3 period endings.
    RatesForm(Session& s, int page, QWidget* parent = nullptr);

    QTabWidget* pages() const { return pgfRates_; }
    int currentPage() const;   // 1-based
    Grid* grid(int page) const { return pages_.at(std::size_t(page - 1)).grid; }
    QPushButton* newButton(int page) const { return pages_.at(std::size_t(page - 1)).cmdNew; }
    QPushButton* deleteButton(int page) const { return pages_.at(std::size_t(page - 1)).cmdDelete; }
    QPushButton* okButton() const { return cmdOK_; }
    // The help topic of the page showing.
    QString helpTopic() const;

    void addRow(int page);
    void deleteRow(int page);
    void done(int result) override;

private:
    struct Page {
        Alias* alias = nullptr;
        Grid* grid = nullptr;
        QPushButton* cmdNew = nullptr;
        QPushButton* cmdDelete = nullptr;
        int newFocus = 0;      // the column the cursor goes to after New
        int deleteFocus = 0;   // and after Delete
    };
    void focusCell(int page, int column);

    Session& s_;
    QTabWidget* pgfRates_ = nullptr;
    std::array<Page, 3> pages_;
    QPushButton* cmdOK_ = nullptr;
    bool rewritten_ = false;
};

// The Administration bars' opener.
void openRates(Session& s, int page, QWidget* parent);

} // namespace qv
