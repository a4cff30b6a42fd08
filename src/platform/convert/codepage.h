#pragma once
// Single-byte code pages of the files the converters read and write: the store keeps
// UTF-8, the files Windows-1252 unless their header says otherwise.
#include <QByteArray>
#include <QString>

namespace qv::convert {

enum class CodePage { Windows1252, Cp437, Cp850, Lics };

QString decode(const char* data, qsizetype size, CodePage cp);
inline QString decode(const QByteArray& b, CodePage cp) { return decode(b.constData(), b.size(), cp); }

// A character the page cannot hold is written as '?' and counted in *unmappable.
QByteArray encode(const QString& s, CodePage cp, int* unmappable = nullptr);
// Appends the encoding of s to out; returns the number of characters written as '?'.
int encodeAppend(QByteArray& out, QStringView s, CodePage cp);

} // namespace qv::convert
