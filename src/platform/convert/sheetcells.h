#pragma once
// What the workbook and worksheet converters share: date serials, the header row, and
// turning a cell into a field's value.
#include "platform/convert/tablefile.h"

#include <QDate>
#include <QDateTime>

namespace qv::convert::detail {

// Spreadsheet date serials count days from 1899-12-30 for dates from 1900-03-01 on, and
// from 1899-12-31 before that, as both programs number them (their 1900-02-29 never was).
bool dateToSerial(const QDate& d, double& serial);
QDate serialToDate(double serial);
double dateTimeToSerial(const QDateTime& t, bool& ok);
QDateTime serialToDateTime(double serial);

// Whether a first row's texts are the names of the fields they would fill.
bool isHeaderRow(const QList<QVariant>& cells, const QList<FieldDef>& fields);

// A cell's value as the field's value by the type rules; numbers under a date field
// are serials. Returns the reason when it does not fit, else an empty text.
QString cellValue(const QVariant& cell, const FieldDef& f, const QString& dateFormat, QVariant& out);

// Workbook and worksheet writers: every field but pictures is a column, within a limit
// of columns and rows (the field-name row counted).
class SheetWriter : public TableWriter {
protected:
    SheetWriter(const QString& path, const QList<FieldDef>& fields, const char* kind, int maxColumns, int maxRows);
    // Refuses the row about to be written when it lies beyond the sheet's rows.
    void checkRow() const;
    QList<int> carried_;

private:
    const char* kind_;
    int maxRows_;
};

// Workbook and worksheet readers: the caller's fields but pictures fill the columns in order.
class SheetReader : public TableReader {
protected:
    SheetReader(const QString& path, const ReadOptions& o);
    // Whether the first row's cells name the fields, so that it is a header.
    bool isHeader(const QList<QVariant>& firstRow) const;
    // A row of the fields from one sheet row's cells; position_ names it in errors.
    void fillRow(Row& row, const QList<QVariant>& cells) const;
    QString dateFormat_;
    QList<int> carried_;
};

} // namespace qv::convert::detail
