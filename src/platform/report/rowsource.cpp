/*
 * Supplies report rows from memory, from related aliases, or from another source cut off at a
 * limit. A walk begins with first() and continues with next() until it returns false, while
 * value() reads the current row. Bookmarks let the caller step back to an earlier row and then
 * resume, so each must hold the complete position of its source.
 */
#include "platform/report/rowsource.h"

#include "platform/store/alias.h"

namespace qv {

// ---- memory ---------------------------------------------------------------------------------

MemoryRowSource::MemoryRowSource(QStringList fields, QList<QVariantList> rows)
    : fields_(std::move(fields)), rows_(std::move(rows)) {
    // Lower-case keys make lookups ignore case. If two fields share a name, the later one is
    // found.
    for (int i = 0; i < fields_.size(); ++i) index_.insert(fields_[i].toLower(), i);
}

bool MemoryRowSource::first() {
    pos_ = 0;
    return !rows_.isEmpty();
}

bool MemoryRowSource::next() {
    // Stops one past the last row, so further calls keep returning false.
    if (pos_ < rows_.size()) ++pos_;
    return pos_ < rows_.size();
}

int MemoryRowSource::column(const QString& name) const { return index_.value(name.toLower(), -1); }

bool MemoryRowSource::has(const QString& name) const { return column(name) >= 0; }

QVariant MemoryRowSource::value(const QString& name) const {
    const int c = column(name);
    if (c < 0 || pos_ >= rows_.size()) return {};
    // A row shorter than the field list gives an invalid value for the missing columns.
    return rows_[pos_].value(c);
}

// ---- alias ----------------------------------------------------------------------------------

AliasRowSource::AliasRowSource(Alias& driving, QList<Alias*> passes, Lookup others)
    : driving_(driving), passes_(std::move(passes)), others_(std::move(others)) {}

bool AliasRowSource::first() {
    driving_.goTop();   // the relations bring every child to its parent's first row
    return !driving_.eof();
}

bool AliasRowSource::next() {
    // The deepest pass that can move moves; moving it resets those below it.
    for (auto i = passes_.size() - 1; i >= 0; --i) {
        Alias& child = *passes_[i];
        if (child.eof()) continue;
        if (child.skip(1) && !child.eof()) return true;
    }
    if (driving_.eof()) return false;
    driving_.skip(1);
    return !driving_.eof();
}

Alias* AliasRowSource::find(const QString& aliasName) const {
    if (aliasName.compare(driving_.name(), Qt::CaseInsensitive) == 0) return &driving_;
    for (Alias* a : passes_)
        if (aliasName.compare(a->name(), Qt::CaseInsensitive) == 0) return a;
    Alias* a = others_ ? others_(aliasName) : nullptr;
    // An alias from the lookup counts only while it is open.
    return a && a->isOpen() ? a : nullptr;
}

bool AliasRowSource::has(const QString& name) const {
    const auto dot = name.indexOf('.');
    if (dot < 0) return driving_.def().field(name) != nullptr;
    const Alias* a = find(name.left(dot));
    return a && a->def().field(name.mid(dot + 1));
}

QVariant AliasRowSource::value(const QString& name) const {
    const auto dot = name.indexOf('.');
    if (dot < 0) return driving_.def().field(name) ? driving_.value(name) : QVariant();
    const Alias* a = find(name.left(dot));
    const QString field = name.mid(dot + 1);
    return a && a->def().field(field) ? a->value(field) : QVariant();
}

QStringList AliasRowSource::fields() const { return driving_.def().fieldNames(); }

QVariant AliasRowSource::bookmark() const {
    // Record numbers in parent-to-child order, the order in which restore needs them.
    QVariantList marks{driving_.recno()};
    for (const Alias* a : passes_) marks << a->recno();
    return marks;
}

void AliasRowSource::restore(const QVariant& mark) {
    const auto marks = mark.toList();
    if (marks.isEmpty()) return;
    const qint64 top = marks[0].toLongLong();
    // A driving mark of 0 is restored as the position past the last row.
    if (top == 0) {
        driving_.goBottom();
        driving_.skip(1);
        return;
    }
    driving_.go(top);
    for (int i = 0; i < passes_.size() && i + 1 < marks.size(); ++i) {
        const qint64 r = marks[i + 1].toLongLong();
        // Parents are restored first, because moving one resets the passes below it. A pass
        // already on its record is not moved, and a mark of 0 leaves the child where its parent
        // put it.
        if (r != 0 && passes_[i]->recno() != r) passes_[i]->go(r);
    }
}

bool LimitedRowSource::first() {
    at_ = 0;
    // A limit of zero or less gives no rows and does not touch the source.
    if (limit_ <= 0 || !rows_.first()) return false;
    at_ = 1;
    return true;
}

bool LimitedRowSource::next() {
    // The limit is tested first, so the source stays on the last permitted row.
    if (at_ >= limit_ || !rows_.next()) return false;
    ++at_;
    return true;
}

// The row number travels with the mark. Otherwise stepping back and resuming would upset the count
// against the limit.
QVariant LimitedRowSource::bookmark() const { return QVariantList{rows_.bookmark(), at_}; }

void LimitedRowSource::restore(const QVariant& mark) {
    const QVariantList m = mark.toList();
    rows_.restore(m.value(0));
    at_ = m.value(1).toInt();
}

} // namespace qv
