#pragma once
// The banded description of a printed report: page, report variables, groups and
// bands of items. Positions are in points (1/72 inch), relative to the band's
// top-left corner inside the page margins.
#include <QColor>
#include <QFont>
#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace qv {

enum class BandKind { Title, PageHeader, GroupHeader, Detail, GroupFooter, PageFooter, Summary };
enum class ItemKind { Text, Field, Line, Box, Picture, Columns };
enum class CalcKind { None, Sum, Count, Average, Min, Max };
enum class ResetAt { Report, Page, Group };
enum class TextAlign { Left, Center, Right };

struct ReportFont {
    QString family = QStringLiteral("DejaVu Sans");
    double size = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    QFont toQFont() const;
    bool operator==(const ReportFont&) const = default;
};

struct ReportItem {
    ItemKind kind = ItemKind::Text;
    QRectF rect;
    // Text: the words shown. Field: the expression. Picture: an expression giving a
    // picture (a G field) or a file name; empty when the picture comes from `file`.
    // Columns: the prefix of the columns repeated.
    QString text;
    QString format;          // format mask of a field or repeated column
    TextAlign align = TextAlign::Left;
    ReportFont font;
    QString printWhen;       // empty: always
    bool stretch = false;    // text wraps and the band grows to hold it
    double penWidth = 0.5;   // lines, boxes, outlines
    QColor color = Qt::black;
    QColor fill;             // boxes: invalid means not filled
    QString file;            // a picture file, relative to the program folder
    double columnWidth = 40; // a repeated column's width
    bool heading = false;    // repeated columns: their names without the prefix, not their values

    bool operator==(const ReportItem&) const = default;
};

struct ReportBand {
    BandKind kind = BandKind::Detail;
    int group = -1;          // group headers and footers: the group, 0 the outermost
    double height = 14;
    QString printWhen;
    QList<ReportItem> items;

    bool operator==(const ReportBand&) const = default;
};

struct ReportGroup {
    QString expression;
    bool newPage = false;        // each group starts on a page of its own
    bool reprintHeader = false;  // the header is repeated on every page the group runs on to

    bool operator==(const ReportGroup&) const = default;
};

struct ReportVariable {
    QString name;
    QString expression;
    CalcKind calc = CalcKind::None;
    ResetAt reset = ResetAt::Report;
    int group = 0;               // with ResetAt::Group: the group whose break resets it
    QString initial;             // expression of the value after a reset; empty for none/0

    bool operator==(const ReportVariable&) const = default;
};

struct ReportPage {
    QPageSize::PageSizeId size = QPageSize::A4;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins{36, 36, 36, 36};   // points

    QSizeF sizePoints() const;           // the whole sheet, oriented
    bool operator==(const ReportPage&) const = default;
};

struct ReportLayout {
    QString name;
    QString data;                // the alias or cursor the layout is made for
    ReportPage page;
    QList<ReportVariable> variables;
    QList<ReportGroup> groups;
    QList<ReportBand> bands;

    // The band of a kind (and group), null when the layout has none.
    const ReportBand* band(BandKind kind, int group = -1) const;
    ReportBand* band(BandKind kind, int group = -1);
    // Every stored text in stored order: variables, groups, then band by band the
    // band's condition and its items' texts (words, expressions, prefixes) and conditions.
    QStringList expressions() const;

    bool operator==(const ReportLayout&) const = default;
};

// Builds layouts in code: each call adds to the band or item added last.
//   LayoutBuilder b("loglist");
//   b.band(BandKind::PageHeader, 20).text("User", {0, 0, 120, 14}).bold();
//   b.band(BandKind::Detail, 14).field("username", {0, 0, 120, 14});
class LayoutBuilder {
public:
    explicit LayoutBuilder(const QString& name, const QString& data = {});

    LayoutBuilder& page(QPageSize::PageSizeId size,
                        QPageLayout::Orientation o = QPageLayout::Portrait,
                        QMarginsF margins = {36, 36, 36, 36});
    LayoutBuilder& variable(const QString& name, const QString& expression,
                            CalcKind calc = CalcKind::None, ResetAt reset = ResetAt::Report,
                            int group = 0);
    LayoutBuilder& group(const QString& expression, bool newPage = false, bool reprintHeader = false);
    // Adds a band, or makes the existing one of that kind current (and sets its height).
    LayoutBuilder& band(BandKind kind, double height, int group = -1);
    LayoutBuilder& bandPrintWhen(const QString& condition);

    LayoutBuilder& text(const QString& words, const QRectF& r);
    LayoutBuilder& field(const QString& expression, const QRectF& r, const QString& format = {});
    LayoutBuilder& line(const QRectF& r, double penWidth = 0.5);
    LayoutBuilder& box(const QRectF& r, double penWidth = 0.5, const QColor& fill = {});
    LayoutBuilder& picture(const QRectF& r, const QString& expression, const QString& file = {});
    LayoutBuilder& columns(const QString& prefix, const QRectF& r, double columnWidth,
                           bool heading = false, const QString& format = {});

    // Modifiers of the item added last.
    LayoutBuilder& font(const QString& family, double size);
    LayoutBuilder& bold(bool on = true);
    LayoutBuilder& italic(bool on = true);
    LayoutBuilder& align(TextAlign a);
    LayoutBuilder& format(const QString& mask);
    LayoutBuilder& printWhen(const QString& condition);
    LayoutBuilder& stretch(bool on = true);
    LayoutBuilder& color(const QColor& c);

    ReportLayout build() const { return layout_; }

private:
    ReportItem& add(ItemKind kind, const QRectF& r);
    ReportItem& last();
    ReportLayout layout_;
    int band_ = -1;
};

// Names used in files and the designer.
QString bandKindName(BandKind k);
QString itemKindName(ItemKind k);
QString calcKindName(CalcKind k);
QString resetAtName(ResetAt r);
QString alignName(TextAlign a);
bool bandKindFromName(const QString& s, BandKind& k);
bool itemKindFromName(const QString& s, ItemKind& k);
bool calcKindFromName(const QString& s, CalcKind& k);
bool resetAtFromName(const QString& s, ResetAt& r);
bool alignFromName(const QString& s, TextAlign& a);

} // namespace qv
