#pragma once
// Small helpers of the converter tests: whole files, whole tables, the error a call throws.
#include "platform/convert/tablefile.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <functional>
#include <memory>

namespace qv::test {

// LibreOffice cross-checks run one at a time: two soffice conversions started together
// by parallel tests have been seen to end without writing their file.
inline std::unique_ptr<QLockFile> oneLibreOfficeAtATime() {
    auto lock = std::make_unique<QLockFile>(QDir::temp().filePath(QStringLiteral("quorvella-tests-libreoffice.lock")));
    lock->setStaleLockTime(0);
    lock->lock();
    return lock;
}

inline QByteArray readFile(const QString& p) {
    QFile f(p);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}
inline void writeFile(const QString& p, const QByteArray& b) {
    QFile f(p);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(b);
}

inline void writeAll(convert::Format f, const QString& path, const QList<FieldDef>& fields,
                     const QList<convert::Row>& rows) {
    auto w = convert::createWriter(f, path, fields);
    for (const convert::Row& r : rows) w->write(r);
    w->commit();
}

inline QList<convert::Row> readAll(convert::Format f, const QString& path, const QList<FieldDef>& fields = {}) {
    convert::ReadOptions o;
    o.fields = fields;
    auto r = convert::openReader(f, path, o);
    QList<convert::Row> rows;
    convert::Row row;
    while (r->next(row)) rows << row;
    return rows;
}

// The number of the StoreError fn throws (its text into *text), 0 when none.
inline int errorOf(const std::function<void()>& fn, QString* text = nullptr) {
    try {
        fn();
    } catch (const StoreError& e) {
        if (text) *text = e.text();
        return e.number();
    }
    return 0;
}

} // namespace qv::test
