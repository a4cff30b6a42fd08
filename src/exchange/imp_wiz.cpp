/*
 * Puts the import wizard on screen: one page per stage, with the rules, the checks and the stage
 * number kept by ImportWizard. Title, format, overwrite rule and grid cells are passed to the
 * wizard as soon as they are entered, so there is no final save. Next and Back first store what is
 * still being edited, then let the wizard move or refuse, and stages redraws the dialog from the
 * stage the wizard reports. Where the wizard needs another screen, it calls back through hooks set
 * in the constructor.
 */
#include "exchange/imp_wiz.h"

#include "admin/admscreens.h"
#include "exchange/fields.h"
#include "exchange/mpx_def.h"
#include "platform/session.h"
#include "platform/ui/grid.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qv {

frmImp_Wiz::frmImp_Wiz(Session& s, ImportDefinitions& defs, const QString& action, QWidget* parent)
    : Dialog(parent), s_(s), wiz_(s, defs, action) {
    setObjectName(QStringLiteral("frmImp_Wiz"));
    lblHeading_ = label(QStringLiteral("lblHeading"), {}, this);
    QFont f = lblHeading_->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    lblHeading_->setFont(f);
    edtDescription_ = new QPlainTextEdit(this);
    edtDescription_->setObjectName(QStringLiteral("edtDescription"));
    edtDescription_->setReadOnly(true);
    edtDescription_->setFocusPolicy(Qt::NoFocus);
    edtDescription_->setMaximumHeight(110);

    // Pages must be added in stage order, because stages shows page n - 1 for stage n; the empty
    // last page keeps stage 5 within the stack.
    pages_ = new QStackedWidget(this);
    // stage 1
    auto* p1 = new QWidget(pages_);
    FormRows r1(p1);
    txtImpTitle_ = r1.row(QStringLiteral("Import Definition Title"), new QLineEdit(p1));
    txtImpTitle_->setObjectName(QStringLiteral("txtImpTitle"));
    txtImpTitle_->setMaxLength(40);
    pages_->addWidget(p1);
    // stage 2
    auto* p2 = new QWidget(pages_);
    FormRows r2(p2);
    cboFormat_ = r2.row(QStringLiteral("Data Format"), new QComboBox(p2));
    cboFormat_->setObjectName(QStringLiteral("cboFormat"));
    cboFormat_->addItems(importFormatTexts());
    pages_->addWidget(p2);
    // stage 3
    auto* p3 = new QGroupBox(pages_);
    p3->setObjectName(QStringLiteral("opgOverwrite"));
    opgOverwrite_ = new QButtonGroup(p3);
    auto* v3 = new QVBoxLayout(p3);
    const QStringList rules = {QStringLiteral("Allow overwite without prompt"),
                               QStringLiteral("Prompt before overwriting data"), QStringLiteral("Never overwrite")};
    // The button ids run from 1 to 3 and are the very numbers stored as the overwrite rule. A new
    // definition is created with rule 1, so it comes up with the first choice checked.
    for (int i = 0; i < rules.size(); ++i) {
        auto* b = new QRadioButton(rules.at(i), p3);
        b->setObjectName(QStringLiteral("optOverwrite%1").arg(i + 1));
        opgOverwrite_->addButton(b, i + 1);
        v3->addWidget(b);
    }
    pages_->addWidget(p3);
    // stage 4
    Alias& list = s.alias(QStringLiteral("imp_list"));
    grdFiles_ = new Grid(s, list, pages_);
    grdFiles_->setObjectName(QStringLiteral("grdFiles"));
    GridColumn use{QStringLiteral("use")};
    use.tick = true;
    use.header = QStringLiteral(" ");
    // The handler gets only the new value, so the table it belongs to is read from the record
    // imp_list stands on.
    use.left = [this](const QVariant& v) {
        wiz_.setUse(s_.alias(QStringLiteral("imp_list")).text(QStringLiteral("file_name")), v.toBool());
    };
    grdFiles_->addColumn(std::move(use));
    grdFiles_->addColumn({QStringLiteral("file_name"), {}, QStringLiteral("Target Table"), 0, true});
    GridColumn path{QStringLiteral("datapath"), {}, QStringLiteral("Source Table for Import"), 260};
    path.left = [this](const QVariant& v) {
        wiz_.setSourcePath(s_.alias(QStringLiteral("imp_list")).text(QStringLiteral("file_name")), v.toString());
    };
    grdFiles_->addColumn(std::move(path));
    // Both columns show a constant text and have no field behind them; gridClicked recognises them
    // by position, as columns 3 and 4. A column added before them would shift those numbers.
    const auto dots = [](const GridRow&) { return QVariant(QStringLiteral("...")); };
    GridColumn filePath{{}, dots, QStringLiteral("File Path"), 70, true};
    GridColumn fieldsCol{{}, dots, QStringLiteral("Fields"), 70, true};
    grdFiles_->addColumn(std::move(filePath));
    grdFiles_->addColumn(std::move(fieldsCol));
    onSignal(grdFiles_, &QAbstractItemView::clicked, s.errors(),
             [this](const QModelIndex& i) { gridClicked(i.row(), i.column()); }, objectName());
    pages_->addWidget(grdFiles_);
    // stage 5
    pages_->addWidget(new QWidget(pages_));

    cmdBack_ = button(QStringLiteral("cmdBack"), QStringLiteral("< Back"), this);
    cmdNext_ = button(QStringLiteral("cmdNext"), QStringLiteral("Next"), this);
    cmdCancel_ = button(QStringLiteral("cmdCancel"), QStringLiteral("Cancel"), this);
    QPushButton* help = helpButton(s, [] { return QString::fromLatin1(ImportHelpTopic); }, this);
    for (QPushButton* b : {cmdBack_, cmdCancel_, help}) b->setAutoDefault(false);
    setDefaultButton(cmdNext_);
    onSignal(cmdNext_, &QPushButton::clicked, s.errors(), [this](bool) { next(); }, objectName());
    onSignal(cmdBack_, &QPushButton::clicked, s.errors(), [this](bool) { back(); }, objectName());
    // The title is stored even on Cancel, and ImportDefinitions::endNew drops only definitions
    // with a blank title. A new definition cancelled after a title was typed therefore stays in
    // the list.
    connect(cmdCancel_, &QPushButton::clicked, this, [this] {
        storeTitle();
        reject();
    });

    onSignal(txtImpTitle_, &QLineEdit::editingFinished, s.errors(), [this] { storeTitle(); }, objectName());
    // activated and idClicked fire on the user's choice only, so filling the controls in stages
    // does not write the values back.
    onSignal(cboFormat_, &QComboBox::activated, s.errors(),
             [this](int i) { wiz_.setFormat(cboFormat_->itemText(i)); }, objectName());
    onSignal(opgOverwrite_, &QButtonGroup::idClicked, s.errors(), [this](int id) { wiz_.setOverwrite(id); },
             objectName());

    // These hooks let ImportWizard open screens without knowing any widget. They capture this,
    // which is sound because wiz_ is a member and goes with the dialog.
    wiz_.focusTitle = [this] { txtImpTitle_->setFocus(); };
    wiz_.showMpx = [this] { mpx_def(s_, QStringLiteral("Edit"), wiz_.title(), this); };
    wiz_.showFields = [this](FieldChooser& c) {
        frmFields dlg(s_, c, this);
        s_.ui().execDialog(dlg);
    };

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblHeading_);
    layout->addWidget(edtDescription_);
    layout->addWidget(pages_, 1);
    layout->addLayout(buttonRow({help, cmdCancel_, cmdBack_, cmdNext_}));
    resize(720, 460);
    stages();
}

// Leaving the box and pressing Next can both end here for the same text, so an unchanged title is
// not written again.
void frmImp_Wiz::storeTitle() {
    if (wiz_.stage() == 1 && txtImpTitle_->text().trimmed() != wiz_.title()) wiz_.setTitle(txtImpTitle_->text());
}

void frmImp_Wiz::stages() {
    const int n = wiz_.stage();
    setWindowTitle(wiz_.caption());
    lblHeading_->setText(ImportWizard::heading(n));
    edtDescription_->setPlainText(ImportWizard::description(n));
    pages_->setCurrentIndex(n - 1);
    cmdNext_->setText(ImportWizard::nextCaption(n));
    cmdCancel_->setVisible(n == 1);
    setCancelButton(n == 1 ? cmdCancel_ : nullptr);
    // Stage 1 has nothing before it, and an existing definition starts at stage 2 because its
    // title may not change.
    cmdBack_->setEnabled(n > 2 || (n == 2 && wiz_.isNew()));
    if (n == 1) {
        txtImpTitle_->setText(wiz_.title());
        txtImpTitle_->setFocus();
    } else if (n == 2) {
        const int at = cboFormat_->findText(wiz_.format());
        cboFormat_->setCurrentIndex(at < 0 ? 0 : at);
        cboFormat_->setFocus();
    } else if (n == 3) {
        if (QAbstractButton* b = opgOverwrite_->button(wiz_.overwrite())) b->setChecked(true);
    } else if (n == 4) {
        grdFiles_->refresh();
        grdFiles_->setFocus();
    }
}

// The title and the open grid cell are stored first, since wiz_.next checks the stored values and
// not the controls. It returns true only at stage 5; a refused step returns false with the stage
// unchanged, and stages then shows the same page again.
void frmImp_Wiz::next() {
    storeTitle();
    if (wiz_.stage() == 4) grdFiles_->leaveCell();
    if (wiz_.next()) {
        accept();
        return;
    }
    stages();
    if (wiz_.stage() == 4) grdFiles_->refresh();
}

void frmImp_Wiz::back() {
    if (wiz_.stage() == 4) grdFiles_->leaveCell();
    wiz_.back();
    stages();
}

// Grid rows and wiz_.tables() follow the same record order, so the row number finds the table. A
// row outside the list yields a default entry with an empty name and is ignored.
void frmImp_Wiz::gridClicked(int row, int column) {
    if (column != 3 && column != 4) return;
    grdFiles_->leaveCell();
    const QString table = wiz_.tables().value(row).table;
    if (table.isEmpty()) return;
    if (column == 3) wiz_.chooseFile(table);
    else wiz_.chooseFields(table);
    grdFiles_->refresh();
}

void imp_wiz(Session& s, ImportDefinitions& defs, const QString& action, QWidget* parent) {
    frmImp_Wiz dlg(s, defs, action, parent);
    s.ui().execDialog(dlg);
}

} // namespace qv
