// Every table of the dictionary written to each table-file format and read back into
// a work table of its own layout gives the rows written.
#include "data/dictionary.h"
#include "platform/convert/storefile.h"
#include "support/tempfolder.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace qv;
using namespace qv::convert;

namespace {

// A value at the edge of its field: full-width text with leading blanks and letters
// beyond ASCII, the most negative number the width holds, a date, a date-time.
QVariant edgeValue(const FieldDef& f, int row) {
    switch (f.type) {
    case 'C': {
        // The sample is filled up with letters and then cut, so any width gets a value that fills
        // it: at width 10 the first row is the four sample characters followed by efghij, at width
        // 1 just the leading blank.
        QString s = row == 0 ? QString(" £€é") : QString("Zoë");
        while (s.size() < f.width) s += QChar(char16_t('a' + s.size() % 26));
        return s.left(f.width);
    }
    case 'N': {
        // One place is kept for the sign and, with decimals, one for the point. Width 7 with 2
        // decimals leaves 3 digits, so the first row starts at -999 and the next step takes off
        // 0.99, giving -999.99 in exactly 7 places.
        const int intDigits = f.width - (f.decimals ? f.decimals + 1 : 0) - 1;
        double x = row == 0 ? -(std::pow(10.0, intDigits) - 1) : 0;
        if (f.decimals && row == 0) x -= 1.0 - std::pow(10.0, -f.decimals);
        // Width 4 with 2 decimals leaves no digit beside the sign: x is -0.99, which takes 5
        // places as text, so 9.99 is used instead.
        if (QString::number(x, 'f', f.decimals).size() > f.width)   // no room for a sign: the largest positive
            x = std::pow(10.0, f.width - (f.decimals ? f.decimals + 1 : 0)) - std::pow(10.0, -f.decimals);
        return f.decimals ? QVariant(x) : QVariant(qint64(x));
    }
    case 'D': return row == 0 ? QDate(2026, 2, 28) : QDate();
    case 'T': return row == 0 ? QDateTime(QDate(2026, 2, 28), QTime(23, 59, 59), QTimeZone::utc()) : QDateTime();
    case 'L': return row == 0;
    case 'M': return row == 0 ? QString("two\r\nlines \"q\" £") : QString();
    // The length is passed because the bytes include a zero, where a plain C string would end.
    case 'G': return row == 0 ? QByteArray("\x89PNG\r\n\x1A\n\0\1", 10) : QByteArray();
    }
    return {};
}

} // namespace

TEST(DictionaryFiles, EveryTableRoundTripsThroughEachFormat) {
    initDataResources();
    test::TempFolder dir;
    Database db;
    db.openProgram(dir.sub("prog"), true);
    const Dictionary dict = Dictionary::fromResource();
    for (const QString& table : dict.tables()) {
        TableDef def = dict.tableDef(table);
        def.name = "t_src";
        db.createTable(Role::Temp, def, true);
        QStringList cols, marks;
        for (const FieldDef& f : def.fields) {
            cols << quoteIdent(f.name);
            marks << "?";
        }
        for (int row = 0; row < 2; ++row) {
            QVariantList params;
            for (const FieldDef& f : def.fields) params << f.toStored(edgeValue(f, row));
            db.exec(QString("INSERT INTO temp.t_src (%1) VALUES (%2)").arg(cols.join(','), marks.join(',')), params);
        }
        // Only %1 is filled here. The %2 left over takes the table name later, so both tables are
        // read with the same columns in the same order.
        const QString select = QString("SELECT %1 FROM temp.%2 ORDER BY _recno").arg(cols.join(','));
        for (Format fmt : {Format::DbfCurrent, Format::DbfOlder, Format::Delimited, Format::Fixed}) {
            SCOPED_TRACE(QString("%1 as %2").arg(table).arg(int(fmt)).toStdString());
            const QString path = dir.file(table.toLower() + "." + extension(fmt));
            // Both row counts are asserted because the loop below stops at the shorter result and
            // would compare nothing if a table came back empty.
            ASSERT_EQ(writeTable(db, "t_src", fmt, path).rows, 2);
            TableDef back = def;
            back.name = "t_back";
            db.createTable(Role::Temp, back, true);
            ASSERT_EQ(appendFile(db, "t_back", fmt, path), 2);
            QSqlQuery a = db.exec(select.arg("t_src")), b = db.exec(select.arg("t_back"));
            while (a.next() && b.next()) {
                for (int i = 0; i < def.fields.size(); ++i) {
                    const FieldDef& f = def.fields.at(i);
                    // Type G is expected back only from DbfCurrent, and type M from every format
                    // but Fixed; otherwise the field must hold its empty value.
                    const bool carried = !(f.type == 'G' && fmt != Format::DbfCurrent) && !(f.type == 'M' && fmt == Format::Fixed);
                    const QVariant want = carried ? f.fromStored(a.value(i)) : f.emptyValue();
                    EXPECT_EQ(f.fromStored(b.value(i)), want) << f.name.toStdString();
                }
            }
        }
    }
}
