/*
 * Builds ascending key definitions from field lists and maps a tag's name to its 1-based number
 * and that number to its SQL index name. An unknown tag gives 0, for which sqlName returns an
 * empty string.
 */
#include "platform/store/indexdef.h"

namespace qv {

IndexTag IndexTag::of(const QString& name, const QStringList& fields) {
    IndexTag t;
    t.name = name;
    for (const auto& f : fields) t.key.push_back({f, false});
    return t;
}

QStringList IndexTag::fields() const {
    QStringList out;
    for (const auto& k : key) out << k.field;
    return out;
}

QString TableIndex::sqlName(int n) const {
    if (n < 1 || n > tags.size()) return {};
    const auto& t = tags.at(n - 1);
    return table + QLatin1Char('_') + (t.name.isEmpty() ? QStringLiteral("key") : t.name);
}

int TableIndex::tagNumber(const QString& tag) const {
    for (int i = 0; i < tags.size(); ++i)
        if (tags.at(i).name.compare(tag, Qt::CaseInsensitive) == 0) return i + 1;
    return 0;
}

} // namespace qv
