#pragma once
// The designer's rules, without a window: a named layout opened new or from its
// files, edited item by item with expressions checked, saved as its two files.
#include "platform/report/evaluator.h"
#include "platform/report/layout.h"

#include <QString>
#include <QStringList>

namespace qv {

class LayoutDesign {
public:
    // Opens the layout's files when both exist; otherwise a new, empty layout of
    // that name over the given data, written only by save().
    LayoutDesign(const QString& folder, const QString& name, ReportEvaluator& checker,
                 const QString& data = {});

    const QString& folder() const { return folder_; }
    bool isNew() const { return new_; }
    bool modified() const { return modified_; }
    const ReportLayout& layout() const { return layout_; }

    // What the field list offers: the table's fields, related aliases' fields
    // (alias.field), session variables and configuration fields.
    void setChoices(const QStringList& choices) { choices_ = choices; }
    const QStringList& choices() const { return choices_; }

    // Bands as the page shows them, top to bottom: indexes into layout().bands.
    QList<int> bandOrder() const;
    // The band of a kind (and group), made when missing; its index.
    int band(BandKind kind, int group = -1);
    void setBandHeight(int band, double height);
    bool setBandPrintWhen(int band, const QString& condition);

    // Each returns the item's index within its band; expressions are checked first
    // and a refused one leaves the layout as it was (the reason in lastError()).
    int addText(int band, const QString& words, QPointF at);
    int addField(int band, const QString& expression, QPointF at);
    int addLine(int band, QPointF at);
    int addBox(int band, QPointF at);
    int addPicture(int band, const QString& file, QPointF at);
    void removeItem(int band, int item);

    // Moves an item, kept inside its band and snapped to whole points.
    void moveItem(int band, int item, QPointF topLeft);
    void resizeItem(int band, int item, QSizeF size);
    // Moves an item into another band at a place there; its index in that band.
    int moveItemToBand(int band, int item, int toBand, QPointF topLeft);

    bool setExpression(int band, int item, const QString& expression);
    bool setPrintWhen(int band, int item, const QString& condition);
    void setFont(int band, int item, const ReportFont& font);
    void setAlign(int band, int item, TextAlign align);
    void setFormat(int band, int item, const QString& mask);
    void setStretch(int band, int item, bool on);

    // A group with its header and footer bands, inside the groups there are.
    bool addGroup(const QString& expression, bool newPage = false, bool reprintHeader = false);
    void removeGroup(int group);
    // A report variable; its name must be new and a plain name.
    bool addVariable(const ReportVariable& v);
    void removeVariable(int index);

    void setPage(const ReportPage& page);

    const QString& lastError() const { return error_; }

    // Writes both files; throws StoreError.
    void save();

private:
    bool checked(const QString& expression, bool allowEmpty);
    ReportItem& itemAt(int band, int item);
    int add(int band, ReportItem item);
    void touch() { modified_ = true; }

    QString folder_;
    ReportEvaluator& checker_;
    ReportLayout layout_;
    QStringList choices_;
    bool new_ = true;
    bool modified_ = false;
    QString error_;
};

} // namespace qv
