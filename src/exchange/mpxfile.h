#pragma once
// MPX 4.0 project files as the import and the export read them: one record per line,
// the record number first, then fields separated by commas. Lines are kept as bytes
// (the files are Windows-1252 text) so that a rewrite gives back what it did not change.
#include <QByteArray>
#include <QList>
#include <QString>

namespace qv::exchange::mpx {

// The records the exchange uses; every other line is left alone.
enum Record : int {
    DateSettings = 12,
    ResourceFields = 40,
    Resource = 50,
    TaskFields = 60,
    Task = 70,
    Assignment = 75,
};

// The lines of a file, without their line ends (CR LF, LF or CR). With a limit, a
// longer line is cut there and its remainder read as a line of its own (the import
// reads 1,024 bytes); without one every line is read whole. Throws StoreError 1 when
// the file is not there, 1705 when it cannot be read.
QList<QByteArray> readLines(const QString& path, int limit = 0);

// Lines joined by CR LF, with none after the last.
QByteArray joinLines(const QList<QByteArray>& lines);

// The record a line is: the number its first two characters make, -1 when they are
// not digits.
int recordOf(const QByteArray& line);

// A line split at every comma (double quotes have no meaning): [0] is the record
// number, [n] field n.
QList<QByteArray> plainFields(const QByteArray& line);
// A line split only at the commas outside double quotes (task records); each field
// is taken whole, quotes included.
QList<QByteArray> quotedFields(const QByteArray& line);
// Field n (from 1) of a split line; empty when the record does not reach it.
QByteArray field(const QList<QByteArray>& fields, int n);

// The numeric value of a field as the system's VAL reads it: leading blanks, a sign,
// digits and a decimal point; 0 when it does not begin with a number.
double numericValue(const QByteArray& f);

// A field's text (Windows-1252 in the file).
QString text(const QByteArray& f);

} // namespace qv::exchange::mpx
