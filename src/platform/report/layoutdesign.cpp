/*
 * Edits one report layout in memory, from opening it by name to writing it back with save().
 * Bands, items, groups and variables are addressed by their position in the layout's lists, so an
 * index held by a caller goes stale once something before it is removed. Calls that take an
 * expression pass it through checked() before changing the layout, and a refusal leaves its reason
 * in error_. Changes end in touch(), which sets the flag that save() clears.
 */
#include "platform/report/layoutdesign.h"

#include "platform/report/layoutfile.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace qv {

LayoutDesign::LayoutDesign(const QString& folder, const QString& name, ReportEvaluator& checker,
                           const QString& data)
    : folder_(folder), checker_(checker) {
    if (LayoutFile::exists(folder, name)) {
        layout_ = LayoutFile::load(folder, name);
        // The requested name replaces the one stored in the file, so a later save() writes under
        // the name used to open it.
        layout_.name = name;
        new_ = false;
    } else {
        layout_.name = name;
        layout_.data = data;
        // Bands outside a group carry group -1, the value band() looks for; with 0 here it would
        // not find them and would add second ones.
        layout_.bands << ReportBand{BandKind::PageHeader, -1, 20, {}, {}}
                      << ReportBand{BandKind::Detail, -1, 16, {}, {}}
                      << ReportBand{BandKind::PageFooter, -1, 20, {}, {}};
    }
}

// Sorts indexes, not the bands, so stored positions stay valid for callers. Group headers run
// outermost first and footers in reverse. With two groups, headers 0 and 1 rank 2 and 3, the
// detail 4, footers 1 and 0 rank 5 and 6, the page footer 7 and the summary 8. Bands of equal rank
// keep their stored order.
QList<int> LayoutDesign::bandOrder() const {
    const int groups = int(layout_.groups.size());
    auto rank = [groups](const ReportBand& b) {
        switch (b.kind) {
        case BandKind::Title: return 0;
        case BandKind::PageHeader: return 1;
        case BandKind::GroupHeader: return 2 + b.group;
        case BandKind::Detail: return 2 + groups;
        case BandKind::GroupFooter: return 3 + groups + (groups - 1 - b.group);
        case BandKind::PageFooter: return 3 + 2 * groups;
        case BandKind::Summary: return 4 + 2 * groups;
        }
        return 0;
    };
    QList<int> order;
    for (int i = 0; i < layout_.bands.size(); ++i) order << i;
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return rank(layout_.bands[a]) < rank(layout_.bands[b]); });
    return order;
}

// For a group band a negative group means group 0; for other kinds the argument is ignored. A
// lookup that finds nothing appends a band and so marks the layout modified.
int LayoutDesign::band(BandKind kind, int group) {
    const bool grouped = kind == BandKind::GroupHeader || kind == BandKind::GroupFooter;
    const int g = grouped ? std::max(group, 0) : -1;
    for (int i = 0; i < layout_.bands.size(); ++i)
        if (layout_.bands[i].kind == kind && layout_.bands[i].group == g) return i;
    layout_.bands << ReportBand{kind, g, 20, {}, {}};
    touch();
    return int(layout_.bands.size()) - 1;
}

void LayoutDesign::setBandHeight(int band, double height) {
    auto& b = layout_.bands[band];
    double lowest = 0;
    for (const auto& it : b.items) lowest = std::max(lowest, it.rect.bottom());
    // A band cannot shrink past its lowest item: asking for 10.4 with an item ending at 14 gives
    // 14.
    b.height = std::max({std::round(height), lowest, 1.0});
    touch();
}

bool LayoutDesign::setBandPrintWhen(int band, const QString& condition) {
    if (!checked(condition, true)) return false;
    layout_.bands[band].printWhen = condition;
    touch();
    return true;
}

// Replaces the last error on each call. Blank input never reaches the checker: allowEmpty alone
// decides it. Otherwise an empty answer from the checker means the expression is accepted.
bool LayoutDesign::checked(const QString& expression, bool allowEmpty) {
    error_.clear();
    if (expression.trimmed().isEmpty()) {
        if (!allowEmpty) error_ = QStringLiteral("An expression is required");
        return allowEmpty;
    }
    error_ = checker_.check(expression);
    return error_.isEmpty();
}

ReportItem& LayoutDesign::itemAt(int band, int item) { return layout_.bands[band].items[item]; }

int LayoutDesign::add(int band, ReportItem item) {
    auto& b = layout_.bands[band];
    item.rect.moveTo(std::round(item.rect.x()), std::round(item.rect.y()));
    // The band grows to hold the new item, while moveItem() instead pulls the item back into the
    // band.
    if (item.rect.bottom() > b.height) b.height = std::ceil(item.rect.bottom());
    b.items << item;
    touch();
    return int(b.items.size()) - 1;
}

namespace {
ReportItem made(ItemKind kind, QPointF at, QSizeF size, const QString& text = {}) {
    ReportItem it;
    it.kind = kind;
    it.rect = QRectF(at, size);
    it.text = text;
    return it;
}
} // namespace

int LayoutDesign::addText(int band, const QString& words, QPointF at) {
    // The width is estimated at 6 points a character with a floor of 20: 5 characters give 30, 3
    // give 20.
    return add(band, made(ItemKind::Text, at, {std::max(20.0, 6.0 * words.size()), 14}, words));
}

int LayoutDesign::addField(int band, const QString& expression, QPointF at) {
    if (!checked(expression, false)) return -1;
    return add(band, made(ItemKind::Field, at, {80, 14}, expression));
}

int LayoutDesign::addLine(int band, QPointF at) { return add(band, made(ItemKind::Line, at, {100, 0})); }

int LayoutDesign::addBox(int band, QPointF at) { return add(band, made(ItemKind::Box, at, {100, 14})); }

int LayoutDesign::addPicture(int band, const QString& file, QPointF at) {
    ReportItem it = made(ItemKind::Picture, at, {60, 40});
    it.file = file;
    return add(band, it);
}

void LayoutDesign::removeItem(int band, int item) {
    layout_.bands[band].items.removeAt(item);
    touch();
}

void LayoutDesign::moveItem(int band, int item, QPointF topLeft) {
    auto& b = layout_.bands[band];
    auto& it = b.items[item];
    const double width = layout_.page.sizePoints().width() - layout_.page.margins.left() - layout_.page.margins.right();
    // The inner max keeps the upper bound from falling below 0, which std::clamp requires; an item
    // wider than the space between the margins is held at 0. With 500 available, an 80 wide item
    // stops at 420.
    const double x = std::clamp(std::round(topLeft.x()), 0.0, std::max(0.0, width - it.rect.width()));
    const double y = std::clamp(std::round(topLeft.y()), 0.0, std::max(0.0, b.height - it.rect.height()));
    if (QPointF(x, y) == it.rect.topLeft()) return;
    it.rect.moveTo(x, y);
    touch();
}

int LayoutDesign::moveItemToBand(int band, int item, int toBand, QPointF topLeft) {
    if (band == toBand) {
        moveItem(band, item, topLeft);
        return item;
    }
    // Items after this one in the old band move down by one index.
    ReportItem it = layout_.bands[band].items.takeAt(item);
    auto& to = layout_.bands[toBand];
    it.rect.moveTo(0, 0);
    to.items << it;
    const int i = int(to.items.size()) - 1;
    // Only the item's height counts here, because moveItem() below fits the position into the
    // band; without this growth a taller item would hang out of it.
    if (it.rect.height() > to.height) to.height = std::ceil(it.rect.height());
    // Needed here because moveItem() returns without marking a change when the target is the 0,0
    // just set.
    touch();
    moveItem(toBand, i, topLeft);
    return i;
}

void LayoutDesign::resizeItem(int band, int item, QSizeF size) {
    auto& it = itemAt(band, item);
    // A line may have no width or no height, as addLine() makes it; other kinds keep at least 1
    // point each way.
    const bool line = it.kind == ItemKind::Line;
    it.rect.setSize(QSizeF(std::max(std::round(size.width()), line ? 0.0 : 1.0),
                           std::max(std::round(size.height()), line ? 0.0 : 1.0)));
    auto& b = layout_.bands[band];
    if (it.rect.bottom() > b.height) b.height = std::ceil(it.rect.bottom());
    touch();
}

bool LayoutDesign::setExpression(int band, int item, const QString& expression) {
    auto& it = itemAt(band, item);
    // A field must have a valid expression, a picture may have none, and the text of other kinds
    // is stored unchecked.
    if (it.kind == ItemKind::Field || (it.kind == ItemKind::Picture && !expression.trimmed().isEmpty())) {
        if (!checked(expression, it.kind == ItemKind::Picture)) return false;
    }
    it.text = expression;
    touch();
    return true;
}

bool LayoutDesign::setPrintWhen(int band, int item, const QString& condition) {
    if (!checked(condition, true)) return false;
    itemAt(band, item).printWhen = condition;
    touch();
    return true;
}

void LayoutDesign::setFont(int band, int item, const ReportFont& font) {
    itemAt(band, item).font = font;
    touch();
}

void LayoutDesign::setAlign(int band, int item, TextAlign align) {
    itemAt(band, item).align = align;
    touch();
}

void LayoutDesign::setFormat(int band, int item, const QString& mask) {
    itemAt(band, item).format = mask;
    touch();
}

void LayoutDesign::setStretch(int band, int item, bool on) {
    itemAt(band, item).stretch = on;
    touch();
}

bool LayoutDesign::addGroup(const QString& expression, bool newPage, bool reprintHeader) {
    if (!checked(expression, false)) return false;
    // The new group goes last in the list, which makes it the innermost one in bandOrder().
    const int g = int(layout_.groups.size());
    layout_.groups << ReportGroup{expression, newPage, reprintHeader};
    band(BandKind::GroupHeader, g);
    band(BandKind::GroupFooter, g);
    touch();
    return true;
}

void LayoutDesign::removeGroup(int group) {
    layout_.groups.removeAt(group);
    // Runs backwards so that removing a band does not shift those still to be visited. Later
    // groups move down by one: without group 0, bands of group 2 belong to group 1.
    for (int i = int(layout_.bands.size()) - 1; i >= 0; --i) {
        auto& b = layout_.bands[i];
        if (b.group == group) layout_.bands.removeAt(i);
        else if (b.group > group) --b.group;
    }
    for (auto& v : layout_.variables) {
        if (v.reset != ResetAt::Group) continue;
        // A variable that was reset at the removed group now resets at the report, so it does not
        // latch on to the group that takes over the number.
        if (v.group == group) v.reset = ResetAt::Report;
        else if (v.group > group) --v.group;
    }
    touch();
}

bool LayoutDesign::addVariable(const ReportVariable& v) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,29}$"));
    error_.clear();
    if (!plain.match(v.name).hasMatch()) {
        error_ = QStringLiteral("Invalid variable name");
        return false;
    }
    for (const auto& o : layout_.variables)
        if (o.name.compare(v.name, Qt::CaseInsensitive) == 0) {
            error_ = QStringLiteral("Variable %1 already exists").arg(v.name);
            return false;
        }
    if (v.reset == ResetAt::Group && (v.group < 0 || v.group >= layout_.groups.size())) {
        error_ = QStringLiteral("There is no such group");
        return false;
    }
    // Only a count may go without an expression; the initial value is optional for all kinds.
    if (!checked(v.expression, v.calc == CalcKind::Count) || !checked(v.initial, true)) return false;
    layout_.variables << v;
    touch();
    return true;
}

void LayoutDesign::removeVariable(int index) {
    layout_.variables.removeAt(index);
    touch();
}

void LayoutDesign::setPage(const ReportPage& page) {
    if (page == layout_.page) return;
    layout_.page = page;
    touch();
}

void LayoutDesign::save() {
    // Throws on failure, before the flags change, so the layout still counts as modified.
    LayoutFile::save(folder_, layout_);
    new_ = false;
    modified_ = false;
}

} // namespace qv
