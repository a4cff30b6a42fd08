/*
 * Turns a report layout and its rows into pages of drawing operations, then paints those pages on
 * a device. paginate runs a Pager, which walks the rows once, evaluates expressions against the
 * current row, variables and page numbers, and stores finished text and pictures as DrawOps in
 * points. renderPage only scales and draws these, so it needs neither the rows nor the evaluator.
 * Pager state depends on order: groups close before their variables reset, and variables are
 * updated before the detail band is prepared.
 */
#include "platform/report/renderer.h"

#include "platform/report/format.h"

#include <QDir>
#include <QFontMetricsF>
#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <utility>

namespace qv {

namespace {

int alignFlags(TextAlign a) {
    switch (a) {
    case TextAlign::Center: return Qt::AlignHCenter | Qt::AlignTop;
    case TextAlign::Right: return Qt::AlignRight | Qt::AlignTop;
    case TextAlign::Left: break;
    }
    return Qt::AlignLeft | Qt::AlignTop;
}

// Painting must use the same alignment and wrapping as measure did, or a stretched item would not
// fit the height worked out for it. Items that do not stretch stay on a single line.
int textFlags(const DrawOp& op) {
    return alignFlags(op.item->align) | (op.wrap ? Qt::TextWordWrap : Qt::TextSingleLine);
}

// Running state of one layout variable. Expressions read value, while sum and count are what Sum,
// Average and Count build it from.
struct VarState {
    QVariant value;
    double sum = 0;
    qint64 count = 0;
    bool seen = false;   // a row has been counted since the reset
};

// The empty value of a value's type, so a variable has its type before its first row.
QVariant blankLike(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::QString: return QString();
    case QMetaType::QDate: return QDate();
    case QMetaType::QDateTime: return QDateTime();
    case QMetaType::Bool: return false;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: return 0.0;
    default: return {};
    }
}

// Values that cannot be ordered compare as not less, so Min and Max then keep what they have.
bool lessThan(const QVariant& a, const QVariant& b) {
    const auto c = QVariant::compare(a, b);
    return c == QPartialOrdering::Less;
}

} // namespace

// One run of the layout over the rows: the page being filled and the state of the
// variables and groups.
class Pager : public ReportScope {
public:
    // Positions are in points from the top of the sheet. With a height of 842, a bottom margin of
    // 36 and a footer of 20, pageBottom_ is 806 and footerTop_ is 786, the limit for the other
    // bands.
    Pager(ReportRenderer& r, QPaintDevice& device, int pageTotal)
        : r_(r), l_(r.layout_), device_(device), dpi_(device.logicalDpiY()), pageTotal_(pageTotal) {
        const QSizeF size = l_.page.sizePoints();
        bodyTop_ = l_.page.margins.top();
        pageBottom_ = size.height() - l_.page.margins.bottom();
        const ReportBand* footer = l_.band(BandKind::PageFooter);
        footerTop_ = pageBottom_ - (footer ? footer->height : 0);
        vars_.resize(l_.variables.size());
    }

    QList<RenderedPage> run();

    // Must search the same places as value() below, so that a name reported as present can also be
    // read.
    bool has(const QString& name) const override {
        if (name.compare(QLatin1String("_pageno"), Qt::CaseInsensitive) == 0 ||
            name.compare(QLatin1String("_pagetotal"), Qt::CaseInsensitive) == 0)
            return true;
        if (variable(name) >= 0) return true;
        if (r_.rows_.has(name)) return true;
        QVariant v;
        return r_.names_ && r_.names_(name, v);
    }

    // The first match wins: page numbers, then variables, then row fields, then the outside
    // resolver. A variable therefore hides a field of the same name.
    QVariant value(const QString& name) const override {
        if (name.compare(QLatin1String("_pageno"), Qt::CaseInsensitive) == 0) return pageNo_;
        if (name.compare(QLatin1String("_pagetotal"), Qt::CaseInsensitive) == 0) return pageTotal_;
        if (const int v = variable(name); v >= 0) return vars_[v].value;
        if (r_.rows_.has(name)) return r_.rows_.value(name);
        QVariant out;
        if (r_.names_ && r_.names_(name, out)) return out;
        return {};
    }

private:
    int variable(const QString& name) const {
        for (int i = 0; i < l_.variables.size(); ++i)
            if (l_.variables[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
        return -1;
    }
    // Rethrows an evaluator failure as a ReportError that names the expression, so the user can
    // tell which part of the layout failed.
    QVariant eval(const QString& e) {
        try {
            return r_.evaluator_.evaluate(e, *this);
        } catch (const std::exception& ex) {
            throw ReportError(QStringLiteral("Error in the report expression %1: %2")
                                  .arg(e, QString::fromUtf8(ex.what())));
        }
    }
    // An empty condition means print.
    bool when(const QString& condition) { return condition.trimmed().isEmpty() || isTrue(eval(condition)); }

    struct Prepared {
        double height = 0;
        QList<DrawOp> ops;   // relative to the band's top-left
    };
    Prepared prepare(const ReportBand& band);
    void place(const ReportBand& band);
    void placeAt(const Prepared& p, double top);
    void startPage();
    void finishPage();
    void breakPage();
    void resetVariables(ResetAt at, int fromGroup = 0);
    void updateVariables();
    const QFont& font(const ReportItem& item);
    QImage picture(const ReportItem& item);
    double measure(const QString& text, const ReportItem& item, double width);

    ReportRenderer& r_;
    const ReportLayout& l_;
    QPaintDevice& device_;
    double dpi_;
    int pageTotal_;
    int pageNo_ = 0;
    double bodyTop_, pageBottom_, footerTop_;
    double y_ = 0;
    bool content_ = false;   // a band other than the page's headers is on the page
    // Number of groups, counted from the outermost, whose header is in force. breakPage repeats
    // headers only for these.
    int openGroups_ = 0;
    QList<RenderedPage> pages_;
    std::vector<VarState> vars_;
    // Keyed by item address, which works because the layout outlives the run.
    QHash<const ReportItem*, QFont> fonts_;
    QHash<QString, QImage> pictures_;
};

// The reference is good only until another font is inserted, so use it at once.
const QFont& Pager::font(const ReportItem& item) {
    auto it = fonts_.find(&item);
    if (it == fonts_.end()) it = fonts_.insert(&item, item.font.toQFont());
    return *it;
}

// Measures in device pixels, as fonts are laid out there, and returns points. At 600 dpi a width
// of 72 points is measured as 600 pixels. The huge rectangle height leaves the text free to wrap
// to as many lines as it needs.
double Pager::measure(const QString& text, const ReportItem& item, double width) {
    const QFontMetricsF fm(font(item), &device_);
    const double px = dpi_ / 72.0;
    const QRectF r = fm.boundingRect(QRectF(0, 0, width * px, 1e7), alignFlags(item.align) | Qt::TextWordWrap, text);
    return r.height() / px;
}

// An expression takes precedence over the fixed file name. It may give the image bytes themselves,
// which are decoded on each call, or a path, which is cached.
QImage Pager::picture(const ReportItem& item) {
    QVariant v;
    QString path;
    if (!item.text.trimmed().isEmpty()) {
        v = eval(item.text);
        if (v.typeId() == QMetaType::QByteArray) {
            QImage img;
            img.loadFromData(v.toByteArray());
            return img;
        }
        path = v.toString().trimmed();
    } else {
        path = item.file;
    }
    if (path.isEmpty()) return {};
    if (QDir::isRelativePath(path) && !r_.pictureFolder_.isEmpty()) path = QDir(r_.pictureFolder_).filePath(path);
    auto it = pictures_.find(path);
    // A file that fails to load is cached as a null image, so it is not tried again for each row.
    if (it == pictures_.end()) it = pictures_.insert(path, QImage(path));
    return *it;
}

// Evaluates a band against the current row without placing it, so the caller learns the real
// height before choosing a page. Rectangles stay relative to the band, and a stretched item adds
// its extra height to the band.
Pager::Prepared Pager::prepare(const ReportBand& band) {
    Prepared p;
    struct Growth {
        double bottom;
        double by;
    };
    // For each stretched item, its designed bottom edge and how far it grew beyond it.
    std::vector<Growth> growths;
    const double contentWidth = l_.page.sizePoints().width() - l_.page.margins.left() - l_.page.margins.right();
    for (const auto& item : band.items) {
        if (!when(item.printWhen)) continue;
        DrawOp op;
        op.item = &item;
        op.rect = item.rect;
        switch (item.kind) {
        case ItemKind::Text:
        case ItemKind::Field: {
            op.kind = DrawOp::Text;
            op.text = item.kind == ItemKind::Text ? item.text : formatValue(eval(item.text), item.format, r_.dates_);
            if (item.stretch) {
                op.wrap = true;
                const double h = measure(op.text, item, item.rect.width());
                if (h > item.rect.height()) {
                    // An item 12 points high whose text needs 36 records a growth of 24. Text that
                    // needs less than the designed height does not shrink the item.
                    growths.push_back({item.rect.bottom(), h - item.rect.height()});
                    op.rect.setHeight(h);
                }
            }
            p.ops << op;
            break;
        }
        case ItemKind::Line:
            op.kind = DrawOp::Line;
            p.ops << op;
            break;
        case ItemKind::Box:
            op.kind = DrawOp::Box;
            p.ops << op;
            break;
        case ItemKind::Picture:
            op.kind = DrawOp::Image;
            op.image = picture(item);
            // A missing or unreadable picture leaves its place empty and does not stop the report.
            if (!op.image.isNull()) p.ops << op;
            break;
        case ItemKind::Columns: {
            op.kind = DrawOp::Text;
            int k = 0;
            for (const auto& f : r_.rows_.fields()) {
                // One item repeats across every driving field whose name starts with its text, in
                // field order. Only matching fields advance k, so the cells stay side by side.
                if (!f.startsWith(item.text, Qt::CaseInsensitive)) continue;
                DrawOp cell = op;
                cell.rect = QRectF(item.rect.x() + k * item.columnWidth, item.rect.y(), item.columnWidth,
                                   item.rect.height());
                // Columns that would cross the right margin are dropped. The small allowance keeps
                // rounding from losing one that fits exactly.
                if (cell.rect.right() > contentWidth + 0.01) break;
                // The heading defaults to the field name without its prefix.
                cell.text = item.heading ? r_.headings_.value(f.toLower(), f.mid(item.text.size()))
                                         : formatValue(r_.rows_.value(f), item.format, r_.dates_);
                p.ops << cell;
                ++k;
            }
            break;
        }
        }
    }
    // A stretched item pushes down what lies below it.
    double most = 0;
    for (auto& op : p.ops) {
        double shift = 0;
        // Compares designed positions, not moved ones. If an item ending at 20 grows by 12, one
        // that starts at 20 moves to 32 while one at 10 stays. Below two side-by-side items that
        // grow by 12 and 30, the shift is 30, not 42.
        for (const auto& g : growths)
            if (op.item->rect.top() >= g.bottom - 0.01) shift = std::max(shift, g.by);
        op.rect.translate(0, shift);
    }
    for (const auto& g : growths) most = std::max(most, g.by);
    p.height = band.height + most;
    return p;
}

// Moves a copy of the operations from band to sheet coordinates on the last page, so startPage
// must have run first.
void Pager::placeAt(const Prepared& p, double top) {
    const double left = l_.page.margins.left();
    auto& ops = pages_.last().ops;
    for (DrawOp op : p.ops) {
        op.rect.translate(left, top);
        ops << std::move(op);
    }
}

// The page number and page variables are set before any band is prepared, because the title and
// header may show them. Headers use placeAt, not place, so content_ stays false and they cannot
// cause a page break.
void Pager::startPage() {
    pages_ << RenderedPage{};
    ++pageNo_;
    y_ = bodyTop_;
    content_ = false;
    resetVariables(ResetAt::Page);
    if (pageNo_ == 1)
        if (const ReportBand* t = l_.band(BandKind::Title); t && when(t->printWhen)) {
            const Prepared p = prepare(*t);
            placeAt(p, y_);
            y_ += p.height;
        }
    if (const ReportBand* h = l_.band(BandKind::PageHeader); h && when(h->printWhen)) {
        const Prepared p = prepare(*h);
        placeAt(p, y_);
        y_ += p.height;
    }
}

void Pager::finishPage() {
    // Sits at a fixed height whatever the page holds, and is evaluated only when the page closes.
    // Going through place() could start another page from here.
    if (const ReportBand* f = l_.band(BandKind::PageFooter); f && when(f->printWhen)) placeAt(prepare(*f), footerTop_);
}

void Pager::breakPage() {
    finishPage();
    startPage();
    // Repeats headers from the outermost group inwards, under the new page header.
    for (int g = 0; g < openGroups_ && g < l_.groups.size(); ++g) {
        if (!l_.groups[g].reprintHeader) continue;
        if (const ReportBand* h = l_.band(BandKind::GroupHeader, g); h && when(h->printWhen)) {
            const Prepared p = prepare(*h);
            placeAt(p, y_);
            y_ += p.height;
        }
    }
}

// Places a band at y_, on a new page if it would reach into the footer. With footerTop_ at 786, a
// 20 point band at 780 moves on.
void Pager::place(const ReportBand& band) {
    if (!when(band.printWhen)) return;
    Prepared p = prepare(band);
    // A page without content is never broken: a band taller than the page would fit on no page,
    // and breaking again would not help it.
    if (y_ + p.height > footerTop_ + 0.01 && content_) {
        breakPage();
        p = prepare(band);   // page numbers in the band belong to the new page
    }
    placeAt(p, y_);
    y_ += p.height;
    content_ = true;
}

// For group variables, fromGroup is the outermost group that changed. With 1, variables of group 0
// keep their totals while those of group 1 and deeper restart.
void Pager::resetVariables(ResetAt at, int fromGroup) {
    for (int i = 0; i < l_.variables.size(); ++i) {
        const auto& v = l_.variables[i];
        if (v.reset != at || (at == ResetAt::Group && v.group < fromGroup)) continue;
        VarState s;
        if (!v.initial.trimmed().isEmpty()) {
            s.value = eval(v.initial);
        } else if (v.calc == CalcKind::Sum || v.calc == CalcKind::Count || v.calc == CalcKind::Average) {
            s.value = 0.0;
        } else {
            try {
                // The expression is evaluated only to learn its type. Its value is not counted
                // here.
                s.value = blankLike(eval(v.expression));
            } catch (const ReportError&) {
                // No row to read yet: the first row counted reports any fault.
            }
        }
        // A Sum continues from its initial value: 100 followed by a row of 5 gives 105.
        if (v.calc == CalcKind::Sum) s.sum = s.value.toDouble();
        vars_[i] = s;
    }
}

// Runs once per row. Variables are updated in layout order, so an expression that reads an earlier
// variable sees its value for this row.
void Pager::updateVariables() {
    for (int i = 0; i < l_.variables.size(); ++i) {
        const auto& v = l_.variables[i];
        auto& s = vars_[i];
        if (v.calc == CalcKind::Count) {
            // Counts rows without evaluating the expression, so rows with empty values count too.
            s.value = double(++s.count);
            continue;
        }
        const QVariant x = eval(v.expression);
        // Holds whether a row was counted before this one. For the values 7 and 3, Min must take 7
        // first and not compare it with the blank 0, which would win and stay.
        const bool seen = std::exchange(s.seen, true);
        switch (v.calc) {
        case CalcKind::None: s.value = x; break;
        case CalcKind::Sum: s.value = s.sum += x.toDouble(); break;
        case CalcKind::Average:
            s.sum += x.toDouble();
            // Keeps the average current on each row: 10 then 20 shows 10, then 15.
            s.value = s.sum / double(++s.count);
            break;
        case CalcKind::Min:
            if (!seen || lessThan(x, s.value)) s.value = x;
            break;
        case CalcKind::Max:
            if (!seen || lessThan(s.value, x)) s.value = x;
            break;
        case CalcKind::Count: break;
        }
    }
}

// Lays out the whole report in one walk over the rows. Even without rows there is one page, where
// the title, headers, summary and footer can still print.
QList<RenderedPage> Pager::run() {
    RowSource& rows = r_.rows_;
    const int groups = int(l_.groups.size());
    resetVariables(ResetAt::Report);
    resetVariables(ResetAt::Group, 0);
    // Moves to the first row before the page starts, so the title and page header can read its
    // fields.
    bool any = rows.first();
    startPage();

    QVariantList prevKeys;
    QVariant prevMark;
    bool firstRow = true;
    while (any) {
        QVariantList keys;
        for (const auto& g : l_.groups) keys << eval(g.expression);
        // The outermost group whose key changed; the value groups means none did. The first row
        // opens them all. Going from keys (A, 1) to (B, 1) gives level 0, so the inner group also
        // closes and reopens although its own key is the same.
        int level = groups;
        if (firstRow) level = 0;
        else
            for (int g = 0; g < groups; ++g)
                if (keys[g] != prevKeys[g]) {
                    level = g;
                    break;
                }
        if (level < groups) {
            if (!firstRow) {
                // Footers show the group's last row.
                const QVariant mark = rows.bookmark();
                // The new row has already been read, so the source steps back for the footers and
                // returns to the mark afterwards.
                rows.restore(prevMark);
                // Footers close from the innermost group outwards. Each group still counts as open
                // while its footer is placed, so a page break there repeats its header.
                for (int g = groups - 1; g >= level; --g) {
                    if (const ReportBand* f = l_.band(BandKind::GroupFooter, g)) place(*f);
                    openGroups_ = g;
                }
                rows.restore(mark);
                // Only now, after the footers have shown their totals, may the totals restart.
                resetVariables(ResetAt::Group, level);
            }
            for (int g = level; g < groups; ++g) {
                // The content_ test avoids a blank page when nothing has been printed yet.
                // openGroups_ equals g here, so the break repeats outer headers only and this
                // group's header is not printed twice.
                if (l_.groups[g].newPage && content_) breakPage();
                if (const ReportBand* h = l_.band(BandKind::GroupHeader, g)) place(*h);
                openGroups_ = g + 1;
            }
        }
        // Comes after the headers, which therefore show variables as they were before this row,
        // and before the detail, which includes it.
        updateVariables();
        if (const ReportBand* d = l_.band(BandKind::Detail)) place(*d);
        prevKeys = keys;
        // Taken before next(), since afterwards this row can only be reached through its mark.
        prevMark = rows.bookmark();
        firstRow = false;
        any = rows.next();
    }
    if (!firstRow) {
        // The walk has passed the end, so the last row is brought back for the closing footers and
        // the summary.
        rows.restore(prevMark);
        for (int g = groups - 1; g >= 0; --g) {
            if (const ReportBand* f = l_.band(BandKind::GroupFooter, g)) place(*f);
            openGroups_ = g;
        }
    }
    if (const ReportBand* s = l_.band(BandKind::Summary)) place(*s);
    finishPage();
    return pages_;
}

// ---- renderer -------------------------------------------------------------------------------

ReportRenderer::ReportRenderer(const ReportLayout& layout, RowSource& rows, ReportEvaluator& evaluator)
    : layout_(layout), rows_(rows), evaluator_(evaluator) {}

ReportRenderer::~ReportRenderer() = default;

// The number of pages is unknown until they are laid out, so the first run uses a total of 0. If
// an expression mentions _pagetotal, a second run starts again from the first row with the real
// count. A ReportError in the first run leaves the previous pages in place, because pages_ is
// assigned only when a run succeeds.
int ReportRenderer::paginate(QPaintDevice& device) {
    pages_ = Pager(*this, device, 0).run();
    const QStringList all = layout_.expressions();
    const bool needsTotal = std::any_of(all.cbegin(), all.cend(), [](const QString& e) {
        return e.contains(QLatin1String("_pagetotal"), Qt::CaseInsensitive);
    });
    if (needsTotal) pages_ = Pager(*this, device, int(pages_.size())).run();
    return int(pages_.size());
}

QPageLayout ReportRenderer::pageLayout() const {
    return QPageLayout(QPageSize(layout_.page.size), layout_.page.orientation, QMarginsF(0, 0, 0, 0));
}

// Works for any resolution, whatever device the pages were measured on: 72 points become 96 pixels
// at 96 dpi and 600 at 600 dpi. Operations point to their layout items for font and colours, so
// the layout must still exist. n must be from 1 to pageCount().
void ReportRenderer::renderPage(QPainter& painter, int n) const {
    const RenderedPage& pg = page(n);
    QPaintDevice* dev = painter.device();
    const double sx = dev->logicalDpiX() / 72.0;
    const double sy = dev->logicalDpiY() / 72.0;
    auto scaled = [&](const QRectF& r) { return QRectF(r.x() * sx, r.y() * sy, r.width() * sx, r.height() * sy); };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    QHash<const ReportItem*, QFont> fonts;
    for (const DrawOp& op : pg.ops) {
        const ReportItem& it = *op.item;
        const QRectF r = scaled(op.rect);
        switch (op.kind) {
        case DrawOp::Text: {
            auto f = fonts.find(&it);
            if (f == fonts.end()) f = fonts.insert(&it, it.font.toQFont());
            painter.setFont(*f);
            painter.setPen(it.color.isValid() ? it.color : QColor(Qt::black));
            painter.drawText(r, textFlags(op), op.text);
            break;
        }
        case DrawOp::Line:
            // The minimum width matters because Qt draws a pen of width 0 as one device pixel,
            // whatever the scale.
            painter.setPen(QPen(it.color.isValid() ? it.color : QColor(Qt::black), std::max(it.penWidth, 0.1) * sx));
            painter.drawLine(r.topLeft(), r.bottomRight());
            break;
        case DrawOp::Box:
            // Unlike a line, a box with no pen width has no border and may consist of its fill
            // alone.
            painter.setPen(it.penWidth > 0 ? QPen(it.color.isValid() ? it.color : QColor(Qt::black), it.penWidth * sx)
                                           : QPen(Qt::NoPen));
            painter.setBrush(it.fill.isValid() ? QBrush(it.fill) : QBrush(Qt::NoBrush));
            painter.drawRect(r);
            painter.setBrush(Qt::NoBrush);
            break;
        case DrawOp::Image: {
            // Fits the picture inside the item without distortion, held to the top left: 200 by
            // 100 pixels in a 50 by 50 area is drawn 50 by 25.
            const QSizeF fit = QSizeF(op.image.size()).scaled(r.size(), Qt::KeepAspectRatio);
            painter.drawImage(QRectF(r.topLeft(), fit), op.image);
            break;
        }
        }
    }
    painter.restore();
}

QStringList ReportRenderer::pageText(int n) const {
    QStringList out;
    for (const auto& op : page(n).ops)
        if (op.kind == DrawOp::Text && !op.text.isEmpty()) out << op.text;
    return out;
}

} // namespace qv
