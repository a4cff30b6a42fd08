/*
 * Shows a report layout as a canvas of stacked bands and lets the user edit it through
 * LayoutDesign, which owns the data. Handlers call a LayoutDesign setter, show lastError() if it
 * refuses, and mostly end in rebuild(), which redraws the canvas and lists from the layout.
 * Graphics do not survive a rebuild, so the selection is kept as the index pair selBand_ and
 * selItem_. The layout is in points and the canvas in pixels, with bandTops_ linking the two for
 * drops. Closing passes through done(), which offers to save.
 */
#include "platform/report/designer.h"

#include "platform/desktop/helpviewer.h"
#include "platform/report/preview.h"
#include "platform/report/renderer.h"
#include "platform/store/storeerror.h"
#include "platform/ui/ui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPen>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv {

namespace {

constexpr double kScale = 1.5;     // screen pixels per point
constexpr double kCaption = 16;    // the band's name bar, in pixels

// Group numbers are stored from 0 and shown from 1, so group 0 on "City" reads "Group Header 1:
// City". QList::value() gives an empty expression for a group out of range, where indexing would
// fail. The number is filled in before the expression, so a "%1" typed in an expression is left as
// it is.
QString bandTitle(const ReportLayout& l, const ReportBand& b) {
    switch (b.kind) {
    case BandKind::Title: return QStringLiteral("Title");
    case BandKind::PageHeader: return QStringLiteral("Page Header");
    case BandKind::GroupHeader:
        return QStringLiteral("Group Header %1: %2").arg(b.group + 1).arg(l.groups.value(b.group).expression);
    case BandKind::Detail: return QStringLiteral("Detail");
    case BandKind::GroupFooter:
        return QStringLiteral("Group Footer %1: %2").arg(b.group + 1).arg(l.groups.value(b.group).expression);
    case BandKind::PageFooter: return QStringLiteral("Page Footer");
    case BandKind::Summary: return QStringLiteral("Summary");
    }
    // Reached only if kind holds a value outside the enum.
    return {};
}

// The order here is the order of rows in the page size box. The id travels as item data, so rows
// can be added or moved without changing what applyPage() reads. The first entry is also the one
// shown for a size not listed.
const QList<QPair<QString, QPageSize::PageSizeId>>& pageSizes() {
    static const QList<QPair<QString, QPageSize::PageSizeId>> sizes{
        {"A4", QPageSize::A4}, {"A5", QPageSize::A5}, {"A3", QPageSize::A3},
        {"Letter", QPageSize::Letter}, {"Legal", QPageSize::Legal}};
    return sizes;
}

// An item on the canvas; dropping it moves the item in the layout.
class ItemGraphic : public QGraphicsRectItem {
public:
    // The rectangle is given in scene pixels and pos() starts at (0, 0), so pos() later holds just
    // the distance dragged. The band and item numbers are indexes into the layout as it was when
    // drawn; a change that shifts them needs a rebuild before this graphic is used again.
    ItemGraphic(ReportDesigner& d, int band, int item, const QRectF& r)
        : QGraphicsRectItem(r), d_(d), band_(band), item_(item), origin_(r.topLeft()) {
        setFlags(ItemIsMovable | ItemIsSelectable);
    }
    int band() const { return band_; }
    int item() const { return item_; }

protected:
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* e) override {
        QGraphicsRectItem::mouseReleaseEvent(e);
        // A plain click also ends here. With no movement it must not change the layout or cause a
        // redraw.
        if (pos() == QPointF()) return;
        // The drop point is the starting corner plus the drag: a corner at (30, 46) dragged 15
        // pixels right is reported as (45, 46), still in scene pixels.
        d_.itemDropped(band_, item_, origin_ + pos());
    }

private:
    ReportDesigner& d_;
    int band_, item_;
    QPointF origin_;
};

// The range is set before the value, so a starting value outside lo to hi is clamped. Values are
// held to one decimal. The object name is what the widget can be found by at run time.
QDoubleSpinBox* spin(QWidget* parent, const char* name, double lo, double hi, double value) {
    auto* s = new QDoubleSpinBox(parent);
    s->setObjectName(QLatin1String(name));
    s->setRange(lo, hi);
    s->setDecimals(1);
    s->setValue(value);
    return s;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    // Push buttons in a QDialog are auto-default, so without this Enter in a text or number box
    // could press one of them as well as finishing the edit.
    b->setAutoDefault(false);
    return b;
}

QLineEdit* edit(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

QCheckBox* check(QWidget* parent, const char* name, const QString& caption) {
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(QLatin1String(name));
    return c;
}

} // namespace

// The design and evaluator are held by reference and must outlive the dialog. A null rows is
// allowed and turns preview off. Widgets are filled before the signals are connected, so setting
// the starting page values does not run applyPage() and touch the design.
ReportDesigner::ReportDesigner(Ui& ui, LayoutDesign& design, ReportEvaluator& evaluator, RowSource* rows,
                               QWidget* parent)
    : QDialog(parent), ui_(ui), design_(design), evaluator_(evaluator), rows_(rows) {
    setObjectName(QStringLiteral("frmDesigner"));
    setWindowTitle(QStringLiteral("Report Designer - %1").arg(design.layout().name));
    setHelpTopic(this, QStringLiteral("Report Designer"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    // ---- the tool row -----------------------------------------------------------------
    auto* tools = new QHBoxLayout;
    cboBand_ = new QComboBox(this);
    cboBand_->setObjectName(QStringLiteral("cboBand"));
    tools->addWidget(new QLabel(QStringLiteral("Band"), this));
    tools->addWidget(cboBand_);
    spnBandHeight_ = spin(this, "spnBandHeight", 1, 800, 20);
    tools->addWidget(new QLabel(QStringLiteral("Height"), this));
    tools->addWidget(spnBandHeight_);
    txtBandPrintWhen_ = edit(this, "txtBandPrintWhen");
    tools->addWidget(new QLabel(QStringLiteral("Print when"), this));
    tools->addWidget(txtBandPrintWhen_);
    const struct {
        const char* name;
        const char* caption;
        ItemKind kind;
    } adds[] = {{"cmdText", "Text", ItemKind::Text},
                {"cmdField", "Field", ItemKind::Field},
                {"cmdLine", "Line", ItemKind::Line},
                {"cmdBox", "Box", ItemKind::Box},
                {"cmdPicture", "Picture", ItemKind::Picture}};
    for (const auto& a : adds) {
        QPushButton* b = button(this, a.name, QLatin1String(a.caption));
        // Copied to a local so that the lambda holds its own value; the adds array is gone once
        // the constructor returns.
        const ItemKind k = a.kind;
        connect(b, &QPushButton::clicked, this, [this, k] { addItem(k); });
        tools->addWidget(b);
    }
    QPushButton* cmdDelete = button(this, "cmdDelete", QStringLiteral("Delete"));
    tools->addWidget(cmdDelete);
    tools->addStretch();

    // ---- the fields and the canvas ----------------------------------------------------
    lstFields_ = new QListWidget(this);
    lstFields_->setObjectName(QStringLiteral("lstFields"));
    // The choices are read once, here, so they must be set on the design before the dialog is
    // built.
    lstFields_->addItems(design.choices());
    lstFields_->setMaximumWidth(200);
    scene_ = new QGraphicsScene(this);
    view_ = new QGraphicsView(scene_, this);
    view_->setObjectName(QStringLiteral("cnvLayout"));
    view_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // ---- properties -------------------------------------------------------------------
    auto* props = new QGroupBox(QStringLiteral("Item"), this);
    auto* pf = new QFormLayout(props);
    txtExpression_ = edit(props, "txtExpression");
    txtPrintWhen_ = edit(props, "txtPrintWhen");
    txtFormat_ = edit(props, "txtFormat");
    cboFont_ = new QFontComboBox(props);
    cboFont_->setObjectName(QStringLiteral("cboFont"));
    spnFontSize_ = spin(props, "spnFontSize", 4, 72, 10);
    chkBold_ = check(props, "chkBold", QStringLiteral("Bold"));
    chkItalic_ = check(props, "chkItalic", QStringLiteral("Italic"));
    chkStretch_ = check(props, "chkStretch", QStringLiteral("Stretch with overflow"));
    cboAlign_ = new QComboBox(props);
    cboAlign_->setObjectName(QStringLiteral("cboAlign"));
    // The row number is cast to and from TextAlign in applyProperties() and loadProperties(), so
    // these rows must stay in the order of that enum.
    cboAlign_->addItems({QStringLiteral("Left"), QStringLiteral("Centre"), QStringLiteral("Right")});
    spnX_ = spin(props, "spnX", 0, 2000, 0);
    spnY_ = spin(props, "spnY", 0, 2000, 0);
    spnWidth_ = spin(props, "spnWidth", 0, 2000, 0);
    spnHeight_ = spin(props, "spnHeight", 0, 2000, 0);
    QPushButton* cmdApply = button(props, "cmdApply", QStringLiteral("Apply"));
    pf->addRow(QStringLiteral("Expression"), txtExpression_);
    pf->addRow(QStringLiteral("Print when"), txtPrintWhen_);
    pf->addRow(QStringLiteral("Format"), txtFormat_);
    pf->addRow(QStringLiteral("Font"), cboFont_);
    pf->addRow(QStringLiteral("Size"), spnFontSize_);
    pf->addRow(chkBold_, chkItalic_);
    pf->addRow(QStringLiteral("Alignment"), cboAlign_);
    pf->addRow(chkStretch_);
    pf->addRow(QStringLiteral("Left, top (pt)"), spnX_);
    pf->addRow(QString(), spnY_);
    pf->addRow(QStringLiteral("Width, height"), spnWidth_);
    pf->addRow(QString(), spnHeight_);
    pf->addRow(cmdApply);

    auto* groups = new QGroupBox(QStringLiteral("Groups"), this);
    auto* gf = new QFormLayout(groups);
    txtGroup_ = edit(groups, "txtGroup");
    chkNewPage_ = check(groups, "chkNewPage", QStringLiteral("Start on a new page"));
    chkReprint_ = check(groups, "chkReprint", QStringLiteral("Reprint header on each page"));
    lstGroups_ = new QListWidget(groups);
    lstGroups_->setObjectName(QStringLiteral("lstGroups"));
    lstGroups_->setMaximumHeight(60);
    QPushButton* cmdAddGroup = button(groups, "cmdAddGroup", QStringLiteral("Add Group"));
    QPushButton* cmdRemoveGroup = button(groups, "cmdRemoveGroup", QStringLiteral("Remove Group"));
    gf->addRow(QStringLiteral("Group on"), txtGroup_);
    gf->addRow(chkNewPage_);
    gf->addRow(chkReprint_);
    gf->addRow(cmdAddGroup, cmdRemoveGroup);
    gf->addRow(lstGroups_);

    auto* vars = new QGroupBox(QStringLiteral("Variables"), this);
    auto* vf = new QFormLayout(vars);
    txtVarName_ = edit(vars, "txtVarName");
    txtVarExpr_ = edit(vars, "txtVarExpr");
    cboVarCalc_ = new QComboBox(vars);
    cboVarCalc_->setObjectName(QStringLiteral("cboVarCalc"));
    // addVariable() casts the row number to CalcKind, so the order of these rows must match that
    // enum.
    cboVarCalc_->addItems({QStringLiteral("Nothing"), QStringLiteral("Sum"), QStringLiteral("Count"),
                           QStringLiteral("Average"), QStringLiteral("Lowest"), QStringLiteral("Highest")});
    cboVarReset_ = new QComboBox(vars);
    cboVarReset_->setObjectName(QStringLiteral("cboVarReset"));
    lstVariables_ = new QListWidget(vars);
    lstVariables_->setObjectName(QStringLiteral("lstVariables"));
    lstVariables_->setMaximumHeight(60);
    QPushButton* cmdAddVariable = button(vars, "cmdAddVariable", QStringLiteral("Add Variable"));
    vf->addRow(QStringLiteral("Name"), txtVarName_);
    vf->addRow(QStringLiteral("Value"), txtVarExpr_);
    vf->addRow(QStringLiteral("Calculate"), cboVarCalc_);
    vf->addRow(QStringLiteral("Reset at"), cboVarReset_);
    vf->addRow(cmdAddVariable);
    vf->addRow(lstVariables_);

    auto* page = new QGroupBox(QStringLiteral("Page"), this);
    auto* pgf = new QFormLayout(page);
    cboPageSize_ = new QComboBox(page);
    cboPageSize_->setObjectName(QStringLiteral("cboPageSize"));
    for (const auto& s : pageSizes()) cboPageSize_->addItem(s.first, int(s.second));
    cboOrientation_ = new QComboBox(page);
    cboOrientation_->setObjectName(QStringLiteral("cboOrientation"));
    cboOrientation_->addItems({QStringLiteral("Portrait"), QStringLiteral("Landscape")});
    const ReportPage& pg = design.layout().page;
    // findData() gives -1 for a size that is not in the list, and the box then shows row 0.
    cboPageSize_->setCurrentIndex(std::max(0, cboPageSize_->findData(int(pg.size))));
    cboOrientation_->setCurrentIndex(pg.orientation == QPageLayout::Landscape ? 1 : 0);
    spnMarginLeft_ = spin(page, "spnMarginLeft", 0, 200, pg.margins.left());
    spnMarginTop_ = spin(page, "spnMarginTop", 0, 200, pg.margins.top());
    spnMarginRight_ = spin(page, "spnMarginRight", 0, 200, pg.margins.right());
    spnMarginBottom_ = spin(page, "spnMarginBottom", 0, 200, pg.margins.bottom());
    pgf->addRow(QStringLiteral("Size"), cboPageSize_);
    pgf->addRow(QStringLiteral("Orientation"), cboOrientation_);
    pgf->addRow(QStringLiteral("Margins (pt)"), spnMarginLeft_);
    pgf->addRow(spnMarginTop_, spnMarginRight_);
    pgf->addRow(spnMarginBottom_);

    auto* side = new QWidget(this);
    auto* sv = new QVBoxLayout(side);
    sv->addWidget(props);
    sv->addWidget(groups);
    sv->addWidget(vars);
    sv->addWidget(page);
    sv->addStretch();
    auto* sideScroll = new QScrollArea(this);
    sideScroll->setWidget(side);
    sideScroll->setWidgetResizable(true);
    sideScroll->setMinimumWidth(320);

    auto* middle = new QHBoxLayout;
    middle->addWidget(lstFields_);
    middle->addWidget(view_, 1);
    middle->addWidget(sideScroll);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    QPushButton* cmdPreview = button(this, "cmdPreview", QStringLiteral("Preview"));
    // With no row source there is nothing to render; preview() makes the same test itself.
    cmdPreview->setEnabled(rows_ != nullptr);
    QPushButton* cmdSave = button(this, "cmdSave", QStringLiteral("Save"));
    QPushButton* cmdClose = button(this, "cmdClose", QStringLiteral("Close"));
    bottom->addWidget(cmdPreview);
    bottom->addWidget(cmdSave);
    bottom->addWidget(cmdClose);

    auto* v = new QVBoxLayout(this);
    v->addLayout(tools);
    v->addLayout(middle, 1);
    v->addLayout(bottom);
    resize(1200, 800);

    connect(cmdDelete, &QPushButton::clicked, this, [this] {
        if (selItem_ < 0) return;
        design_.removeItem(selBand_, selItem_);
        // Removal shifts the indexes of later items, so the old number could now mean a neighbour.
        // Dropping it keeps a second Delete from removing that one.
        selItem_ = -1;
        rebuild();
    });
    // Double-clicking makes the entry current, and addItem() takes the expression from the current
    // entry.
    connect(lstFields_, &QListWidget::itemDoubleClicked, this, [this] { addItem(ItemKind::Field); });
    // Changing the band loads its height and condition into the tool row. The canvas stays as it
    // is, since the layout has not changed.
    connect(cboBand_, &QComboBox::currentIndexChanged, this, [this] {
        const int b = currentBand();
        if (b < 0) return;
        const QSignalBlocker block(spnBandHeight_);
        spnBandHeight_->setValue(design_.layout().bands[b].height);
        txtBandPrintWhen_->setText(design_.layout().bands[b].printWhen);
    });
    connect(txtBandPrintWhen_, &QLineEdit::editingFinished, this, [this] {
        const int b = currentBand();
        // editingFinished also fires when the box just loses focus, so unchanged text is skipped
        // and does not go to the design again. A refused condition stays in the box for
        // correction.
        if (b < 0 || txtBandPrintWhen_->text() == design_.layout().bands[b].printWhen) return;
        if (!design_.setBandPrintWhen(b, txtBandPrintWhen_->text())) return refuse();
    });
    connect(spnBandHeight_, &QDoubleSpinBox::editingFinished, this, [this] {
        const int b = currentBand();
        if (b < 0) return;
        design_.setBandHeight(b, spnBandHeight_->value());
        // The redraw moves the bands below and loads the box again from the layout, so it shows
        // the height the design actually holds.
        rebuild();
    });
    connect(cmdApply, &QPushButton::clicked, this, &ReportDesigner::applyProperties);
    connect(cmdAddGroup, &QPushButton::clicked, this, &ReportDesigner::addGroup);
    connect(cmdRemoveGroup, &QPushButton::clicked, this, [this] {
        const int g = lstGroups_->currentRow();
        if (g < 0) return;
        design_.removeGroup(g);
        // Removing a group can change which band and item the saved numbers point at, so the
        // selection is dropped before the redraw.
        selItem_ = -1;
        rebuild();
    });
    connect(cmdAddVariable, &QPushButton::clicked, this, &ReportDesigner::addVariable);
    connect(cboPageSize_, &QComboBox::currentIndexChanged, this, &ReportDesigner::applyPage);
    connect(cboOrientation_, &QComboBox::currentIndexChanged, this, &ReportDesigner::applyPage);
    // Margins are applied when an edit ends, not at each keystroke, because applyPage() redraws
    // the whole canvas.
    for (QDoubleSpinBox* m : {spnMarginLeft_, spnMarginTop_, spnMarginRight_, spnMarginBottom_})
        connect(m, &QDoubleSpinBox::editingFinished, this, &ReportDesigner::applyPage);
    connect(scene_, &QGraphicsScene::selectionChanged, this, [this] {
        const auto sel = scene_->selectedItems();
        // Clicking an empty part of the canvas keeps the last item in the property boxes. With
        // several items selected, just the first in the list is loaded.
        if (sel.isEmpty()) return;
        if (auto* g = dynamic_cast<ItemGraphic*>(sel.first())) {
            selBand_ = g->band();
            selItem_ = g->item();
            loadProperties();
        }
    });
    connect(cmdPreview, &QPushButton::clicked, this, &ReportDesigner::preview);
    connect(cmdSave, &QPushButton::clicked, this, &ReportDesigner::save);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    // Comes last because it fills widgets made throughout the constructor.
    rebuild();
}

// The band's index in layout().bands is kept as item data. It is not the row number, since rows
// follow bandOrder().
int ReportDesigner::currentBand() const { return cboBand_->currentData().toInt(); }

// Keeps the three views of the selection in step: the band box, the property boxes and the canvas.
// An item of -1 matches no graphic, so the canvas ends with nothing selected.
void ReportDesigner::select(int band, int item) {
    selBand_ = band;
    selItem_ = item;
    const int i = cboBand_->findData(band);
    if (i >= 0) cboBand_->setCurrentIndex(i);
    loadProperties();
    // Each setSelected() that changes something runs the selectionChanged handler, which may write
    // selBand_ and selItem_ partway through the loop. The test therefore uses the arguments, and
    // the members end up on the requested item once the others are deselected.
    for (QGraphicsItem* g : scene_->items())
        if (auto* ig = dynamic_cast<ItemGraphic*>(g)) ig->setSelected(ig->band() == band && ig->item() == item);
}

// Redraws everything from the layout and keeps the band and item selection by index. It deletes
// the existing graphics, so it must not be called directly from one of their event handlers.
void ReportDesigner::rebuild() {
    const ReportLayout& l = design_.layout();
    // The box is empty on the first call, and -1 then leads to the Detail band being chosen below.
    const int keepBand = cboBand_->count() ? currentBand() : -1;
    {
        // Clearing and refilling would otherwise run the band handler on passing values. As it is
        // silenced, the height and condition boxes are filled by hand here.
        const QSignalBlocker block(cboBand_);
        cboBand_->clear();
        for (int b : design_.bandOrder()) cboBand_->addItem(bandTitle(l, l.bands[b]), b);
        const int i = cboBand_->findData(keepBand >= 0 ? keepBand : design_.band(BandKind::Detail));
        // If the kept band no longer exists, findData() gives -1 and the first row is taken.
        cboBand_->setCurrentIndex(std::max(0, i));
        if (currentBand() >= 0) {
            spnBandHeight_->setValue(l.bands[currentBand()].height);
            txtBandPrintWhen_->setText(l.bands[currentBand()].printWhen);
        }
    }
    lstGroups_->clear();
    for (const auto& g : l.groups) lstGroups_->addItem(g.expression);
    lstVariables_->clear();
    for (const auto& v : l.variables) lstVariables_->addItem(v.name + QStringLiteral(" = ") + v.expression);
    // The item data codes the reset point: -2 for the report, -1 for the page, and 0 upwards for a
    // group index. addVariable() decodes it. Refilling puts the choice back on "End of report".
    cboVarReset_->clear();
    cboVarReset_->addItem(QStringLiteral("End of report"), -2);
    cboVarReset_->addItem(QStringLiteral("End of page"), -1);
    for (int g = 0; g < l.groups.size(); ++g) cboVarReset_->addItem(QStringLiteral("Group %1: %2").arg(g + 1).arg(l.groups[g].expression), g);

    // Selecting an item below would otherwise run the selectionChanged handler while the canvas is
    // half built. The block lasts to the end of the function, and loadProperties() is called once
    // there instead.
    const QSignalBlocker block(scene_);
    scene_->clear();
    // The canvas shows the width between the margins: a page 600 points wide with side margins of
    // 50 gives 500 * 1.5 = 750 pixels.
    const double width = (l.page.sizePoints().width() - l.page.margins.left() - l.page.margins.right()) * kScale;
    double y = 0;
    bandTops_.clear();
    const QFont captionFont(QStringLiteral("DejaVu Sans"), 8);
    for (int b : design_.bandOrder()) {
        const ReportBand& band = l.bands[b];
        auto* bar = scene_->addRect(0, y, width, kCaption, QPen(Qt::NoPen), QBrush(QColor(220, 220, 220)));
        auto* caption = scene_->addSimpleText(bandTitle(l, band), captionFont);
        caption->setPos(4, y + 1);
        bar->setZValue(-1);
        y += kCaption;
        // Records where the band's own area starts, below its name bar, in scene pixels.
        // itemDropped() measures from this, so it must be stored after kCaption is added. A first
        // band 20 points high has its top at 16 and ends at 46, and the next has its top at 62.
        bandTops_.insert(b, y);
        // The band area lies at -2 and the name bar at -1, so both stay behind the items, which
        // keep the default of 0.
        scene_->addRect(0, y, width, band.height * kScale, QPen(QColor(200, 200, 200)), QBrush(Qt::white))->setZValue(-2);
        for (int i = 0; i < band.items.size(); ++i) {
            const ReportItem& it = band.items[i];
            const QRectF r(it.rect.x() * kScale, y + it.rect.y() * kScale, std::max(it.rect.width() * kScale, 4.0),
                           std::max(it.rect.height() * kScale, 4.0));
            auto* g = new ItemGraphic(*this, b, i, r);
            // Lines and boxes are drawn in black as part of the report; other kinds get a blue
            // outline, dashed for fields.
            g->setPen(QPen(it.kind == ItemKind::Line || it.kind == ItemKind::Box ? Qt::black : QColor(120, 120, 220), 1,
                           it.kind == ItemKind::Field ? Qt::DashLine : Qt::SolidLine));
            if (it.kind == ItemKind::Box && it.fill.isValid()) g->setBrush(it.fill);
            scene_->addItem(g);
            QString label;
            switch (it.kind) {
            case ItemKind::Text: label = it.text; break;
            case ItemKind::Field: label = it.text; break;
            case ItemKind::Picture: label = QStringLiteral("[Picture] ") + (it.file.isEmpty() ? it.text : it.file); break;
            case ItemKind::Columns: label = QStringLiteral("[Columns] ") + it.text + QLatin1Char('*'); break;
            case ItemKind::Line:
            case ItemKind::Box: break;
            }
            if (!label.isEmpty()) {
                // As a child of the item's graphic, the label moves with it in a drag and is
                // deleted with it.
                auto* t = new QGraphicsSimpleTextItem(label, g);
                QFont f = it.font.toQFont();
                // The size is turned back into points for Qt: 10 points gives 11.25, which at 96
                // dots per inch is 15 pixels, the same as 10 * kScale.
                f.setPointSizeF(it.font.size * kScale * 0.75);
                t->setFont(f);
                t->setPos(r.topLeft());
            }
            // The old graphic is gone, so the selection is restored by index.
            if (b == selBand_ && i == selItem_) g->setSelected(true);
        }
        y += band.height * kScale;
    }
    scene_->setSceneRect(0, 0, width, y);
    loadProperties();
}

void ReportDesigner::loadProperties() {
    const auto& bands = design_.layout().bands;
    // Both indexes are checked against the present layout, so a selection left over from before a
    // change disables the boxes and does not read past a list. The boxes then keep their old
    // contents.
    const bool has = selBand_ >= 0 && selBand_ < bands.size() && selItem_ >= 0 && selItem_ < bands[selBand_].items.size();
    for (QWidget* w : std::initializer_list<QWidget*>{txtExpression_, txtPrintWhen_, txtFormat_, cboFont_,
                                                      spnFontSize_, chkBold_, chkItalic_, chkStretch_, cboAlign_,
                                                      spnX_, spnY_, spnWidth_, spnHeight_})
        w->setEnabled(has);
    if (!has) return;
    const ReportItem& it = bands[selBand_].items[selItem_];
    // A picture taken from a file has no expression, so its file name is shown; applyProperties()
    // has a matching case for it.
    txtExpression_->setText(it.kind == ItemKind::Picture && it.text.isEmpty() ? it.file : it.text);
    txtPrintWhen_->setText(it.printWhen);
    txtFormat_->setText(it.format);
    cboFont_->setCurrentFont(QFont(it.font.family));
    spnFontSize_->setValue(it.font.size);
    chkBold_->setChecked(it.font.bold);
    chkItalic_->setChecked(it.font.italic);
    chkStretch_->setChecked(it.stretch);
    cboAlign_->setCurrentIndex(int(it.align));
    spnX_->setValue(it.rect.x());
    spnY_->setValue(it.rect.y());
    spnWidth_->setValue(it.rect.width());
    spnHeight_->setValue(it.rect.height());
}

void ReportDesigner::refuse() { ui_.messageBox(design_.lastError(), Buttons::Ok, Icon::Exclamation); }

// Sends just the properties that differ from the item to the design. A refusal returns before
// rebuild(), which would overwrite the boxes, so the typed text stays there to be corrected.
void ReportDesigner::applyProperties() {
    if (selItem_ < 0) return;
    const int b = selBand_, i = selItem_;
    // A copy, so the later comparisons use the values from before any setter ran.
    const ReportItem before = design_.layout().bands[b].items[i];
    const QString expr = txtExpression_->text();
    // For such a picture the box shows the file name, say "logo.png", while its text is empty.
    // Without this case the two would differ and the name would be set as an expression.
    if (before.kind == ItemKind::Picture && !before.file.isEmpty() && before.text.isEmpty()) {
        // a picture from a file keeps its file
    } else if (expr != before.text && !design_.setExpression(b, i, expr)) {
        return refuse();
    }
    if (txtPrintWhen_->text() != before.printWhen && !design_.setPrintWhen(b, i, txtPrintWhen_->text()))
        return refuse();
    if (txtFormat_->text() != before.format) design_.setFormat(b, i, txtFormat_->text());
    ReportFont f = before.font;
    f.family = cboFont_->currentFont().family();
    f.size = spnFontSize_->value();
    f.bold = chkBold_->isChecked();
    f.italic = chkItalic_->isChecked();
    if (!(f == before.font)) design_.setFont(b, i, f);
    if (cboAlign_->currentIndex() != int(before.align)) design_.setAlign(b, i, TextAlign(cboAlign_->currentIndex()));
    if (chkStretch_->isChecked() != before.stretch) design_.setStretch(b, i, chkStretch_->isChecked());
    const QSizeF size(spnWidth_->value(), spnHeight_->value());
    if (size != before.rect.size()) design_.resizeItem(b, i, size);
    const QPointF at(spnX_->value(), spnY_->value());
    if (at != before.rect.topLeft()) design_.moveItem(b, i, at);
    rebuild();
}

// New items go to the top left corner of the band chosen in the tool row and become the selection.
void ReportDesigner::addItem(ItemKind kind) {
    const int b = currentBand();
    if (b < 0) return;
    int i = -1;
    switch (kind) {
    case ItemKind::Text: i = design_.addText(b, QStringLiteral("Text"), {0, 0}); break;
    case ItemKind::Field: {
        const auto* cur = lstFields_->currentItem();
        // With no entry chosen in the field list, whatever is in the expression box is used.
        const QString expr = cur ? cur->text() : txtExpression_->text();
        i = design_.addField(b, expr, {0, 0});
        if (i < 0) return refuse();
        break;
    }
    case ItemKind::Line: i = design_.addLine(b, {0, 0}); break;
    case ItemKind::Box: i = design_.addBox(b, {0, 0}); break;
    case ItemKind::Picture: {
        QString file = ui_.getFile(QStringLiteral("Pictures (*.png *.jpg *.jpeg *.bmp *.gif)"),
                                   QStringLiteral("Picture"));
        // An empty name means no file was chosen, and nothing is added.
        if (file.isEmpty()) return;
        const QString rel = QDir(design_.folder()).relativeFilePath(file);
        // A picture inside the layout's folder is stored by relative path, so the folder can be
        // moved as a whole: with a folder of /reports, /reports/img/logo.png becomes img/logo.png.
        // One outside would start with ".." and keeps the path it came with.
        if (!rel.startsWith(QLatin1String(".."))) file = rel;
        i = design_.addPicture(b, file, {0, 0});
        break;
    }
    case ItemKind::Columns: return;
    }
    selBand_ = b;
    selItem_ = i;
    rebuild();
}

// Takes scene pixels and turns them into a band and a position in points. It relies on bandTops_
// from the last rebuild.
void ReportDesigner::itemDropped(int band, int item, QPointF sceneTopLeft) {
    // The band whose area (or name bar) the item's top was dropped on.
    int target = band;
    for (int b : design_.bandOrder()) {
        const double top = bandTops_.value(b);
        // A band owns its name bar and the area below. With tops at 16 and 62 and a first band 30
        // pixels high, a drop at 50 falls on the second band's name bar. A drop above or below all
        // bands leaves the item in its own band.
        if (sceneTopLeft.y() >= top - kCaption && sceneTopLeft.y() < top + design_.layout().bands[b].height * kScale)
            target = b;
    }
    // On a name bar the distance is negative, 50 - 62 = -12, and becomes 0, the top of the band. A
    // drop at 31 in the first band gives 15 pixels, or 10 points after the division.
    const double y = std::max(0.0, sceneTopLeft.y() - bandTops_.value(target));
    const int i = design_.moveItemToBand(band, item, target, QPointF(sceneTopLeft.x(), y) / kScale);
    selBand_ = target;
    // The item's index in the target band can differ from its old one, so the returned number is
    // what must be selected.
    selItem_ = i;
    const int at = cboBand_->findData(target);
    if (at >= 0) cboBand_->setCurrentIndex(at);
    // Rebuilt once the mouse event has finished with the item being replaced.
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

// Unlike itemDropped(), this passes the position straight to moveItem(), so it must already be in
// points and relative to the band.
void ReportDesigner::itemMoved(int band, int item, QPointF topLeft) {
    design_.moveItem(band, item, topLeft);
    selBand_ = band;
    selItem_ = item;
    // Rebuilt once the mouse event has finished with the item being replaced.
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

void ReportDesigner::addGroup() {
    if (!design_.addGroup(txtGroup_->text().trimmed(), chkNewPage_->isChecked(), chkReprint_->isChecked()))
        return refuse();
    // Cleared only on success; a refused expression stays for correction.
    txtGroup_->clear();
    rebuild();
}

void ReportDesigner::addVariable() {
    ReportVariable v;
    v.name = txtVarName_->text().trimmed();
    v.expression = txtVarExpr_->text().trimmed();
    v.calc = CalcKind(cboVarCalc_->currentIndex());
    const int reset = cboVarReset_->currentData().toInt();
    v.reset = reset == -2 ? ResetAt::Report : reset == -1 ? ResetAt::Page : ResetAt::Group;
    // The codes -2 and -1 have no group and give 0 here. The row "Group 2" carries 1, giving
    // ResetAt::Group with group 1.
    v.group = std::max(reset, 0);
    if (!design_.addVariable(v)) return refuse();
    txtVarName_->clear();
    txtVarExpr_->clear();
    rebuild();
}

// Builds the page afresh from all the page widgets, whichever of them changed, then redraws
// because the canvas width depends on size and margins.
void ReportDesigner::applyPage() {
    ReportPage p;
    p.size = QPageSize::PageSizeId(cboPageSize_->currentData().toInt());
    p.orientation = cboOrientation_->currentIndex() == 1 ? QPageLayout::Landscape : QPageLayout::Portrait;
    p.margins = {spnMarginLeft_->value(), spnMarginTop_->value(), spnMarginRight_->value(), spnMarginBottom_->value()};
    design_.setPage(p);
    rebuild();
}

void ReportDesigner::preview() {
    if (!rows_) return;
    try {
        // The layout in memory is used, so unsaved edits appear in the preview. The copy is
        // declared before the renderer and so outlives it.
        const ReportLayout shown = design_.layout();
        ReportRenderer r(shown, *rows_, evaluator_);
        previewReport(ui_, r, design_.layout().name);
    } catch (const ReportError& e) {
        ui_.messageBox(e.text(), Buttons::Ok, Icon::Stop);
    }
}

// The result tells done() whether it may close: after a store error the message is shown and the
// dialog stays open with the edits still in the design.
bool ReportDesigner::save() {
    try {
        design_.save();
        return true;
    } catch (const StoreError& e) {
        ui_.messageBox(e.text(), Buttons::Ok, Icon::Stop);
        return false;
    }
}

// QDialog sends accept, reject, Escape and the window's close button through here, so the save
// question is asked in one place. Returning without calling QDialog::done() keeps the dialog open,
// which is what Cancel and a failed save do.
void ReportDesigner::done(int r) {
    if (design_.modified()) {
        const Button b = ui_.messageBox(
            QStringLiteral("Do you want to save changes to the report layout %1?").arg(design_.layout().name),
            Buttons::YesNoCancel, Icon::Question, Button::Yes);
        if (b == Button::Cancel) return;
        if (b == Button::Yes && !save()) return;
    }
    QDialog::done(r);
}

void designLayout(Ui& ui, const QString& folder, const QString& name, const QStringList& choices,
                  ReportEvaluator& evaluator, RowSource* rows, const QString& data) {
    // Declared before the dialog so that it is destroyed after it, as the dialog keeps a
    // reference. The choices must be set in between, because the dialog's constructor copies them
    // into its field list.
    LayoutDesign design(folder, name, evaluator, data);
    design.setChoices(choices);
    ReportDesigner dlg(ui, design, evaluator, rows);
    ui.execDialog(dlg);
}

} // namespace qv
