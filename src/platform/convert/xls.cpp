// Excel 5.0 workbooks: BIFF5 in an OLE2 container with the stream "Book", written
// through libgsf; read through FreeXL, which reads BIFF5 and BIFF8.
#include "platform/convert/formats.h"
#include "platform/convert/safefile.h"
#include "platform/convert/sheetcells.h"
#include "platform/convert/values.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>

#include <freexl.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

namespace qv::convert {

using namespace detail;

namespace {

constexpr int MaxRows = 16384;   // rows of a BIFF5 worksheet, the field-name row included
constexpr int MaxColumns = 256;
constexpr int MaxLabel = 255;
constexpr quint16 XfGeneral = 15, XfDate = 16, XfDateTime = 17;
constexpr quint16 FmtDate = 164, FmtDateTime = 165;

void put16(QByteArray& b, quint16 v) {
    b += char(v & 0xFF);
    b += char(v >> 8);
}
void put32(QByteArray& b, quint32 v) {
    put16(b, quint16(v & 0xFFFF));
    put16(b, quint16(v >> 16));
}
void putDouble(QByteArray& b, double x) {
    char raw[8];
    std::memcpy(raw, &x, 8);   // IEEE 754, little-endian on every target we build for
    b.append(raw, 8);
}
void record(QByteArray& out, quint16 op, const QByteArray& data) {
    put16(out, op);
    put16(out, quint16(data.size()));
    out += data;
}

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
    put16(d, 200);     // 10 points
    put16(d, 0);
    put16(d, 0x7FFF);  // automatic colour
    put16(d, 400);     // normal weight
    put16(d, 0);
    d += '\0';
    d += '\0';
    d += '\0';
    d += '\0';
    d += char(5);
    d += "Arial";
    return d;
}

QByteArray format(quint16 index, const QByteArray& text) {
    QByteArray d;
    put16(d, index);
    d += char(text.size());
    d += text;
    return d;
}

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

class ExcelWriter : public SheetWriter {
public:
    ExcelWriter(const QString& path, const QList<FieldDef>& fields)
        : SheetWriter(path, fields, "workbook", MaxColumns, MaxRows) {
        for (int c = 0; c < carried_.size(); ++c) label(0, quint16(c), fields.at(carried_.at(c)).name.toUpper(), carried_.at(c));
    }

    void write(const Row& row) override {
        checkRow();
        const int r = int(rows_) + 1;
        for (int c = 0; c < carried_.size(); ++c) {
            const int i = carried_.at(c);
            const FieldDef& f = fields_.at(i);
            const QVariant v = row.value(i);
            try {
                cell(quint16(r), quint16(c), f, v, i);
            } catch (const StoreError& e) {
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
        QByteArray name = encode(QFileInfo(path_).completeBaseName(), CodePage::Windows1252).left(31);
        const qsizetype sheetPosAt = globals.size() + 4;
        {
            QByteArray d;
            put32(d, 0);
            put16(d, 0);
            d += char(name.size());
            d += name;
            record(globals, 0x0085, d);   // BOUNDSHEET
        }
        record(globals, 0x000A, {});
        QByteArray pos;
        put32(pos, quint32(globals.size()));
        globals.replace(sheetPosAt, 4, pos);

        QByteArray sheet;
        record(sheet, 0x0809, bof(0x0010));
        {
            QByteArray d;
            put16(d, 0);
            put16(d, quint16(rows_ + 1));
            put16(d, 0);
            put16(d, quint16(carried_.size()));
            put16(d, 0);
            record(sheet, 0x0200, d);   // DIMENSIONS
        }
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
        const QByteArray container = oleContainer(book);
        SafeFile out(path_);
        out.write(container);
        SafeFile::commit({&out});
    }

private:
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
        if (ok)
            bytes = QByteArray(reinterpret_cast<const char*>(gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(mem))),
                               qsizetype(gsf_output_size(mem)));
        g_object_unref(mem);   // closed with the container
        if (bytes.isEmpty())
            throw StoreError(err::FileInUse, QStringLiteral("The file %1 could not be written: the workbook container failed")
                                                 .arg(QDir::toNativeSeparators(path_)));
        return bytes;
    }

    void label(quint16 r, quint16 c, const QString& text, int field) {
        QByteArray chars;
        unmappable_ += encodeAppend(chars, QStringView(text), CodePage::Windows1252);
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

    void number(quint16 r, quint16 c, quint16 xfIndex, double x) {
        QByteArray d;
        put16(d, r);
        put16(d, c);
        put16(d, xfIndex);
        putDouble(d, x);
        record(cells_, 0x0203, d);
    }

    void cell(quint16 r, quint16 c, const FieldDef& f, const QVariant& v, int i) {
        switch (f.type) {
        case 'C':
        case 'M': {
            const QString s = asText(v);
            if (!s.isEmpty()) label(r, c, s, i);
            return;
        }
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
            d += char(asBool(v) ? 1 : 0);
            d += '\0';   // a boolean, not an error
            record(cells_, 0x0205, d);
            return;
        }
        }
    }

    QByteArray cells_;
};

QString freexlReason(int rc) {
    switch (rc) {
    case FREEXL_FILE_NOT_FOUND: return QStringLiteral("it cannot be opened");
    case FREEXL_INSUFFICIENT_MEMORY: return QStringLiteral("there is not enough memory to read it");
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE:
    case FREEXL_CFBF_INVALID_SECTOR_SIZE: return QStringLiteral("its container header is not valid");
    case FREEXL_CFBF_READ_ERROR:
    case FREEXL_CFBF_SEEK_ERROR: return QStringLiteral("it ends before its container does");
    case FREEXL_CFBF_EMPTY_FAT_CHAIN:
    case FREEXL_CFBF_ILLEGAL_FAT_ENTRY:
    case FREEXL_INVALID_MINI_STREAM:
    case FREEXL_CFBF_ILLEGAL_MINI_FAT_ENTRY: return QStringLiteral("its container's allocation table is damaged");
    case FREEXL_BIFF_INVALID_BOF: return QStringLiteral("its workbook stream does not begin as a workbook");
    case FREEXL_BIFF_INVALID_SST: return QStringLiteral("its shared strings are damaged");
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND: return QStringLiteral("it holds no workbook");
    case FREEXL_BIFF_ILLEGAL_SHEET_INDEX: return QStringLiteral("it holds no worksheet");
    case FREEXL_INVALID_CHARACTER: return QStringLiteral("a text holds a character outside its code page");
    case FREEXL_UNSUPPORTED_CHARSET: return QStringLiteral("its code page is not supported");
    case FREEXL_CRAFTED_FILE: return QStringLiteral("it is severely damaged");
    default: return QStringLiteral("the workbook reader failed (%1)").arg(rc);
    }
}

class ExcelReader : public SheetReader {
public:
    ExcelReader(const QString& path, const ReadOptions& o) : SheetReader(path, o) {
        precheck();
        const QByteArray native = QFile::encodeName(path);
        const int rc = freexl_open(native.constData(), &h_);
        if (rc != FREEXL_OK) {
            h_ = nullptr;
            invalid(freexlReason(rc));
        }
        unsigned int sheets = 0;
        if (freexl_get_info(h_, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0)
            invalid(freexlReason(FREEXL_BIFF_ILLEGAL_SHEET_INDEX));
        if (const int r = freexl_select_active_worksheet(h_, 0); r != FREEXL_OK) invalid(freexlReason(r));
        unsigned short cols = 0;
        if (const int r = freexl_worksheet_dimensions(h_, &rows_, &cols); r != FREEXL_OK) invalid(freexlReason(r));
        cols_ = cols;
        if (rows_ > 0) {
            QList<QVariant> first;
            for (int k = 0; k < carried_.size() && k < cols_; ++k) first << cellAt(0, k);
            if (isHeader(first)) row_ = 1;
        }
    }
    ~ExcelReader() override {
        if (h_) freexl_close(h_);
    }

    bool next(Row& row) override {
        if (row_ >= rows_) return false;
        const unsigned int r = row_++;
        position_ = r + 1;
        QList<QVariant> cells;
        for (int k = 0; k < carried_.size() && k < cols_; ++k) cells << cellAt(r, k);
        fillRow(row, cells);
        return true;
    }

private:
    // What FreeXL must not be given: checked here, before it reads the file.
    void precheck() {
        QFile f(path_);
        if (!f.open(QIODevice::ReadOnly)) invalid(QStringLiteral("it cannot be opened"));
        const QByteArray head = f.read(512);
        if (head.size() < 512 || !head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
            invalid(QStringLiteral("its container header is not valid"));
        // FreeXL trusts the sector shift: anything but 512- or 4096-byte sectors is refused.
        const quint16 shift = quint16(quint8(head[30]) | quint8(head[31]) << 8);
        if (shift != 9 && shift != 12) invalid(QStringLiteral("its container header is not valid"));
    }

    QVariant cellAt(unsigned int r, int c) {
        FreeXL_CellValue v;
        if (const int rc = freexl_get_cell_value(h_, r, static_cast<unsigned short>(c), &v); rc != FREEXL_OK)
            invalid(freexlReason(rc));
        switch (v.type) {
        case FREEXL_CELL_INT: return QVariant(qint64(v.value.int_value));
        case FREEXL_CELL_DOUBLE: return QVariant(v.value.double_value);
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME: return QVariant(QString::fromUtf8(v.value.text_value));
        default: return {};
        }
    }

    const void* h_ = nullptr;
    unsigned int rows_ = 0, row_ = 0;
    int cols_ = 0;
};

} // namespace

std::unique_ptr<TableReader> detail::openExcel(const QString& path, const ReadOptions& o) {
    return std::make_unique<ExcelReader>(path, o);
}

std::unique_ptr<TableWriter> detail::createExcel(const QString& path, const QList<FieldDef>& fields) {
    return std::make_unique<ExcelWriter>(path, fields);
}

} // namespace qv::convert
