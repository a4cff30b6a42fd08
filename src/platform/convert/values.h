#pragma once
// Shared value formatting and parsing of the converters' files.
#include "platform/store/tabledef.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace qv::convert::detail {

// Program-side values of a row, whatever form the caller gave them in.
QDate asDate(const QVariant& v, const FieldDef& f);
QDateTime asDateTime(const QVariant& v, const FieldDef& f);
double asNumber(const QVariant& v, const FieldDef& f);
bool asBool(const QVariant& v);
QString asText(const QVariant& v);

// "YYYYMMDD", or empty for an empty date.
QByteArray dtos(const QDate& d);
// "YYYYMMDDHHMMSS", or empty.
QByteArray ttos(const QDateTime& t);
// A number as a record body holds it: the field's decimals, a point; empty when it
// does not fit the width (width 0: no limit).
QByteArray formatNumber(double x, int width, int decimals);

// Strict parsing of text: the whole text must be the value. Blank is the empty value.
bool parseNumber(QStringView s, double& out);
// The same on ASCII bytes, without making a text first.
bool parseNumber(const char* p, qsizetype n, double& out);
// Whether a number, rounded to its decimals, fits a width, as formatNumber would write it.
bool fitsWidth(double x, int width, int decimals);
bool parseDate(QStringView s, const QString& sessionFormat, QDate& out);
bool parseDateTime(QStringView s, const QString& sessionFormat, QDateTime& out);
bool parseLogical(QStringView s, bool& out);

QString trimRight(QStringView s);

} // namespace qv::convert::detail
