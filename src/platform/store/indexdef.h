#pragma once
// Index tags: each a name and a list of key columns. A single-key index has one
// unnamed tag. Orders are referred to by tag name or by number (1 = first tag).
#include <QList>
#include <QString>
#include <QStringList>

namespace qv {

struct KeyPart {
    QString field;
    bool descending = false;
};

struct IndexTag {
    QString name;            // empty for the one key of a single-key index
    QList<KeyPart> key;      // the columns, in order: orders like the padded concatenated key

    static IndexTag of(const QString& name, const QStringList& fields);
    QStringList fields() const;
};

struct TableIndex {
    QString table;
    bool singleKey = false;
    QList<IndexTag> tags;    // in their fixed order

    // The SQL index name of the n-th tag (1-based): <table>_<tag>, or <table>_key.
    QString sqlName(int n) const;
    int tagNumber(const QString& tag) const;   // 1-based; 0 when unknown
};

} // namespace qv
