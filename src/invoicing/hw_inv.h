#pragma once
// The invoice preparation screen hw_inv "Quorvella Invoice Module" and its pick list
// clt_list "Clients and Projects". The screen works on an InvoicePrep whose
// UpdateFiles has run; closing it, by Exit or by the close box, runs Down_Load.
#include "invoicing/qvl_inv.h"
#include "platform/ui/forms.h"

#include <functional>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qv {

class Grid;
class NavBtn;

class CltListPicker : public Dialog {
    Q_OBJECT
public:
    // Opens on the row with this record number. Lists clt_list, or another table
    // with the same four columns, narrowed and ordered by its caller.
    CltListPicker(Session& s, qint64 startRecno, QWidget* parent = nullptr,
                  const QString& table = QStringLiteral("clt_list"), const std::function<void(Alias&)>& narrow = {});
    ~CltListPicker() override;
    Grid* grid() const { return grdList_; }
    qint64 chosen() const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    std::unique_ptr<Alias> list_;
    Grid* grdList_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
};

class HwInvForm : public Dialog {
    Q_OBJECT
public:
    HwInvForm(Session& s, InvoicePrep& prep, QWidget* parent = nullptr);

    InvoicePrep& prep() { return prep_; }
    Grid* timeGrid() const { return grdTime_; }
    Grid* expnGrid() const { return grdExpn_; }
    // Shows the preparation values and both grids afresh.
    void redraw();
    // The screen's recalculation and redraw.
    void recalc();
    void tag(Grid* g);
    void tagAll(Grid* g, bool on);
    void invert(Grid* g);
    void openPickList();
    void exitScreen();

    void done(int r) override;

protected:
    bool event(QEvent* e) override;

private:
    QWidget* gridGroup(Grid* g, const QString& suffix, QWidget* parent);
    void readRequired();
    void choosePreBilling(const QString& which);

    Session& s_;
    InvoicePrep& prep_;
    QLineEdit* txtCltName_ = nullptr;
    QLineEdit* txtProjName_ = nullptr;
    Grid* grdTime_ = nullptr;
    Grid* grdExpn_ = nullptr;
    QLineEdit* txtSuggestedValue_ = nullptr;
    QLineEdit* txtSuggestedVat_ = nullptr;
    QLineEdit* txtOperatorAmt_ = nullptr;
    QLineEdit* txtOperatorVAT_ = nullptr;
    NavBtn* nav_ = nullptr;
    QPushButton* cmdList_ = nullptr;
    QPushButton* cmdPreBill_ = nullptr;
    QRadioButton* optAll_ = nullptr;
    QRadioButton* optCurrent_ = nullptr;
    QPushButton* cmdExit_ = nullptr;
    bool closing_ = false;
};

// The index of the tag column in both grids.
inline constexpr int TimeTagColumn = 9;
inline constexpr int ExpnTagColumn = 8;

} // namespace qv
