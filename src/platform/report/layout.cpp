/*
 * Looks up and lists the parts of a report layout, builds layouts in code and translates their
 * enums to and from names. LayoutBuilder fills one ReportLayout and remembers the current band as
 * an index, so the order of calls matters: an item goes into the current band, and a modifier
 * changes the last item of that band. The name tables at the end are indexed by enum value, which
 * ties them to the order of the enums in the header.
 */
#include "platform/report/layout.h"

#include <array>
#include <utility>

namespace qv {

QFont ReportFont::toQFont() const {
    QFont f(family);
    f.setPointSizeF(size);
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    // Hinting would tie glyph widths to the device resolution; pages must measure alike everywhere.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// Margins are not taken off here. A4 is 595 x 842 points, so landscape gives 842 x 595.
QSizeF ReportPage::sizePoints() const {
    QSizeF s = QPageSize(size).size(QPageSize::Point);
    if (orientation == QPageLayout::Landscape) s.transpose();
    return s;
}

// A negative group matches any group, so band(BandKind::GroupHeader) returns the first group
// header stored, whichever group it belongs to. The pointer aims into the bands list and goes
// stale when bands are added or removed.
const ReportBand* ReportLayout::band(BandKind kind, int group) const {
    for (const auto& b : bands)
        if (b.kind == kind && (group < 0 || b.group == group)) return &b;
    return nullptr;
}

ReportBand* ReportLayout::band(BandKind kind, int group) {
    // std::as_const selects the const overload; without it this function would call itself without
    // end. Casting const away is valid because this object is not const here.
    return const_cast<ReportBand*>(std::as_const(*this).band(kind, group));
}

QStringList ReportLayout::expressions() const {
    QStringList out;
    auto add = [&out](const QString& e) {
        // Blank entries are skipped, so positions in the result don't map back to items. The
        // others go in untrimmed, and duplicates stay.
        if (!e.trimmed().isEmpty()) out << e;
    };
    for (const auto& v : variables) {
        add(v.expression);
        add(v.initial);
    }
    for (const auto& g : groups) add(g.expression);
    for (const auto& b : bands) {
        add(b.printWhen);
        for (const auto& i : b.items) {
            add(i.text);
            add(i.printWhen);
        }
    }
    return out;
}

// ---- builder ------------------------------------------------------------------------------

LayoutBuilder::LayoutBuilder(const QString& name, const QString& data) {
    layout_.name = name;
    layout_.data = data;
}

LayoutBuilder& LayoutBuilder::page(QPageSize::PageSizeId size, QPageLayout::Orientation o,
                                   QMarginsF margins) {
    layout_.page = {size, o, margins};
    return *this;
}

// The initial expression is not set here and stays empty. The group is stored whatever the reset,
// but has a meaning only with ResetAt::Group.
LayoutBuilder& LayoutBuilder::variable(const QString& name, const QString& expression, CalcKind calc,
                                       ResetAt reset, int group) {
    ReportVariable v;
    v.name = name;
    v.expression = expression;
    v.calc = calc;
    v.reset = reset;
    v.group = group;
    layout_.variables << v;
    return *this;
}

// Groups are numbered in the order of these calls: the first is group 0, the outermost.
LayoutBuilder& LayoutBuilder::group(const QString& expression, bool newPage, bool reprintHeader) {
    layout_.groups << ReportGroup{expression, newPage, reprintHeader};
    return *this;
}

LayoutBuilder& LayoutBuilder::band(BandKind kind, double height, int group) {
    const bool grouped = kind == BandKind::GroupHeader || kind == BandKind::GroupFooter;
    // Bands outside groups are always stored with -1, and group bands never are: a group footer
    // asked for without a group becomes group 0's, while a detail band given group 3 is stored
    // with -1. The search below therefore finds one band per kind and group.
    const int g = grouped ? std::max(group, 0) : -1;
    for (int i = 0; i < layout_.bands.size(); ++i) {
        if (layout_.bands[i].kind == kind && layout_.bands[i].group == g) {
            band_ = i;
            // Only the height is replaced; the band keeps its items and condition, and new items
            // follow the old ones.
            layout_.bands[i].height = height;
            return *this;
        }
    }
    ReportBand b;
    b.kind = kind;
    b.group = g;
    b.height = height;
    layout_.bands << b;
    // An index stays right when the list reallocates as bands are appended; a pointer would not.
    band_ = int(layout_.bands.size()) - 1;
    return *this;
}

LayoutBuilder& LayoutBuilder::bandPrintWhen(const QString& condition) {
    // With no band yet, a detail band 14 points high is created to take the condition.
    if (band_ < 0) band(BandKind::Detail, 14);
    layout_.bands[band_].printWhen = condition;
    return *this;
}

// The returned reference is good only until the band's items or the list of bands change, so
// callers fill the item in at once.
ReportItem& LayoutBuilder::add(ItemKind kind, const QRectF& r) {
    if (band_ < 0) band(BandKind::Detail, 14);
    ReportItem it;
    it.kind = kind;
    it.rect = r;
    layout_.bands[band_].items << it;
    return layout_.bands[band_].items.last();
}

// In a band without items this adds an empty text item, so a modifier called right after band()
// styles that new item, not one from the band before. Going back to an existing band makes its own
// last item the target.
ReportItem& LayoutBuilder::last() {
    if (band_ < 0 || layout_.bands[band_].items.isEmpty()) return add(ItemKind::Text, {});
    return layout_.bands[band_].items.last();
}

LayoutBuilder& LayoutBuilder::text(const QString& words, const QRectF& r) {
    add(ItemKind::Text, r).text = words;
    return *this;
}

LayoutBuilder& LayoutBuilder::field(const QString& expression, const QRectF& r, const QString& format) {
    auto& it = add(ItemKind::Field, r);
    it.text = expression;
    it.format = format;
    return *this;
}

LayoutBuilder& LayoutBuilder::line(const QRectF& r, double penWidth) {
    add(ItemKind::Line, r).penWidth = penWidth;
    return *this;
}

LayoutBuilder& LayoutBuilder::box(const QRectF& r, double penWidth, const QColor& fill) {
    auto& it = add(ItemKind::Box, r);
    it.penWidth = penWidth;
    it.fill = fill;
    return *this;
}

LayoutBuilder& LayoutBuilder::picture(const QRectF& r, const QString& expression, const QString& file) {
    auto& it = add(ItemKind::Picture, r);
    it.text = expression;
    it.file = file;
    return *this;
}

LayoutBuilder& LayoutBuilder::columns(const QString& prefix, const QRectF& r, double columnWidth,
                                      bool heading, const QString& format) {
    auto& it = add(ItemKind::Columns, r);
    it.text = prefix;
    it.columnWidth = columnWidth;
    it.heading = heading;
    it.format = format;
    return *this;
}

LayoutBuilder& LayoutBuilder::font(const QString& family, double size) {
    last().font.family = family;
    last().font.size = size;
    return *this;
}

LayoutBuilder& LayoutBuilder::bold(bool on) {
    last().font.bold = on;
    return *this;
}

LayoutBuilder& LayoutBuilder::italic(bool on) {
    last().font.italic = on;
    return *this;
}

LayoutBuilder& LayoutBuilder::align(TextAlign a) {
    last().align = a;
    return *this;
}

LayoutBuilder& LayoutBuilder::format(const QString& mask) {
    last().format = mask;
    return *this;
}

// Covers one item; bandPrintWhen sets the condition of the whole band.
LayoutBuilder& LayoutBuilder::printWhen(const QString& condition) {
    last().printWhen = condition;
    return *this;
}

LayoutBuilder& LayoutBuilder::stretch(bool on) {
    last().stretch = on;
    return *this;
}

LayoutBuilder& LayoutBuilder::color(const QColor& c) {
    last().color = c;
    return *this;
}

// ---- names ----------------------------------------------------------------------------------

namespace {

// The position of the match becomes the enum value: "PAGEHEADER" matches entry 1 of kBands and
// gives BandKind::PageHeader. On an unknown name out is left untouched, so a caller's default
// survives.
template <typename E, std::size_t N>
bool fromName(const std::array<const char*, N>& names, const QString& s, E& out) {
    for (std::size_t i = 0; i < N; ++i) {
        if (s.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0) {
            out = E(i);
            return true;
        }
    }
    return false;
}

// Each table must keep the order and length of its enum; an entry out of place would give wrong
// names in both directions.
constexpr std::array<const char*, 7> kBands{"title",       "pageHeader", "groupHeader", "detail",
                                            "groupFooter", "pageFooter", "summary"};
constexpr std::array<const char*, 6> kItems{"text", "field", "line", "box", "picture", "columns"};
constexpr std::array<const char*, 6> kCalcs{"none", "sum", "count", "average", "min", "max"};
constexpr std::array<const char*, 3> kResets{"report", "page", "group"};
constexpr std::array<const char*, 3> kAligns{"left", "center", "right"};

} // namespace

// The lookups don't check the range, so the value must be one of the enum's own, not an arbitrary
// cast integer.
QString bandKindName(BandKind k) { return QLatin1String(kBands[std::size_t(k)]); }
QString itemKindName(ItemKind k) { return QLatin1String(kItems[std::size_t(k)]); }
QString calcKindName(CalcKind k) { return QLatin1String(kCalcs[std::size_t(k)]); }
QString resetAtName(ResetAt r) { return QLatin1String(kResets[std::size_t(r)]); }
QString alignName(TextAlign a) { return QLatin1String(kAligns[std::size_t(a)]); }
bool bandKindFromName(const QString& s, BandKind& k) { return fromName(kBands, s, k); }
bool itemKindFromName(const QString& s, ItemKind& k) { return fromName(kItems, s, k); }
bool calcKindFromName(const QString& s, CalcKind& k) { return fromName(kCalcs, s, k); }
bool resetAtFromName(const QString& s, ResetAt& r) { return fromName(kResets, s, r); }
bool alignFromName(const QString& s, TextAlign& a) { return fromName(kAligns, s, a); }

} // namespace qv
