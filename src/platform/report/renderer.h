#pragma once
// Lays a layout's bands out over its rows into pages, then paints any page
// through QPainter: the preview, the printer and PDF all go through renderPage.
#include "platform/dates.h"
#include "platform/report/evaluator.h"
#include "platform/report/layout.h"
#include "platform/report/rowsource.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPageLayout>
#include <QStringList>
#include <functional>
#include <stdexcept>

class QPaintDevice;
class QPainter;

namespace qv {

// An expression of the layout failed while the pages were laid out.
class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

// One thing drawn on a page, in points from the sheet's top-left corner.
struct DrawOp {
    enum Kind { Text, Line, Box, Image } kind = Text;
    QRectF rect;
    QString text;
    const ReportItem* item = nullptr;   // font, alignment, pen and colours
    bool wrap = false;
    QImage image;
};

struct RenderedPage {
    QList<DrawOp> ops;
};

class ReportRenderer {
public:
    // The layout, rows and evaluator must outlive the renderer.
    ReportRenderer(const ReportLayout& layout, RowSource& rows, ReportEvaluator& evaluator);
    ~ReportRenderer();

    // Where picture files are found (the program folder).
    void setPictureFolder(const QString& folder) { pictureFolder_ = folder; }
    void setDateSettings(const DateSettings& s) { dates_ = s; }
    // Names the layout may read beyond its rows and variables (session variables).
    using NameResolver = std::function<bool(const QString& name, QVariant& value)>;
    void setNames(NameResolver resolver) { names_ = std::move(resolver); }
    // Headings of repeated columns by their field name (lower case), where the name
    // without its prefix is not the heading (a code that could not stand as a name).
    void setColumnHeadings(QHash<QString, QString> headings) { headings_ = std::move(headings); }

    // Lays every page out, measuring text as the device draws it. Throws ReportError.
    int paginate(QPaintDevice& device);
    int pageCount() const { return int(pages_.size()); }
    const RenderedPage& page(int n) const { return pages_.at(n - 1); }   // n from 1

    QSizeF pageSize() const { return layout_.page.sizePoints(); }
    // The sheet without printer margins: the layout's own margins place the bands.
    QPageLayout pageLayout() const;

    // Paints page n (from 1) filling the painter's device at its resolution.
    void renderPage(QPainter& painter, int n) const;
    // The texts of page n in the order they are drawn.
    QStringList pageText(int n) const;

    const ReportLayout& layout() const { return layout_; }

private:
    friend class Pager;
    const ReportLayout& layout_;
    RowSource& rows_;
    ReportEvaluator& evaluator_;
    QString pictureFolder_;
    DateSettings dates_;
    NameResolver names_;
    QHash<QString, QString> headings_;
    QList<RenderedPage> pages_;
};

} // namespace qv
