#pragma once
// The layout designer: the bands of a layout drawn to scale, items placed from
// the field list and moved with the mouse, their properties, groups, variables
// and page edited beside them; preview over the current data and save.
#include "platform/report/layoutdesign.h"

#include <QDialog>
#include <QHash>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QGraphicsScene;
class QGraphicsView;
class QLineEdit;
class QListWidget;

namespace qv {

class RowSource;
class Ui;

class ReportDesigner : public QDialog {
    Q_OBJECT
public:
    // rows: the data a preview runs over (null: no preview).
    ReportDesigner(Ui& ui, LayoutDesign& design, ReportEvaluator& evaluator, RowSource* rows = nullptr,
                   QWidget* parent = nullptr);

    LayoutDesign& design() { return design_; }
    // The band and item selected (-1 when none).
    int currentBand() const;
    int selectedItem() const { return selItem_; }
    void select(int band, int item);

    // Called when an item is dropped at a new place (in points within its band).
    void itemMoved(int band, int item, QPointF topLeft);
    // The same from the canvas: the item's new top-left corner in scene pixels,
    // which may lie in another band.
    void itemDropped(int band, int item, QPointF sceneTopLeft);

    void done(int r) override;

private:
    void rebuild();
    void loadProperties();
    void applyProperties();
    void addItem(ItemKind kind);
    void addGroup();
    void addVariable();
    void applyPage();
    void preview();
    bool save();
    void refuse();

    Ui& ui_;
    LayoutDesign& design_;
    ReportEvaluator& evaluator_;
    RowSource* rows_;
    int selBand_ = -1, selItem_ = -1;
    QHash<int, double> bandTops_;   // each band's top on the canvas, in pixels

    QGraphicsScene* scene_;
    QGraphicsView* view_;
    QComboBox* cboBand_;
    QDoubleSpinBox* spnBandHeight_;
    QLineEdit* txtBandPrintWhen_;
    QDoubleSpinBox *spnX_, *spnY_, *spnWidth_, *spnHeight_;
    QListWidget* lstFields_;
    QLineEdit *txtExpression_, *txtPrintWhen_, *txtFormat_;
    QFontComboBox* cboFont_;
    QDoubleSpinBox* spnFontSize_;
    QCheckBox *chkBold_, *chkItalic_, *chkStretch_;
    QComboBox* cboAlign_;
    QLineEdit* txtGroup_;
    QCheckBox *chkNewPage_, *chkReprint_;
    QListWidget* lstGroups_;
    QLineEdit *txtVarName_, *txtVarExpr_;
    QComboBox *cboVarCalc_, *cboVarReset_;
    QListWidget* lstVariables_;
    QComboBox *cboPageSize_, *cboOrientation_;
    QDoubleSpinBox *spnMarginLeft_, *spnMarginTop_, *spnMarginRight_, *spnMarginBottom_;
};

// Opens the designer on a named layout (new or existing) with the fields it may
// place, through the Ui; returns when it closes.
void designLayout(Ui& ui, const QString& folder, const QString& name, const QStringList& choices,
                  ReportEvaluator& evaluator, RowSource* rows = nullptr, const QString& data = {});

} // namespace qv
