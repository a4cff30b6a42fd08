/*
 * Turns the bytes of an MPX file into lines, fields, numbers and text, and joins lines again. A
 * caller reads the lines, picks records with recordOf, splits them with plainFields or
 * quotedFields, and passes single fields to numericValue or text. Bytes are decoded only in text,
 * so lines that are not changed go back as they came.
 */
#include "exchange/mpxfile.h"

#include "platform/convert/codepage.h"
#include "platform/store/storeerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cctype>

namespace qv::exchange::mpx {

QList<QByteArray> readLines(const QString& path, int limit) {
    const QFileInfo fi(path);
    if (!fi.exists() || fi.isDir())
        throw StoreError(err::FileDoesNotExist,
                         QStringLiteral("File \"%1\" does not exist").arg(QDir::toNativeSeparators(path)));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw StoreError(err::FileInUse,
                         QStringLiteral("The file %1 cannot be read: %2").arg(QDir::toNativeSeparators(path), f.errorString()));
    const QByteArray all = f.readAll();
    // readAll cannot report a failure itself; without this test a file read in part would pass as
    // a short one.
    if (f.error() != QFileDevice::NoError)
        throw StoreError(err::FileInUse,
                         QStringLiteral("The file %1 cannot be read: %2").arg(QDir::toNativeSeparators(path), f.errorString()));
    QList<QByteArray> lines;
    qsizetype start = 0;
    const qsizetype n = all.size();
    while (start < n) {
        qsizetype end = start;
        while (end < n && all[end] != '\r' && all[end] != '\n') ++end;
        QByteArray line = all.mid(start, end - start);
        // With a limit of 1024, a line of 2500 bytes becomes 1024, 1024 and 452; one of exactly
        // 1024 stays whole.
        if (limit > 0)
            while (line.size() > limit) {
                lines << line.left(limit);
                line = line.mid(limit);
            }
        lines << line;
        // Steps over the LF of a CR LF pair, which would otherwise count as a blank line of its
        // own.
        if (end < n && all[end] == '\r' && end + 1 < n && all[end + 1] == '\n') ++end;
        start = end + 1;
    }
    return lines;
}

QByteArray joinLines(const QList<QByteArray>& lines) {
    QByteArray out;
    qsizetype size = 0;
    for (const QByteArray& l : lines) size += l.size() + 2;
    out.reserve(size);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i) out += "\r\n";
        out += lines.at(i);
    }
    return out;
}

int recordOf(const QByteArray& line) {
    // The cast to uchar is needed because isdigit is undefined for negative char values, which
    // bytes above 127 can be.
    if (line.size() < 2 || !std::isdigit(uchar(line[0])) || !std::isdigit(uchar(line[1]))) return -1;
    return (line[0] - '0') * 10 + (line[1] - '0');
}

QList<QByteArray> plainFields(const QByteArray& line) { return line.split(','); }

QList<QByteArray> quotedFields(const QByteArray& line) {
    QList<QByteArray> fields;
    QByteArray current;
    bool quoted = false;
    for (char c : line) {
        // A quote switches the state and is still kept in the field: 70,"a,b",c gives three
        // fields. A quote left open takes in the rest of the line.
        if (c == '"') quoted = !quoted;
        if (c == ',' && !quoted) {
            fields << current;
            current.clear();
        } else {
            current += c;
        }
    }
    fields << current;
    return fields;
}

// Index 0 is allowed too and gives the record number.
QByteArray field(const QList<QByteArray>& fields, int n) { return n >= 0 && n < fields.size() ? fields.at(n) : QByteArray(); }

double numericValue(const QByteArray& f) {
    qsizetype i = 0;
    while (i < f.size() && (f[i] == ' ' || f[i] == '\t')) ++i;
    const qsizetype start = i;
    if (i < f.size() && (f[i] == '-' || f[i] == '+')) ++i;
    bool digits = false, point = false;
    for (; i < f.size(); ++i) {
        // Reading stops at the first character that does not fit, so a unit is ignored: "12.5h"
        // gives 12.5 and "1.2.3" gives 1.2.
        if (std::isdigit(uchar(f[i]))) digits = true;
        else if (f[i] == '.' && !point) point = true;
        else break;
    }
    // A sign or point without a digit counts as no number.
    if (!digits) return 0;
    return f.mid(start, i - start).toDouble();
}

QString text(const QByteArray& f) { return convert::decode(f, convert::CodePage::Windows1252); }

} // namespace qv::exchange::mpx
