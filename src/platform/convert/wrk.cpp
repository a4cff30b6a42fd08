// Lotus worksheets in the WRK layout: a stream of records, each a 2-byte opcode and a
// 2-byte length; BOF 0x0405, RANGE, INTEGER, NUMBER and LABEL cells, EOF. Labels are
// in the Lotus character set LICS.
#include "platform/convert/formats.h"
#include "platform/convert/safefile.h"
#include "platform/convert/sheetcells.h"
#include "platform/convert/values.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <cstring>

namespace qv::convert {

using namespace detail;

namespace {

constexpr quint16 OpBof = 0x0000, OpEof = 0x0001, OpRange = 0x0006, OpInteger = 0x000D, OpNumber = 0x000E,
                  OpLabel = 0x000F, OpFormula = 0x0010;
constexpr quint16 Version = 0x0405;
constexpr int MaxRows = 8192;   // the field-name row included
constexpr int MaxColumns = 256;
// Counted in encoded LICS bytes, without the alignment character and the closing zero.
constexpr int MaxLabel = 240;
// Cell formats: general, fixed with decimals, and the day-month-year date.
constexpr quint8 FmtGeneral = 0x71, FmtDate = 0x72, FmtDateTime = 0x79;

// Low byte first whatever the machine's own order: 0x0405 is written as 05 04.
void put16(QByteArray& b, quint16 v) {
    b += char(v & 0xFF);
    b += char(v >> 8);
}
quint16 u16(const char* p) {
    // Through unsigned char, so that a byte of 0x80 or more is not sign-extended into the high
    // half.
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return quint16(b[0] | b[1] << 8);
}

// Writes the sheet as it goes: the constructor puts out the first record, an empty range and the
// field names, write adds one row at a time, and commit closes the stream and fills in the range.
// A sheet column is a position in carried_, not a field index.
class LotusWriter : public SheetWriter {
public:
    LotusWriter(const QString& path, const QList<FieldDef>& fields)
        : SheetWriter(path, fields, "worksheet", MaxColumns, MaxRows), file_(path) {
        QByteArray head;
        QByteArray v;
        put16(v, Version);
        rec(head, OpBof, v);
        rec(head, OpRange, QByteArray(8, '\0'));   // filled in at the end
        file_.write(head);
        QByteArray cells;
        for (int c = 0; c < carried_.size(); ++c) label(cells, 0, quint16(c), fields.at(carried_.at(c)).name.toUpper(), carried_.at(c));
        file_.write(cells);
    }

    void write(const Row& row) override {
        checkRow();
        // Row 0 holds the field names, so the first data row, with rows_ still 0, goes to row 1.
        const int r = int(rows_) + 1;
        // The row is gathered here and written in one go; an exception that leaves the loop skips
        // both the write and the count.
        QByteArray cells;
        for (int c = 0; c < carried_.size(); ++c) {
            const int i = carried_.at(c);
            try {
                cell(cells, quint16(r), quint16(c), fields_.at(i), row.value(i), i);
            } catch (const StoreError& e) {
                // An error that already begins with this file's path is complete and goes up
                // unchanged; others are reported again through tooWide, which is given the field.
                if (e.number() == err::ValueTooWide && e.text().startsWith(QDir::toNativeSeparators(path_))) throw;
                tooWide(i, e.text());
            }
        }
        file_.write(cells);
        ++rows_;
    }

    void commit() override {
        QByteArray end;
        rec(end, OpEof, {});
        file_.write(end);
        QByteArray range;
        // First column, first row, last column, last row. Three columns and ten data rows give 0,
        // 0, 2, 10: the names take row 0, so rows_ is itself the last row. With no carried column
        // the last one is still written as 0.
        put16(range, 0);
        put16(range, 0);
        put16(range, quint16(qMax<qsizetype>(carried_.size(), 1) - 1));
        put16(range, quint16(rows_));
        // The first record takes 6 bytes, 4 of header and 2 of version, and the range record's own
        // header 4 more, so its data begins at byte 10.
        file_.writeAt(6 + 4, range);
        SafeFile::commit({&file_});
    }

private:
    static void rec(QByteArray& out, quint16 op, const QByteArray& data) {
        put16(out, op);
        put16(out, quint16(data.size()));
        out += data;
    }
    // The 5 bytes that begin a cell record: format, then column before row. The reader counts on
    // this when it takes its value from offset 5.
    static QByteArray where(quint8 fmt, quint16 r, quint16 c) {
        QByteArray d;
        d += char(fmt);
        put16(d, c);
        put16(d, r);
        return d;
    }

    void label(QByteArray& out, quint16 r, quint16 c, const QString& text, int field) {
        QByteArray chars;
        // Encoded before the length is tested, since the limit is on the bytes stored.
        unmappable_ += encodeAppend(chars, QStringView(text), CodePage::Lics);
        if (chars.size() > MaxLabel)
            tooWide(field, QStringLiteral("a worksheet label holds %1 characters; this text has %2").arg(MaxLabel).arg(chars.size()));
        // A zero byte ends the label in the file, so one inside the text would cut it short.
        if (chars.contains('\0')) tooWide(field, QStringLiteral("a worksheet label cannot hold the character 0"));
        QByteArray d = where(FmtGeneral, r, c);
        d += '\'';   // left-aligned
        d += chars;
        d += '\0';
        rec(out, OpLabel, d);
    }

    void number(QByteArray& out, quint16 r, quint16 c, quint8 fmt, double x) {
        QByteArray d = where(fmt, r, c);
        char raw[8];
        std::memcpy(raw, &x, 8);
        d.append(raw, 8);
        rec(out, OpNumber, d);
    }

    // An empty text or date writes no cell at all, while numbers and logicals do write one, 0 for
    // a null number.
    void cell(QByteArray& out, quint16 r, quint16 c, const FieldDef& f, const QVariant& v, int i) {
        switch (f.type) {
        case 'C':
        case 'M': {
            const QString s = asText(v);
            if (!s.isEmpty()) label(out, r, c, s, i);
            return;
        }
        case 'N': {
            const double x = roundTo(asNumber(v, f), f.decimals);
            // An INTEGER cell is a signed 16-bit number. With no decimals 100 goes there, 40000
            // becomes a NUMBER; -5 is stored as 0xFFFB and the reader's qint16 cast brings it
            // back.
            if (f.decimals == 0 && x >= -32768 && x <= 32767) {
                QByteArray d = where(FmtGeneral, r, c);
                put16(d, quint16(qint16(x)));
                rec(out, OpInteger, d);
            } else {
                // For a number with decimals the format byte is their count, at most 15.
                number(out, r, c, quint8(f.decimals > 0 ? std::min(f.decimals, 15) : FmtGeneral), x);
            }
            return;
        }
        case 'D': {
            const QDate d = asDate(v, f);
            if (!d.isValid()) return;
            double s = 0;
            if (!dateToSerial(d, s)) tooWide(i, QStringLiteral("a worksheet holds no date before 1900"));
            number(out, r, c, FmtDate, s);
            return;
        }
        case 'T': {
            const QDateTime t = asDateTime(v, f);
            if (!t.isValid()) return;
            bool ok = false;
            const double s = dateTimeToSerial(t, ok);
            if (!ok) tooWide(i, QStringLiteral("a worksheet holds no date before 1900"));
            number(out, r, c, FmtDateTime, s);
            return;
        }
        case 'L': {
            QByteArray d = where(FmtGeneral, r, c);
            // Logicals are stored as the integers 1 and 0, and the reader returns them as numbers.
            put16(d, asBool(v) ? 1 : 0);
            rec(out, OpInteger, d);
            return;
        }
        }
    }

    SafeFile file_;
};

// Parses the whole file in the constructor, so next only walks the rows held in cells_. Row 0 is
// passed over when isHeader takes it for the field names.
class LotusReader : public SheetReader {
public:
    LotusReader(const QString& path, const ReadOptions& o) : SheetReader(path, o) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) invalid(QStringLiteral("it cannot be opened"));
        const QByteArray b = f.readAll();
        parse(b);
        if (lastRow_ >= 0 && isHeader(cellsOf(0))) row_ = 1;
    }

    bool next(Row& row) override {
        // Sheet rows without any cell, up to the last one that has some, are still handed out.
        if (row_ > lastRow_) return false;
        const int r = row_++;
        position_ = r + 1;
        fillRow(row, cellsOf(r));
        return true;
    }

private:
    void parse(const QByteArray& b) {
        qsizetype at = 0;
        bool sawBof = false, sawRange = false, sawEof = false;
        // An empty range until the range record is read.
        int c0 = 0, r0 = 0, c1 = -1, r1 = -1;
        while (at < b.size()) {
            if (at + 4 > b.size()) invalid(QStringLiteral("a record runs past the end of the file"));
            const quint16 op = u16(b.constData() + at), len = u16(b.constData() + at + 2);
            const char* d = b.constData() + at + 4;
            // Tested before the length, so that a file of another kind is refused as such and not
            // as a cut-off worksheet.
            if (!sawBof && op != OpBof) invalid(QStringLiteral("it does not begin with a worksheet's first record"));
            if (at + 4 + len > b.size()) invalid(QStringLiteral("a record runs past the end of the file"));
            at += 4 + len;
            if (!sawBof) {
                if (op != OpBof || len < 2) invalid(QStringLiteral("it does not begin with a worksheet's first record"));
                const quint16 v = u16(d);
                if (v < 0x0404 || v > 0x0406) invalid(QStringLiteral("the worksheet version 0x%1 is not read here").arg(v, 4, 16, QLatin1Char('0')));
                sawBof = true;
                continue;
            }
            if (op == OpEof) {
                sawEof = true;
                break;
            }
            if (op == OpRange) {
                if (len < 8) invalid(QStringLiteral("its range record is cut short"));
                // Read as signed: a last column of 0xFFFF becomes -1, a range that holds no cell.
                c0 = qint16(u16(d));
                r0 = qint16(u16(d + 2));
                c1 = qint16(u16(d + 4));
                r1 = qint16(u16(d + 6));
                sawRange = true;
                continue;
            }
            // Other records are passed over by their length alone.
            if (op != OpInteger && op != OpNumber && op != OpLabel && op != OpFormula) continue;
            if (len < 5) invalid(QStringLiteral("a cell record is cut short"));
            const int col = u16(d + 1), row = u16(d + 3);
            QVariant v;
            switch (op) {
            case OpInteger:
                if (len < 7) invalid(QStringLiteral("a cell record is cut short"));
                v = qint64(qint16(u16(d + 5)));
                break;
            case OpNumber:
            // A formula keeps its last result where a NUMBER cell keeps its value; the formula
            // itself is not read.
            case OpFormula: {
                if (len < 13) invalid(QStringLiteral("a cell record is cut short"));
                double x;
                std::memcpy(&x, d + 5, 8);
                if (!std::isfinite(x)) invalid(QStringLiteral("a number cell holds no number"));
                v = x;
                break;
            }
            case OpLabel: {
                // Bounded by the record, in case the closing zero is absent.
                qsizetype n = qstrnlen(d + 5, size_t(len - 5));
                const char* s = d + 5;
                // Drops one alignment character only. The writer always adds its own, so a text
                // that begins with an apostrophe is stored with two and comes back with one.
                if (n > 0 && (*s == '\'' || *s == '"' || *s == '^' || *s == '\\')) {
                    ++s;
                    --n;
                }
                v = convert::decode(s, n, CodePage::Lics);
                break;
            }
            }
            // A cell that comes before the range record is refused as well.
            if (!sawRange || col < c0 || col > c1 || row < r0 || row > r1)
                invalid(QStringLiteral("a cell at column %1, row %2 lies outside the worksheet's range").arg(col + 1).arg(row + 1));
            if (!v.isValid()) continue;
            // A later cell at the same place replaces the earlier one.
            cells_[row].insert(col, v);
            lastRow_ = std::max(lastRow_, row);
        }
        if (!sawBof) invalid(QStringLiteral("it is empty"));
        if (!sawEof) invalid(QStringLiteral("its last record is missing"));
    }

    QList<QVariant> cellsOf(int r) const {
        QList<QVariant> out;
        const auto it = cells_.constFind(r);
        // One value for each carried column, an invalid QVariant where the sheet has no cell;
        // cells further right are left out.
        for (int k = 0; k < carried_.size(); ++k) out << (it == cells_.constEnd() ? QVariant() : it->value(k));
        return out;
    }

    QHash<int, QHash<int, QVariant>> cells_;
    int lastRow_ = -1;
    int row_ = 0;
};

} // namespace

std::unique_ptr<TableReader> detail::openLotus(const QString& path, const ReadOptions& o) {
    return std::make_unique<LotusReader>(path, o);
}

std::unique_ptr<TableWriter> detail::createLotus(const QString& path, const QList<FieldDef>& fields) {
    return std::make_unique<LotusWriter>(path, fields);
}

} // namespace qv::convert
