// Excel 5.0 workbooks: BIFF5 in an OLE2 container with the stream "Book", written
// through libgsf. The reader takes BIFF5 ("Book") and BIFF8 ("Workbook") streams out of
// the container through libgsf and reads their records itself.
#include "platform/convert/formats.h"
#include "platform/convert/safefile.h"
#include "platform/convert/sheetcells.h"
#include "platform/convert/values.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTimeZone>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>
#include <cstring>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

namespace qv::convert {

using namespace detail;

namespace {

constexpr int MaxRows = 16384;   // rows of a BIFF5 worksheet, the field-name row included
constexpr int MaxColumns = 256;
// Counted in encoded Windows-1252 bytes.
constexpr int MaxLabel = 255;
// Positions in the list of XF records that commit writes: 15 style entries take 0 to 14, then come
// these three in this order. Changing the order or number of records there means changing these
// too.
constexpr quint16 XfGeneral = 15, XfDate = 16, XfDateTime = 17;
// Both lie outside the numbers builtinShown knows, so the reader learns their meaning from the
// FORMAT records that commit writes.
constexpr quint16 FmtDate = 164, FmtDateTime = 165;

void put16(QByteArray& b, quint16 v) {
    b += char(v & 0xFF);
    b += char(v >> 8);
}
// Low half first, to match the byte order of put16.
void put32(QByteArray& b, quint32 v) {
    put16(b, quint16(v & 0xFFFF));
    put16(b, quint16(v >> 16));
}
void putDouble(QByteArray& b, double x) {
    char raw[8];
    std::memcpy(raw, &x, 8);   // IEEE 754, little-endian on every target we build for
    b.append(raw, 8);
}
// The length field has 16 bits, so data must stay below 65536 bytes. The longest cell written
// here, a full label, has 8 + 255 = 263.
void record(QByteArray& out, quint16 op, const QByteArray& data) {
    put16(out, op);
    put16(out, quint16(data.size()));
    out += data;
}

// The first two bytes are the version readGlobals looks for; kind is 0x0005 for the workbook
// globals and 0x0010 for a worksheet, as commit passes them.
QByteArray bof(quint16 kind) {
    QByteArray d;
    put16(d, 0x0500);
    put16(d, kind);
    put16(d, 0x0DBB);   // build
    put16(d, 0x07CC);   // year
    return d;
}

QByteArray font() {
    QByteArray d;
    // The height is in twentieths of a point: 200 / 20 = 10.
    put16(d, 200);     // 10 points
    put16(d, 0);
    put16(d, 0x7FFF);  // automatic colour
    put16(d, 400);     // normal weight
    put16(d, 0);
    d += '\0';
    d += '\0';
    d += '\0';
    d += '\0';
    // The length of the font name that follows; the two must change together.
    d += char(5);
    d += "Arial";
    return d;
}

// The length goes into a single byte, so a format text can have at most 255 characters.
QByteArray format(quint16 index, const QByteArray& text) {
    QByteArray d;
    put16(d, index);
    d += char(text.size());
    d += text;
    return d;
}

// Sixteen bytes, with the format number at offset 2, where readGlobals picks it up again.
QByteArray xf(quint16 fmt, bool style) {
    QByteArray d;
    put16(d, 0);                                      // font
    put16(d, fmt);
    put16(d, style ? 0xFFF5 : 0x0001);                // style: locked, parent none; cell: locked, parent 0
    put16(d, quint16(0x0020 | (style ? 0 : 0xFC00)));   // bottom aligned; a cell's own attributes
    put32(d, 0x000020C0);                             // automatic colours, no pattern
    put32(d, 0);
    return d;
}

// Collects the cell records of the sheet in memory and builds the workbook around them in commit,
// where the SafeFile is opened too. The parts must be put together at the end because the globals
// come first in the stream yet hold the sheet's position, and the sheet's dimensions come before
// its cells yet need the row count.
class ExcelWriter : public SheetWriter {
public:
    ExcelWriter(const QString& path, const QList<FieldDef>& fields)
        : SheetWriter(path, fields, "workbook", MaxColumns, MaxRows) {
        // Field names go to row 0, one for each carried column; c is the sheet column,
        // carried_.at(c) the field.
        for (int c = 0; c < carried_.size(); ++c) label(0, quint16(c), fields.at(carried_.at(c)).name.toUpper(), carried_.at(c));
    }

    void write(const Row& row) override {
        checkRow();
        // One further down than the count of rows so far, because of the names in row 0.
        const int r = int(rows_) + 1;
        for (int c = 0; c < carried_.size(); ++c) {
            const int i = carried_.at(c);
            const FieldDef& f = fields_.at(i);
            const QVariant v = row.value(i);
            try {
                cell(quint16(r), quint16(c), f, v, i);
            } catch (const StoreError& e) {
                // A message that already starts with the path is passed on as it is; any other is
                // handed to tooWide together with the field it concerns.
                if (e.number() == err::ValueTooWide && e.text().startsWith(QDir::toNativeSeparators(path_))) throw;
                tooWide(i, e.text());
            }
        }
        ++rows_;
    }

    void commit() override {
        QByteArray globals;
        record(globals, 0x0809, bof(0x0005));
        {
            QByteArray d;
            // Must agree with the code page that label and the sheet name are encoded in, since a
            // reader decodes the BIFF5 texts by this record.
            put16(d, 0x04E4);   // Windows-1252
            record(globals, 0x0042, d);
        }
        {
            QByteArray d;
            for (quint16 v : {0, 0, 0x3000, 0x2000, 0x0038, 0, 0, 1, 0x0258}) put16(d, v);
            record(globals, 0x003D, d);   // WINDOW1
        }
        for (int i = 0; i < 4; ++i) record(globals, 0x0031, font());
        record(globals, 0x041E, format(FmtDate, "dd/mm/yyyy"));
        record(globals, 0x041E, format(FmtDateTime, "dd/mm/yyyy hh:mm:ss"));
        // The style entries have to come first: they fill 0 to 14 and so put the three cell
        // entries on XfGeneral, XfDate and XfDateTime.
        for (int i = 0; i < 15; ++i) record(globals, 0x00E0, xf(0, true));
        record(globals, 0x00E0, xf(0, false));
        record(globals, 0x00E0, xf(FmtDate, false));
        record(globals, 0x00E0, xf(FmtDateTime, false));
        {
            QByteArray d;
            put16(d, 0x8000);   // the built-in style Normal on XF 0
            d += '\0';
            d += char(0xFF);
            record(globals, 0x0293, d);
        }
        // Cut after encoding, when one character is one byte, so the name has at most 31 bytes and
        // its length fits the single byte below.
        QByteArray name = encode(QFileInfo(path_).completeBaseName(), CodePage::Windows1252).left(31);
        // Taken before the record is added: the 4 skips its header. With 900 bytes of globals so
        // far, the header is at 900 and the position field at 904.
        const qsizetype sheetPosAt = globals.size() + 4;
        {
            QByteArray d;
            // Holds the place of the sheet's position until the length of the globals is known.
            put32(d, 0);
            put16(d, 0);
            d += char(name.size());
            d += name;
            record(globals, 0x0085, d);   // BOUNDSHEET
        }
        record(globals, 0x000A, {});
        QByteArray pos;
        // The sheet follows directly on the globals, so its first record begins at their full
        // length, the end record included. Four bytes replace four, which leaves that length as it
        // was.
        put32(pos, quint32(globals.size()));
        globals.replace(sheetPosAt, 4, pos);

        QByteArray sheet;
        record(sheet, 0x0809, bof(0x0010));
        {
            QByteArray d;
            put16(d, 0);
            // One past the last row, counted from 0: ten data rows and the names fill rows 0 to
            // 10, so 11 is written. The column bound works the same way.
            put16(d, quint16(rows_ + 1));
            put16(d, 0);
            put16(d, quint16(carried_.size()));
            put16(d, 0);
            record(sheet, 0x0200, d);   // DIMENSIONS
        }
        // Already complete records, the names first and then row after row, so they are joined on
        // unchanged.
        sheet += cells_;
        {
            QByteArray d;
            put16(d, 0x06B6);
            put16(d, 0);
            put16(d, 0);
            put32(d, 0);
            record(sheet, 0x023E, d);   // WINDOW2
        }
        record(sheet, 0x000A, {});

        const QByteArray book = globals + sheet;
        // Built before the SafeFile is opened, so a failure in the container leaves the output
        // file unopened.
        const QByteArray container = oleContainer(book);
        SafeFile out(path_);
        out.write(container);
        SafeFile::commit({&out});
    }

private:
    // Wraps the workbook stream in an OLE2 container made in memory. The order of closing matters:
    // first the stream, then the container, which writes its directory out on closing; only then
    // does the memory output hold the finished file.
    QByteArray oleContainer(const QByteArray& book) const {
        gsf_init();
        GsfOutput* mem = gsf_output_memory_new();
        GsfOutfile* ole = gsf_outfile_msole_new(mem);
        GsfOutput* stream = gsf_outfile_new_child(ole, "Book", FALSE);
        const bool ok = stream && gsf_output_write(stream, gsize(book.size()), reinterpret_cast<const guint8*>(book.constData()));
        if (stream) {
            gsf_output_close(stream);
            g_object_unref(stream);
        }
        gsf_output_close(GSF_OUTPUT(ole));
        g_object_unref(ole);
        QByteArray bytes;
        // Copied out while the memory output still exists, since its buffer goes when it is
        // released.
        if (ok)
            bytes = QByteArray(reinterpret_cast<const char*>(gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(mem))),
                               qsizetype(gsf_output_size(mem)));
        g_object_unref(mem);   // closed with the container
        // Covers a failed write as well, because bytes is then never filled.
        if (bytes.isEmpty())
            throw StoreError(err::FileInUse, QStringLiteral("The file %1 could not be written: the workbook container failed")
                                                 .arg(QDir::toNativeSeparators(path_)));
        return bytes;
    }

    void label(quint16 r, quint16 c, const QString& text, int field) {
        QByteArray chars;
        unmappable_ += encodeAppend(chars, QStringView(text), CodePage::Windows1252);
        // Measured after encoding, as the limit is on stored bytes.
        if (chars.size() > MaxLabel)
            tooWide(field, QStringLiteral("a workbook label holds %1 characters; this text has %2").arg(MaxLabel).arg(chars.size()));
        QByteArray d;
        put16(d, r);
        put16(d, c);
        put16(d, XfGeneral);
        put16(d, quint16(chars.size()));
        d += chars;
        record(cells_, 0x0204, d);
    }

    // Row, column, XF and the double make 14 bytes, the size the reader asks of a NUMBER record.
    void number(quint16 r, quint16 c, quint16 xfIndex, double x) {
        QByteArray d;
        put16(d, r);
        put16(d, c);
        put16(d, xfIndex);
        putDouble(d, x);
        record(cells_, 0x0203, d);
    }

    // An empty text or date leaves its cell out. Numbers and logicals write one even for a null
    // value, so those come back as 0 or false, not as absent cells.
    void cell(quint16 r, quint16 c, const FieldDef& f, const QVariant& v, int i) {
        switch (f.type) {
        case 'C':
        case 'M': {
            const QString s = asText(v);
            if (!s.isEmpty()) label(r, c, s, i);
            return;
        }
        // Whole numbers are stored as doubles too; this writer has no integer cell.
        case 'N': number(r, c, XfGeneral, roundTo(asNumber(v, f), f.decimals)); return;
        case 'D': {
            const QDate d = asDate(v, f);
            if (!d.isValid()) return;
            double s = 0;
            if (!dateToSerial(d, s)) tooWide(i, QStringLiteral("a workbook holds no date before 1900"));
            number(r, c, XfDate, s);
            return;
        }
        case 'T': {
            const QDateTime t = asDateTime(v, f);
            if (!t.isValid()) return;
            bool ok = false;
            const double s = dateTimeToSerial(t, ok);
            if (!ok) tooWide(i, QStringLiteral("a workbook holds no date before 1900"));
            number(r, c, XfDateTime, s);
            return;
        }
        case 'L': {
            QByteArray d;
            put16(d, r);
            put16(d, c);
            put16(d, XfGeneral);
            // The value sits at offset 6 and the flag at offset 7, the two bytes readSheet looks
            // at.
            d += char(asBool(v) ? 1 : 0);
            d += '\0';   // a boolean, not an error
            record(cells_, 0x0205, d);
            return;
        }
        }
    }

    // Finished cell records in the order they were made; commit only places them in the sheet.
    QByteArray cells_;
};

// ---- Reading ----

// How a cell's number is shown: a date-time format turns it into a date, a date-time or a time.
enum class Shown : quint8 { Number, Date, DateTime, Time };

// The built-in formats that show dates and times.
bool builtinShown(quint16 format, Shown& shown) {
    // For other numbers shown is left untouched and the result is false, which sends shownAs on to
    // the workbook's own formats.
    if (format >= 14 && format <= 17) shown = Shown::Date;
    else if ((format >= 18 && format <= 21) || (format >= 45 && format <= 47)) shown = Shown::Time;
    else if (format == 22) shown = Shown::DateTime;
    else return false;
    return true;
}

// A format text's date and time codes, outside quoted text, [brackets] and escaped characters.
Shown shownBy(const QString& format) {
    // The letter m can mean month or minute, so single letters decide nothing; the combinations at
    // the end do.
    bool y = false, m = false, d = false, h = false, s = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const char16_t c = format.at(i).unicode();
        if (c == u'"') {
            // Stops on the closing quote, which the outer loop then steps over; without one it
            // runs to the end of the text.
            while (++i < format.size() && format.at(i) != QLatin1Char('"')) {}
        } else if (c == u'[') {
            // In [h]:mm:ss the h is lost with its brackets, but m and s remain and still make it a
            // time.
            while (++i < format.size() && format.at(i) != QLatin1Char(']')) {}
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            // Each of these takes the next character as its argument, so that one is no code.
            ++i;
        } else {
            // Setting this bit turns an ASCII capital into its small letter, so YYYY counts like
            // yyyy.
            switch (c | 0x20) {
            case u'y': y = true; break;
            case u'm': m = true; break;
            case u'd': d = true; break;
            case u'h': h = true; break;
            case u's': s = true; break;
            default: break;
            }
        }
    }
    // The fullest combination is tested first: dd/mm/yyyy hh:mm:ss would also pass as a date, and
    // its time would be lost.
    if (y && m && d && h) return Shown::DateTime;
    if ((y && m) || (m && d)) return Shown::Date;
    if ((h && m) || (m && s)) return Shown::Time;
    return Shown::Number;
}

// The data of a record and of the CONTINUE records after it, read across their
// boundaries. Every read is checked against what is there.
class Pieces {
public:
    // Keeps the pointer, not a copy, so the bytes must outlive this object.
    void add(const char* p, qsizetype n) { parts_.append({p, n}); }

    bool byte(quint8& b) {
        if (!settle()) return false;
        b = quint8(parts_[part_].p[at_++]);
        return true;
    }
    bool u16(quint16& v) {
        quint8 a = 0, b = 0;
        // Built from single bytes, low one first, so a number may lie across a boundary. The order
        // of the two calls is the order in the data.
        if (!byte(a) || !byte(b)) return false;
        v = quint16(a | b << 8);
        return true;
    }
    bool u32(quint32& v) {
        quint16 a = 0, b = 0;
        if (!u16(a) || !u16(b)) return false;
        v = quint32(a) | quint32(b) << 16;
        return true;
    }
    // May cross any number of pieces. Unlike chars, it expects no flags byte at the start of the
    // next one.
    bool skip(quint64 n) {
        while (n > 0) {
            if (!settle()) return false;
            const quint64 k = std::min<quint64>(n, quint64(parts_[part_].n - at_));
            at_ += qsizetype(k);
            n -= k;
        }
        return true;
    }
    // Characters of a string, one or two bytes each as `wide` says; where they run on into
    // the next piece, its first byte says again whether they are wide.
    bool chars(quint32 count, bool wide, QString& out) {
        // Reserves no more than the bytes left could fill, whatever the count claims.
        out.reserve(qsizetype(std::min<quint64>(count, quint64(left()))));
        while (count > 0) {
            if (part_ >= parts_.size()) return false;
            // Looks at the boundary itself instead of calling settle, which would step over it
            // silently and leave the flags byte to be read as a character.
            if (at_ == parts_[part_].n) {
                ++part_;
                at_ = 0;
                quint8 flags = 0;
                if (!byte(flags)) return false;
                wide = flags & 1;
                continue;
            }
            const char* p = parts_[part_].p + at_;
            const qsizetype avail = parts_[part_].n - at_;
            // Ten wide characters with 7 bytes left in the piece: 3 are taken, 1 byte remains, and
            // the next round finds n = 0 and fails.
            const qsizetype n = std::min<qsizetype>(count, wide ? avail / 2 : avail);
            if (n == 0) return false;   // half a character before the boundary
            if (wide) {
                for (qsizetype i = 0; i < n; ++i) out += QChar(char16_t(quint8(p[2 * i]) | quint8(p[2 * i + 1]) << 8));
            } else {
                // Narrow characters are the low halves of UTF-16 units whose high half is zero,
                // which is exactly Latin-1.
                out += QLatin1StringView(p, n);
            }
            at_ += wide ? 2 * n : n;
            count -= quint32(n);
        }
        return true;
    }
    // A BIFF8 string: its length (one or two bytes), its flags, rich-text runs and extended
    // data skipped.
    bool unicode(bool shortLength, QString& out) {
        // The counts of runs and extended bytes stand before the characters, the data they count
        // after them. Five narrow characters with 2 runs take 2 + 1 + 2 + 5 + 8 = 18 bytes when
        // the length has two.
        quint16 count = 0;
        if (shortLength) {
            quint8 n = 0;
            if (!byte(n)) return false;
            count = n;
        } else if (!u16(count)) {
            return false;
        }
        quint8 flags = 0;
        if (!byte(flags)) return false;
        quint16 runs = 0;
        quint32 ext = 0;
        if ((flags & 0x08) && !u16(runs)) return false;
        if ((flags & 0x04) && !u32(ext)) return false;
        // Evaluated from left to right, which is the order in the data. Without the two skips the
        // next shared string would be read from the middle of this one.
        return chars(count, flags & 1, out) && skip(quint64(runs) * 4) && skip(ext);
    }

private:
    struct Part {
        const char* p;
        qsizetype n;
    };
    bool settle() {
        // A loop and not a single step, since a piece can be empty. After true, at_ is a readable
        // position in the current piece.
        while (part_ < parts_.size() && at_ >= parts_[part_].n) {
            ++part_;
            at_ = 0;
        }
        return part_ < parts_.size();
    }
    qsizetype left() const {
        qsizetype n = 0;
        for (qsizetype i = part_; i < parts_.size(); ++i) n += parts_[i].n - (i == part_ ? at_ : 0);
        return n;
    }
    QVarLengthArray<Part, 8> parts_;
    qsizetype part_ = 0, at_ = 0;
};

quint16 le16(const char* p) { return quint16(quint8(p[0]) | quint8(p[1]) << 8); }
quint32 le32(const char* p) { return quint32(le16(p)) | quint32(le16(p + 2)) << 16; }
double leDouble(const char* p) {
    double x;
    std::memcpy(&x, p, 8);   // IEEE 754, little-endian on every target we build for
    return x;
}
// Unpacks a number kept in 32 bits. Bit 1 says that the upper 30 bits are a signed integer,
// otherwise they are the top of a double whose other bits are zero; bit 0 asks for a division by
// 100. For 49383 both are set: 49383 >> 2 = 12345, giving 123.45.
double rkValue(quint32 rk) {
    double x;
    if (rk & 2) {
        // The cast to a signed type comes before the shift, so negative integers keep their sign.
        x = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&x, &bits, 8);
    }
    return (rk & 1) ? x / 100 : x;
}

namespace op {
constexpr quint16 Bof = 0x0809, Eof = 0x000A, Continue = 0x003C, CodePage = 0x0042, DateMode = 0x0022,
                  FilePass = 0x002F, Format = 0x041E, Xf = 0x00E0, BoundSheet = 0x0085, Sst = 0x00FC,
                  Dimensions = 0x0200, Blank = 0x0201, Number = 0x0203, Label = 0x0204, BoolErr = 0x0205,
                  Formula = 0x0006, String = 0x0207, Rk = 0x027E, MulRk = 0x00BD, MulBlank = 0x00BE,
                  LabelSst = 0x00FD, RString = 0x00D6;
}

// Reads everything in the constructor: the stream out of its container, the globals with formats,
// strings and the sheet's position, then the cells of the first worksheet. After that, next turns
// one row at a time into field values, straight for plain dates and otherwise through cellValue.
class ExcelReader : public SheetReader {
public:
    ExcelReader(const QString& path, const ReadOptions& o) : SheetReader(path, o) {
        // Each step needs the one before: the globals are parsed from stream_, and the sheet needs
        // its position, the BIFF version, the XF list and the shared strings.
        readStream();
        readGlobals();
        readSheet();
        // gather walks cells_ once, row by row, so they must be in row order. The sort is stable
        // because the order within a row decides which of two cells at one place wins.
        if (!std::is_sorted(cells_.begin(), cells_.end(), [](const Cell& a, const Cell& b) { return a.row < b.row; }))
            std::stable_sort(cells_.begin(), cells_.end(), [](const Cell& a, const Cell& b) { return a.row < b.row; });
        // Columns beyond the sheet's width are not looked up; their fields keep the empty value
        // set in next.
        used_ = int(std::min<qsizetype>(carried_.size(), cols_));
        for (int k = 0; k < used_; ++k) {
            QVariant out;
            // What an absent cell becomes is the same in each row, so it is worked out once for
            // each column and copied in next.
            cellValue(QVariant(), fields_.at(carried_.at(k)), dateFormat_, out);
            empty_ << out;
        }
        if (rows_ > 0) {
            QList<QVariant> first;
            const Cell* const* placed = gather(0);
            for (int k = 0; k < used_; ++k) first << (placed[k] ? shownValue(*placed[k]) : QVariant());
            // Starts at the second row when the first one holds the field names.
            if (isHeader(first)) row_ = 1;
        }
    }

    bool next(Row& row) override {
        // rows_ comes from the sheet's dimensions when it has them, so rows without a single cell
        // are handed out as well.
        if (row_ >= rows_) return false;
        const quint32 r = row_++;
        position_ = r + 1;
        const Cell* const* placed = gather(r);
        row.resize(fields_.size());
        // Sets all fields first, since the loop below reaches only those with a used column and
        // the caller's row may hold older values.
        for (int i = 0; i < fields_.size(); ++i) row[i] = fields_.at(i).emptyValue();
        for (int k = 0; k < used_; ++k) {
            const int i = carried_.at(k);
            const FieldDef& f = fields_.at(i);
            const Cell* c = placed[k];
            if (!c) {
                row[i] = empty_.at(k);
                continue;
            }
            if (quick(*c, f, row[i])) continue;
            QVariant out;
            const QString why = cellValue(shownValue(*c), f, dateFormat_, out);
            if (!why.isEmpty())
                invalid(QStringLiteral("row %1, column %2 (%3): %4").arg(position_).arg(k + 1).arg(f.name.toUpper(), why));
            row[i] = out;
        }
        return true;
    }

private:
    // Int is kept apart from Number so that shownValue can return a qint64 for whole numbers.
    enum class Kind : quint8 { Int, Number, Text };
    struct Cell {
        quint32 row;
        quint16 col;
        Kind kind;
        Shown shown;
        double num;
        // Where a text cell's text is: 0 or more is an index into texts_, -2 or less a shared
        // string, and -1 means none. Shared string 5 is kept as -7, and -2 - (-7) gives 5 again.
        qsizetype text;
    };

    // ---- the container and its workbook stream

    void readStream() {
        QFile f(path_);
        if (!f.open(QIODevice::ReadOnly)) invalid(QStringLiteral("it cannot be opened"));
        const QByteArray file = f.readAll();
        // The length is tested first, so the field at offset 30 can be read without another check.
        if (file.size() < 512 || !file.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
            invalid(QStringLiteral("its container header is not valid"));
        // The container's sector size as a power of two: 9 for 512 bytes, 12 for 4096.
        const quint16 shift = le16(file.constData() + 30);
        if (shift != 9 && shift != 12) invalid(QStringLiteral("its container header is not valid"));

        gsf_init();
        // A damaged container is refused with our own reason; libgsf's complaints about it,
        // in its own log domain and the default one, go nowhere while it is read.
        struct Quiet {
            guint ids[2];
            Quiet() {
                const auto levels = GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE);
                const auto none = [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {};
                ids[0] = g_log_set_handler("libgsf:msole", levels, none, nullptr);
                ids[1] = g_log_set_handler(nullptr, levels, none, nullptr);
            }
            // Runs on each way out of readStream, an exception from invalid included, so the log
            // handlers do not outlast the read.
            ~Quiet() {
                g_log_remove_handler("libgsf:msole", ids[0]);
                g_log_remove_handler(nullptr, ids[1]);
            }
        } quiet;
        // FALSE leaves the bytes in our ownership, so file has to live as long as the input does.
        GsfInput* mem = gsf_input_memory_new(reinterpret_cast<const guint8*>(file.constData()), gsf_off_t(file.size()), FALSE);
        GError* error = nullptr;
        GsfInfile* ole = gsf_infile_msole_new(mem, &error);
        // The container holds its own reference to the input, so ours can go at once, whether or
        // not opening worked.
        g_object_unref(mem);
        if (error) g_error_free(error);
        if (!ole) invalid(QStringLiteral("its container is damaged"));
        GsfInput* stream = nullptr;
        // The names are tried in turn over all children, so a container with both streams is read
        // from Workbook.
        for (const char* name : {"Workbook", "Book"}) {
            for (int i = 0, n = gsf_infile_num_children(ole); i < n && !stream; ++i) {
                const char* child = gsf_infile_name_by_index(ole, i);
                if (child && QByteArray(child).compare(name, Qt::CaseInsensitive) == 0) stream = gsf_infile_child_by_index(ole, i);
            }
            if (stream) break;
        }
        g_object_unref(ole);
        if (!stream) invalid(QStringLiteral("it holds no workbook"));
        const gsf_off_t size = gsf_input_size(stream);
        // A stream cannot be longer than the file it came from; this also bounds the allocation
        // below.
        bool ok = size >= 0 && size <= file.size();
        if (ok) {
            stream_.resize(qsizetype(size));
            // An empty stream passes here without a read and is refused by readGlobals, which
            // finds no first record.
            ok = size == 0 || gsf_input_read(stream, gsize(size), reinterpret_cast<guint8*>(stream_.data()));
        }
        g_object_unref(stream);
        if (!ok) invalid(QStringLiteral("its workbook stream is damaged"));
    }

    // ---- records

    struct Record {
        // A view into stream_, whose bytes must not change while a Record is in use.
        quint16 op = 0;
        const char* data = nullptr;
        quint16 size = 0;
    };
    // Returns false, with at and r unchanged, when fewer than 4 bytes are left; a body that runs
    // past the end goes to invalid. After true, at stands on the next record.
    bool record(qsizetype& at, Record& r) const {
        if (at + 4 > stream_.size()) return false;
        r.op = le16(stream_.constData() + at);
        r.size = le16(stream_.constData() + at + 2);
        r.data = stream_.constData() + at + 4;
        if (at + 4 + r.size > stream_.size()) invalid(QStringLiteral("a record runs past the end of its workbook stream"));
        at += 4 + r.size;
        return true;
    }
    // To be called before fields at fixed offsets are read, as record only checks that the body is
    // there, not that it is long enough.
    void need(const Record& r, int size) const {
        if (r.size < size) invalid(QStringLiteral("a record of type 0x%1 is too short").arg(r.op, 4, 16, QLatin1Char('0')));
    }

    // A text of the workbook's own kind: BIFF8 unicode, BIFF5 bytes in the code page.
    QString text(const char* p, qsizetype n, bool shortLength) const {
        if (biff8_) {
            Pieces s;
            s.add(p, n);
            QString out;
            if (!s.unicode(shortLength, out)) invalid(QStringLiteral("a text runs past its record"));
            return out;
        }
        // In BIFF5 the length counts bytes: with a two-byte length of 10, at least 12 bytes must
        // be there.
        const int head = shortLength ? 1 : 2;
        if (n < head) invalid(QStringLiteral("a text runs past its record"));
        const qsizetype count = shortLength ? quint8(p[0]) : le16(p);
        if (head + count > n) invalid(QStringLiteral("a text runs past its record"));
        return decode(p + head, count, codePage_);
    }

    void readGlobals() {
        qsizetype at = 0;
        Record r;
        if (!record(at, r) || r.op != op::Bof || r.size < 4)
            invalid(QStringLiteral("its workbook stream does not begin as a workbook"));
        const quint16 version = le16(r.data);
        if (version != 0x0500 && version != 0x0600) invalid(QStringLiteral("its workbook version 0x%1 is not read").arg(version, 4, 16, QLatin1Char('0')));
        // Decides how texts, dimensions and the row limit are read from here on, so it is set
        // before any other record is handled.
        biff8_ = version == 0x0600;
        maxRows_ = biff8_ ? 65536 : 16384;
        qint64 sheetAt = -1;
        while (true) {
            if (!record(at, r)) invalid(QStringLiteral("its workbook globals have no end"));
            switch (r.op) {
            case op::Eof:
                // The globals must name a worksheet before they end; the position is only kept
                // here, not yet followed.
                if (sheetAt < 0) invalid(QStringLiteral("it holds no worksheet"));
                sheetAt_ = sheetAt;
                return;
            // The case has no break and relies on invalid not returning.
            case op::FilePass: invalid(QStringLiteral("it is encrypted"));
            case op::CodePage:
                need(r, 2);
                // BIFF8 texts are Unicode and never go through codePage_.
                if (!biff8_) codePage(le16(r.data));
                break;
            case op::DateMode:
                need(r, 2);
                mode1904_ = le16(r.data) != 0;
                break;
            case op::Format: {
                need(r, 3);
                // Only the meaning of the format is kept, not its text. The length before that
                // text has one byte in BIFF5 and two in BIFF8.
                formats_.insert(le16(r.data), shownBy(text(r.data + 2, r.size - 2, !biff8_)));
                break;
            }
            case op::Xf:
                need(r, 4);
                // Cells refer to these entries by position, so each XF record is added, style
                // entries too.
                xfs_.append(le16(r.data + 2));
                break;
            case op::BoundSheet:
                need(r, 6);
                // Takes the first sheet whose type byte is 0, a worksheet; chart and macro sheets
                // before it are passed over.
                if (sheetAt < 0 && quint8(r.data[5]) == 0) sheetAt = le32(r.data);
                break;
            // Moves at past the CONTINUE records it uses up.
            case op::Sst: readStrings(at, r); break;
            default: break;
            }
        }
    }

    void codePage(quint16 cp) {
        switch (cp) {
        case 0x016F:   // ASCII
        case 0x04E4:
        case 0x8001: codePage_ = CodePage::Windows1252; break;
        case 0x01B5: codePage_ = CodePage::Cp437; break;
        case 0x0352: codePage_ = CodePage::Cp850; break;
        default: invalid(QStringLiteral("its code page %1 is not read").arg(cp));
        }
    }

    // The shared strings, read across the CONTINUE records that follow.
    void readStrings(qsizetype& at, const Record& sst) {
        Pieces s;
        s.add(sst.data, sst.size);
        // Looks ahead with next and moves at only once a record proves to be a CONTINUE, so the
        // first other record is left for readGlobals.
        qsizetype next = at;
        Record r;
        while (record(next, r) && r.op == op::Continue) {
            s.add(r.data, r.size);
            at = next;
        }
        quint32 total = 0, unique = 0;
        if (!s.u32(total) || !s.u32(unique)) invalid(QStringLiteral("its shared strings are damaged"));
        // Keeps the reservation in proportion to the data: 3000 bytes allow room for 1000 strings,
        // however many the record claims.
        const quint64 room = quint64(at - (sst.data - stream_.constData())) / 3;   // a string takes 3 bytes or more
        strings_.reserve(qsizetype(std::min<quint64>(unique, room)));
        for (quint32 i = 0; i < unique; ++i) {
            QString t;
            if (!s.unicode(false, t)) invalid(QStringLiteral("its shared string %1 is damaged").arg(i));
            strings_.append(t);
        }
    }

    void readSheet() {
        qsizetype at = qsizetype(sheetAt_);
        Record r;
        if (sheetAt_ >= stream_.size() || !record(at, r) || r.op != op::Bof)
            invalid(QStringLiteral("its first worksheet is not where the workbook says"));
        bool dimensions = false;
        // The extent of the cells seen, used only when the sheet gives no dimensions.
        quint32 maxRow = 0, maxCol = 0;
        bool any = false;
        int depth = 0;   // charts and other substreams inside the worksheet
        qsizetype pendingString = -1;   // a formula's text result, in the STRING record that follows
        auto add = [&](quint32 row, quint32 col, quint16 xf, Kind kind, double num, qsizetype text) {
            // Each cell passes through here. It must lie within the limits of the format and, once
            // the dimensions are known, within those too.
            if (row >= quint32(maxRows_) || col >= 256)
                invalid(QStringLiteral("a cell at row %1, column %2 lies beyond a worksheet").arg(row + 1).arg(col + 1));
            if (dimensions && (row >= rows_ || col >= quint32(cols_)))
                invalid(QStringLiteral("a cell at row %1, column %2 lies outside the worksheet's dimensions").arg(row + 1).arg(col + 1));
            maxRow = std::max(maxRow, row);
            maxCol = std::max(maxCol, col);
            any = true;
            // A text cell ignores its number format, so it is marked as a plain Number.
            cells_.append({row, quint16(col), kind, kind == Kind::Text ? Shown::Number : shownAs(xf), num, text});
        };
        while (true) {
            if (!record(at, r)) invalid(QStringLiteral("its first worksheet has no end"));
            if (r.op == op::Bof) {
                ++depth;
                continue;
            }
            if (r.op == op::Eof) {
                // An embedded chart raises depth to 1 and its end record brings it back to 0; the
                // next end record finds 0 and is the worksheet's own.
                if (depth-- == 0) break;
                continue;
            }
            if (depth > 0) continue;
            // A text result counts only for the formula just before it. The records listed may
            // stand between the two; any other cancels the wait.
            if (r.op != op::String && r.op != op::Continue && r.op != 0x0221 /* ARRAY */ && r.op != 0x04BC /* SHRFMLA */)
                pendingString = -1;
            switch (r.op) {
            case op::Dimensions:
                // The row bound has 32 bits in BIFF8 and 16 in BIFF5, which also moves the column
                // bound. Both are one past the last.
                if (biff8_) {
                    need(r, 12);
                    rows_ = le32(r.data + 4);
                    cols_ = le16(r.data + 10);
                } else {
                    need(r, 8);
                    rows_ = le16(r.data + 2);
                    cols_ = le16(r.data + 6);
                }
                // Dimensions after the first cell are refused, because the cells before them were
                // not checked against them.
                if (rows_ > quint32(maxRows_) || cols_ > 256 || any)
                    invalid(QStringLiteral("its worksheet's dimensions are not valid"));
                dimensions = true;
                break;
            case op::Number:
                need(r, 14);
                add(le16(r.data), le16(r.data + 2), le16(r.data + 4), Kind::Number, leDouble(r.data + 6), -1);
                break;
            case op::Rk: {
                need(r, 10);
                const quint32 rk = le32(r.data + 6);
                // Only an undivided integer is of kind Int; one divided by 100 may have decimals.
                add(le16(r.data), le16(r.data + 2), le16(r.data + 4), (rk & 3) == 2 ? Kind::Int : Kind::Number, rkValue(rk), -1);
                break;
            }
            case op::MulRk: {
                need(r, 12);
                // The row, first column and last column take 6 bytes, and each number 6 more. A
                // size of 24 gives n = 3, and with a first column of 4 the last must be 6.
                const int n = (r.size - 6) / 6;
                const quint16 first = le16(r.data + 2);
                if ((r.size - 6) % 6 != 0 || le16(r.data + r.size - 2) != first + n - 1)
                    invalid(QStringLiteral("a record of several numbers does not hold what it says"));
                for (int k = 0; k < n; ++k) {
                    const char* p = r.data + 4 + 6 * k;
                    const quint32 rk = le32(p + 2);
                    add(le16(r.data), quint32(first) + quint32(k), le16(p), (rk & 3) == 2 ? Kind::Int : Kind::Number, rkValue(rk), -1);
                }
                break;
            }
            case op::Label:
            case op::RString:
                need(r, 8);
                texts_.append(text(r.data + 6, r.size - 6, false));
                add(le16(r.data), le16(r.data + 2), 0, Kind::Text, 0, texts_.size() - 1);
                break;
            case op::LabelSst: {
                need(r, 10);
                const quint32 i = le32(r.data + 6);
                if (i >= quint32(strings_.size())) invalid(QStringLiteral("its shared string %1 is missing").arg(i));
                // The counterpart of textOf, which turns the negative value back into the index.
                add(le16(r.data), le16(r.data + 2), 0, Kind::Text, 0, -2 - qsizetype(i));
                break;
            }
            case op::BoolErr:
                need(r, 8);
                if (r.data[7] == 0) add(le16(r.data), le16(r.data + 2), 0, Kind::Int, quint8(r.data[6]) ? 1 : 0, -1);
                break;   // an error value is an empty cell
            case op::Formula: {
                need(r, 20);
                const char* v = r.data + 6;
                const quint32 row = le16(r.data), col = le16(r.data + 2);
                // The result is a double unless its top two bytes are 0xFFFF. A double with those
                // bits is a NaN, so no finite result can be mistaken for the mark.
                if (le16(v + 6) != 0xFFFF) {
                    add(row, col, le16(r.data + 4), Kind::Number, leDouble(v), -1);
                } else if (v[0] == 0) {   // text, in the STRING record that follows
                    // Added empty now, so that the cell has an index to refer to; the STRING
                    // record fills it in, and without one it stays an empty text.
                    texts_.append(QString());
                    add(row, col, 0, Kind::Text, 0, texts_.size() - 1);
                    pendingString = texts_.size() - 1;
                } else if (v[0] == 1) {
                    add(row, col, 0, Kind::Int, quint8(v[2]) ? 1 : 0, -1);
                }
                break;   // an error or an empty text: an empty cell
            }
            case op::String:
                if (pendingString >= 0) {
                    texts_[pendingString] = text(r.data, r.size, false);
                    pendingString = -1;
                }
                break;
            default: break;   // BLANK, MULBLANK and the rest carry no value
            }
        }
        // Without dimensions the sheet is as large as its cells reach. With no cells either, rows_
        // stays 0 and next returns nothing.
        if (!dimensions && any) {
            rows_ = maxRow + 1;
            cols_ = int(maxCol + 1);
        }
    }

    Shown shownAs(quint16 xf) const {
        // A number without an XF entry is shown as a plain number instead of being refused.
        if (xf >= xfs_.size()) return Shown::Number;
        const quint16 format = xfs_.at(xf);
        Shown s = Shown::Number;
        if (builtinShown(format, s)) return s;
        return formats_.value(format, Shown::Number);
    }

    // ---- cells to values

    // The cells of one row, by column; later cells of a place win.
    const Cell* const* gather(quint32 r) {
        // The pointers lead into cells_ and hold until the next call. Rows must be asked for in
        // rising order, since at_ never goes back; the same row may be asked for again, because
        // at_ stays on its first cell.
        placed_.fill(nullptr, used_);
        while (at_ < cells_.size() && cells_.at(at_).row < r) ++at_;
        for (qsizetype k = at_; k < cells_.size() && cells_.at(k).row == r; ++k)
            if (cells_.at(k).col < used_) placed_[cells_.at(k).col] = &cells_.at(k);
        return placed_.constData();
    }

    const QString& textOf(const Cell& c) const { return c.text >= 0 ? texts_.at(c.text) : strings_.at(-2 - c.text); }

    // The day a serial names, or an invalid date when it names none.
    QDate day(double serial) const {
        if (!std::isfinite(serial)) return {};
        // Rounds down, also below zero, as secondsOf does: -0.5 is day -1 and half a day, not day
        // 0.
        const double n = std::floor(serial);
        // 1904 serials below 0 are the days before 1904, as LibreOffice writes them; none before 1900
        if (mode1904_) return n < -1462 || n > 2957003 ? QDate() : QDate(1904, 1, 1).addDays(qint64(n));
        // Reached only with 1900 serials, since the 1904 case has returned by now.
        if (n == 60) return {};   // 1900-02-29, a day that never was
        return serialToDate(n);
    }
    // Only the part of the day counts: 0.75 gives 64800, which is 18:00. Rounding to the nearest
    // second hides the small error of a fraction kept in binary.
    static int secondsOf(double serial) { return int(std::llround((serial - std::floor(serial)) * 86400.0)); }

    // A date-formatted number reaching a date or date-time field, without a text between.
    bool quick(const Cell& c, const FieldDef& f, QVariant& out) const {
        // Returns false for whatever it does not settle, and next then takes the way through
        // shownValue and cellValue.
        if (c.kind == Kind::Text || c.shown == Shown::Number || c.shown == Shown::Time) return false;
        if (f.type != 'D' && f.type != 'T') return false;
        const QDate d = day(c.num);
        if (!d.isValid()) return false;
        if (f.type == 'D') {
            // A cell with a time of day is not cut down to its date here; cellValue decides what
            // becomes of it.
            if (c.shown != Shown::Date) return false;
            out = d;
        } else {
            // A cell shown as a date alone gives midnight, even if its serial has a fraction.
            const int secs = c.shown == Shown::DateTime ? secondsOf(c.num) : 0;
            // Seconds are added to midnight, so a fraction rounded up to 86400 moves on to the
            // next day.
            out = QDateTime(d, QTime(0, 0), QTimeZone::utc()).addSecs(secs);
        }
        return true;
    }

    // A cell as it is shown: numbers under date-time formats as ISO texts of the date,
    // date-time or time; a number that names no day stays a number.
    QVariant shownValue(const Cell& c) const {
        if (c.kind == Kind::Text) return textOf(c);
        if (c.shown == Shown::Number) return c.kind == Kind::Int ? QVariant(qint64(c.num)) : QVariant(c.num);
        if (c.shown == Shown::Time) {
            // Whole days are dropped, so 1.25 is shown as 06:00:00; a value that is not finite is
            // shown as midnight.
            const int secs = std::isfinite(c.num) ? secondsOf(c.num) : 0;
            return QString::asprintf("%02d:%02d:%02d", secs / 3600, secs / 60 % 60, secs % 60);
        }
        // QDate cannot hold this day, so its text is written out by hand, before day would turn it
        // down.
        if (!mode1904_ && std::floor(c.num) == 60) {
            if (c.shown == Shown::Date) return QStringLiteral("1900-02-29");
            const int secs = secondsOf(c.num);
            return QString::asprintf("1900-02-29 %02d:%02d:%02d", secs / 3600, secs / 60 % 60, secs % 60);
        }
        const QDate d = day(c.num);
        if (!d.isValid()) return c.kind == Kind::Int ? QVariant(qint64(c.num)) : QVariant(c.num);
        if (c.shown == Shown::Date) return d.toString(Qt::ISODate);
        return QDateTime(d, QTime(0, 0), QTimeZone::utc()).addSecs(secondsOf(c.num)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }

    QByteArray stream_;
    bool biff8_ = false, mode1904_ = false;
    int maxRows_ = 16384;
    CodePage codePage_ = CodePage::Windows1252;
    // The format number of each XF record, in file order.
    QList<quint16> xfs_;
    QHash<quint16, Shown> formats_;
    // strings_ holds the workbook's shared strings, texts_ those that stand in the sheet's own
    // records.
    QList<QString> strings_, texts_;
    qint64 sheetAt_ = -1;
    // Must not change after the constructor has sorted it, as placed_ points into it.
    QList<Cell> cells_;
    quint32 rows_ = 0, row_ = 0;
    int cols_ = 0, used_ = 0;
    QList<QVariant> empty_;
    QList<const Cell*> placed_;
    qsizetype at_ = 0;
};

} // namespace

// The whole workbook is read before this returns, so a damaged one fails here; a cell that does
// not suit its field fails later, in next.
std::unique_ptr<TableReader> detail::openExcel(const QString& path, const ReadOptions& o) {
    return std::make_unique<ExcelReader>(path, o);
}

std::unique_ptr<TableWriter> detail::createExcel(const QString& path, const QList<FieldDef>& fields) {
    return std::make_unique<ExcelWriter>(path, fields);
}

} // namespace qv::convert
