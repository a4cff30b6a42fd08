#pragma once
// The rows a report runs over: the driving alias or cursor, with the aliases its
// expressions reach, and one-to-many passes that visit each parent's child rows.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace qv {

class Alias;

class RowSource {
public:
    virtual ~RowSource() = default;
    virtual bool first() = 0;   // false when there are no rows
    virtual bool next() = 0;    // false past the last row
    // A field of the driving data ("clt_code") or of a reachable alias ("client.clt_name").
    virtual bool has(const QString& name) const = 0;
    virtual QVariant value(const QString& name) const = 0;
    // The driving data's fields in their order (for repeated columns).
    virtual QStringList fields() const = 0;
    // A mark of the current row, and going back to it.
    virtual QVariant bookmark() const = 0;
    virtual void restore(const QVariant& mark) = 0;
};

// Rows held in memory: for tests and for data made in code.
class MemoryRowSource : public RowSource {
public:
    // Fields may be qualified ("client.clt_name") to stand for a related alias.
    MemoryRowSource(QStringList fields, QList<QVariantList> rows);
    bool first() override;
    bool next() override;
    bool has(const QString& name) const override;
    QVariant value(const QString& name) const override;
    QStringList fields() const override { return fields_; }
    QVariant bookmark() const override { return pos_; }
    void restore(const QVariant& mark) override { pos_ = mark.toInt(); }

private:
    int column(const QString& name) const;
    QStringList fields_;
    QHash<QString, int> index_;
    QList<QVariantList> rows_;
    int pos_ = 0;
};

// The first rows of another source at most: a preview that need not lay out all.
class LimitedRowSource : public RowSource {
public:
    LimitedRowSource(RowSource& rows, int limit) : rows_(rows), limit_(limit) {}
    bool first() override;
    bool next() override;
    bool has(const QString& name) const override { return rows_.has(name); }
    QVariant value(const QString& name) const override { return rows_.value(name); }
    QStringList fields() const override { return rows_.fields(); }
    QVariant bookmark() const override;
    void restore(const QVariant& mark) override;

private:
    RowSource& rows_;
    int limit_;
    int at_ = 0;   // 1-based number of the current row
};

// Rows of an Alias. The caller relates the aliases (Alias::setRelation); passes are
// the one-to-many children to visit, each a child of the one before (the first a
// child of the driving alias): a client, each of its projects, each of their
// activities. A parent without children still gives one row, its children at eof.
// Other aliases (alias.field) are found through the lookup.
class AliasRowSource : public RowSource {
public:
    using Lookup = std::function<Alias*(const QString& name)>;
    explicit AliasRowSource(Alias& driving, QList<Alias*> passes = {}, Lookup others = {});
    bool first() override;
    bool next() override;
    bool has(const QString& name) const override;
    QVariant value(const QString& name) const override;
    QStringList fields() const override;
    QVariant bookmark() const override;
    void restore(const QVariant& mark) override;

private:
    Alias* find(const QString& aliasName) const;
    Alias& driving_;
    QList<Alias*> passes_;
    Lookup others_;
};

} // namespace qv
