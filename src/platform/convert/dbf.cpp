// Table files of the native layouts: dBase level 7 (version 0x04, 0x8C with a memo
// file in dBase IV blocks) and dBase III (0x03, 0x83 with 512-byte memo blocks ended by
// 0x1A 0x1A). One reader serves both, chosen by the version byte.
#include "platform/convert/formats.h"
#include "platform/convert/safefile.h"
#include "platform/convert/values.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <unistd.h>

namespace qv::convert {

using namespace detail;

namespace {

// Turns rows into fixed-width table records and back, with long values in a memo file beside the
// table. Both directions meet in Col: layout() builds the columns for DbfWriter from the caller's
// fields, and DbfReader builds them from the descriptors in the file. The writer streams records
// and memo blocks first and fills in both headers only in commit(), when the row count and the
// next free block are known. The reader checks the whole header in its constructor, then serves
// rows through next() or readAt(), which share decode(). updateDbfField() joins the halves: it
// reads one record through DbfReader and overwrites one field with the writer's encodeField().
constexpr int MemoBlock = 512;
// Upper limit for the time half of a date-time field; decode() accepts 0 to 86399999.
constexpr int MsPerDay = 86400000;
constexpr char LangName[] = "DBWINUS0";   // the level's driver name for Windows-1252

// Lowest byte first, whatever the machine's own order: 01 02 00 00 gives 1 + 2 * 256 = 513. The
// cast to unsigned char matters, because a plain char of 0x80 or more may be negative and would
// spread its sign bits over the higher bytes.
quint32 u32(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24;
}
quint16 u16(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return quint16(b[0] | b[1] << 8);
}
// The inverse of u32(). It writes exactly four bytes, so the caller must have that much room at p.
void put32(char* p, quint32 v) {
    for (int i = 0; i < 4; ++i) p[i] = char((v >> (8 * i)) & 0xFF);
}
void put16(char* p, quint16 v) {
    p[0] = char(v & 0xFF);
    p[1] = char(v >> 8);
}

// One field as it lies in a record.
struct Col {
    int src = -1;     // index in the row
    QString name;     // upper case, as written
    char type = 'C';  // the file's type letter
    // Bytes taken in the record, not characters of the value: a memo column has the width of its
    // pointer, and a date-time has 8 or 19 depending on the layout.
    int width = 0;
    int decimals = 0;
    int offset = 0;   // from the start of the record, after the deletion flag
};

// A memo pointer: blank when empty, else the block number right-aligned in ten digits.
void putPointer(char* p, quint32 block) {
    if (block == 0) {
        std::memset(p, ' ', 10);
        return;
    }
    char b[16];
    std::snprintf(b, sizeof b, "%10u", block);
    std::memcpy(p, b, 10);
}

// The bytes of one non-memo field, written into the record at p. Returns the reason
// when the value does not fit, else an empty text.
QString encodeField(const Col& c, const FieldDef& f, const QVariant& v, char* p, int& unmappable) {
    switch (c.type) {
    case 'C': {
        QByteArray b;
        // The text is in UTC, 19 characters such as "2024-03-05 14:30:00", and milliseconds are
        // dropped. The file then describes the column as plain text, so DbfReader returns it as
        // text and not as a date-time. An invalid date-time becomes all blanks.
        if (f.type == 'T') {   // a date-time of the older layout
            const QDateTime t = asDateTime(v, f);
            if (t.isValid()) b = t.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
        } else {
            const QString s = asText(v);
            unmappable += encodeAppend(b, QStringView(s), CodePage::Windows1252);
            while (b.endsWith(' ')) b.chop(1);
        }
        if (b.size() > c.width)
            return QStringLiteral("the text of %1 characters does not fit its width %2").arg(b.size()).arg(c.width);
        std::memcpy(p, b.constData(), size_t(b.size()));
        std::memset(p + b.size(), ' ', size_t(c.width - b.size()));
        return {};
    }
    case 'N': {
        const double x = asNumber(v, f);
        const QByteArray b = formatNumber(x, c.width, c.decimals);
        // An empty result from formatNumber() is the sign that the number does not fit. Otherwise
        // the text is right-aligned: five bytes in a width of 8 get three leading blanks.
        if (b.isEmpty())
            return QStringLiteral("the number %1 does not fit (%2,%3)")
                .arg(QString::number(x, 'f', c.decimals))
                .arg(c.width)
                .arg(c.decimals);
        std::memset(p, ' ', size_t(c.width - b.size()));
        std::memcpy(p + c.width - b.size(), b.constData(), size_t(b.size()));
        return {};
    }
    case 'D': {
        const QDate d = asDate(v, f);
        // Eight blanks stand for no date; decode() maps them back to a null date.
        if (!d.isValid()) {
            std::memset(p, ' ', 8);
            return {};
        }
        if (d.year() < 1 || d.year() > 9999) return QStringLiteral("the date is outside the years 1 to 9999");
        std::memcpy(p, dtos(d).constData(), 8);
        return {};
    }
    case 'L': *p = asBool(v) ? 'T' : 'F'; return {};
    case '@': {
        const QDateTime t = asDateTime(v, f);
        // Eight zero bytes stand for no date-time, matching the test for day 0 and time 0 in
        // decode().
        if (!t.isValid()) {
            std::memset(p, 0, 8);
            return {};
        }
        const QDateTime u = t.toUTC();
        // Julian day first, then milliseconds since midnight, both in UTC. For 1 January 1970
        // 01:00 UTC these are 2440588 and 3600000, stored as 8C 3D 25 00 and 80 EE 36 00.
        put32(p, quint32(u.date().toJulianDay()));
        put32(p + 4, quint32(u.time().msecsSinceStartOfDay()));
        return {};
    }
    }
    return QStringLiteral("the field type cannot be written");
}

// The layout of a field list in the chosen level; throws for a field it cannot hold.
QList<Col> layout(const QList<FieldDef>& fields, bool current, const QString& path) {
    QList<Col> cols;
    int offset = 0;
    for (int i = 0; i < fields.size(); ++i) {
        const FieldDef& f = fields.at(i);
        Col c;
        // The index in the caller's list is kept because a skipped picture field makes the columns
        // fewer than the row's values: with a picture at index 1 of three, the older layout has
        // columns with src 0 and 2.
        c.src = i;
        c.name = f.name.toUpper();
        c.type = f.type;
        c.width = f.width;
        c.decimals = f.decimals;
        // The width and decimals declared for these types are replaced by the fixed ones of the
        // layout; text and number fields keep their declared width, which is checked below.
        switch (f.type) {
        case 'D': c.width = 8; c.decimals = 0; break;
        case 'L': c.width = 1; c.decimals = 0; break;
        case 'M': c.width = 10; c.decimals = 0; break;
        case 'G':
            if (!current) continue;   // the older layout keeps no pictures
            c.width = 10;
            c.decimals = 0;
            break;
        case 'T':
            if (current) {
                c.type = '@';
                c.width = 8;
            } else {
                c.type = 'C';
                c.width = 19;
            }
            c.decimals = 0;
            break;
        case 'C': c.decimals = 0; break;
        case 'N': break;
        default: break;
        }
        QString bad;
        // The name slots are 32 and 11 bytes, so limits of 31 and 10 leave a zero byte at the end
        // for the reader to stop at.
        if (c.name.toLatin1().size() > (current ? 31 : 10) || !validIdent(c.name))
            bad = QStringLiteral("the field name does not fit the layout");
        else if (c.type == 'C' && (c.width < 1 || c.width > 254))
            bad = QStringLiteral("a text field of width %1 does not fit the layout").arg(c.width);
        else if (c.type == 'N' && (c.width < 1 || c.width > 20 || c.decimals < 0 || c.decimals >= c.width))
            bad = QStringLiteral("a number field (%1,%2) does not fit the layout").arg(c.width).arg(c.decimals);
        else if (!QByteArrayView("CNDLMG@").contains(c.type))
            bad = QStringLiteral("the field type %1 does not fit the layout").arg(QChar(c.type));
        if (!bad.isEmpty())
            throw StoreError(err::ValueTooWide, QStringLiteral("%1, field %2: %3")
                                                    .arg(QDir::toNativeSeparators(path), c.name, bad));
        c.offset = offset;
        offset += c.width;
        cols << c;
    }
    // The header keeps the record length in 16 bits. The added 1 is the deletion flag in front of
    // the fields.
    if (1 + offset > 65535)
        throw StoreError(err::ValueTooWide,
                         QStringLiteral("%1: the record of %2 bytes does not fit the layout")
                             .arg(QDir::toNativeSeparators(path))
                             .arg(1 + offset));
    return cols;
}

// Writes one table, and a memo file when a column needs one. The order is constructor, write() for
// each row, then commit(). Until commit() the header is all zeros, so its version byte is one that
// DbfReader refuses.
class DbfWriter : public TableWriter {
public:
    DbfWriter(const QString& path, const QList<FieldDef>& fields, bool current)
        : current_(current), dbf_(path) {
        path_ = path;
        fields_ = fields;
        cols_ = layout(fields, current, path);
        for (const Col& c : cols_) {
            recLen_ += c.width;
            if (c.type == 'M' || c.type == 'G') hasMemo_ = true;
        }
        recLen_ += 1;
        // Sizes of the fixed header part and of one field descriptor; header() and DbfReader use
        // the same pairs and must stay in step. Three fields in the older layout give 32 + 3 * 32
        // + 1 = 129 bytes, the last being the end mark 0x0D.
        const int start = current ? 68 : 32, desc = current ? 48 : 32;
        hdrLen_ = start + desc * int(cols_.size()) + 1;
        // Reserves the header's place so that records can follow at once; commit() overwrites it.
        dbf_.write(QByteArray(hdrLen_, '\0'));
        if (hasMemo_) {
            memo_ = std::make_unique<SafeFile>(memoPath(path));
            // Block 0 is reserved for the memo header, which is why nextBlock_ starts at 1.
            memo_->write(QByteArray(MemoBlock, '\0'));
        }
        rec_.resize(recLen_);
    }

    void write(const Row& row) override {
        char* r = rec_.data();
        r[0] = ' ';
        for (const Col& c : cols_) {
            const FieldDef& f = fields_.at(c.src);
            // The value is taken by its index in the caller's row, not by the column's position,
            // since layout() may have dropped fields.
            const QVariant v = row.value(c.src);
            char* p = r + 1 + c.offset;
            if (c.type == 'M' || c.type == 'G') {
                putPointer(p, writeMemo(c, f, v));
                continue;
            }
            QString bad;
            try {
                bad = encodeField(c, f, v, p, unmappable_);
            } catch (const StoreError& e) {
                bad = e.text();
            }
            if (!bad.isEmpty()) tooWide(c.src, bad);
        }
        dbf_.write(rec_);
        ++rows_;
    }

    void commit() override {
        // The end-of-file mark follows the last record. The headers come after it because rows_
        // and nextBlock_ are final only now.
        dbf_.write("\x1A", 1);
        dbf_.writeAt(0, header());
        if (memo_) {
            memo_->writeAt(0, memoHeader());
            // Table and memo file are handed over in one call, since the pointers in the records
            // are only meaningful with the memo blocks written alongside them.
            SafeFile::commit({memo_.get(), &dbf_});
        } else {
            SafeFile::commit({&dbf_});
        }
    }

private:
    // Stores one long value in whole blocks and returns the number of its first block, or 0 for an
    // empty value, which takes no space. Pictures go in as raw bytes, text as Windows-1252.
    quint32 writeMemo(const Col& c, const FieldDef& f, const QVariant& v) {
        QByteArray data;
        if (f.type == 'G') data = v.toByteArray();
        else unmappable_ += encodeAppend(data, QStringView(asText(v)), CodePage::Windows1252);
        if (data.isEmpty()) return 0;
        const quint32 block = nextBlock_;
        qint64 total;
        if (current_) {
            if (data.size() > 0x7FFFFFF0) tooWide(c.src, QStringLiteral("the value is too long for a memo block"));
            // An eight-byte head precedes the data, and the length in it counts the head too: 505
            // bytes of text are stored with length 513. With a known length the value may hold any
            // byte, 0x1A included.
            char head[8] = {'\xFF', '\xFF', '\x08', '\x00', 0, 0, 0, 0};
            put32(head + 4, quint32(data.size() + 8));
            memo_->write(head, 8);
            memo_->write(data);
            total = data.size() + 8;
        } else {
            // The older layout stores no length and the reader stops at the first 0x1A, so a value
            // holding that byte would come back cut short.
            if (data.contains('\x1A'))
                tooWide(c.src, QStringLiteral("a long text holding the character 0x1A does not fit the older layout"));
            memo_->write(data);
            memo_->write("\x1A\x1A", 2);
            total = data.size() + 2;
        }
        // Rounds up to whole blocks. A total of 513 takes 2 blocks with 511 bytes of padding, and
        // a total of 512 takes 1 with none. The padding keeps the next value at a block boundary,
        // which its pointer depends on.
        const qint64 blocks = (total + MemoBlock - 1) / MemoBlock;
        if (const qint64 pad = blocks * MemoBlock - total; pad > 0) memo_->write(QByteArray(pad, '\0'));
        if (qint64(nextBlock_) + blocks > 9999999999LL / 10 || qint64(nextBlock_) + blocks > 0xFFFFFFFFLL)
            tooWide(c.src, QStringLiteral("the memo file is full"));
        nextBlock_ += quint32(blocks);
        return block;
    }

    QByteArray header() const {
        const int start = current_ ? 68 : 32, desc = current_ ? 48 : 32;
        QByteArray h(hdrLen_, '\0');
        char* p = h.data();
        p[0] = char(current_ ? (hasMemo_ ? 0x8C : 0x04) : (hasMemo_ ? 0x83 : 0x03));
        const QDate today = QDate::currentDate();
        // Years are counted from 1900, so 2024 is stored as 124.
        p[1] = char(today.year() - 1900);
        p[2] = char(today.month());
        p[3] = char(today.day());
        put32(p + 4, quint32(rows_));
        put16(p + 8, quint16(hdrLen_));
        put16(p + 10, quint16(recLen_));
        p[29] = 0x03;   // Windows-1252
        if (current_) std::memcpy(p + 32, LangName, sizeof LangName - 1);
        for (int i = 0; i < cols_.size(); ++i) {
            const Col& c = cols_.at(i);
            char* d = p + start + desc * i;
            const QByteArray name = c.name.toLatin1();
            // The buffer is zero-filled, so the bytes after the name already end it.
            std::memcpy(d, name.constData(), size_t(name.size()));
            if (current_) {
                d[32] = c.type;
                d[33] = char(c.width);
                d[34] = char(c.decimals);
            } else {
                d[11] = c.type;
                d[16] = char(c.width);
                d[17] = char(c.decimals);
            }
        }
        p[hdrLen_ - 1] = 0x0D;
        return h;
    }

    QByteArray memoHeader() const {
        QByteArray h(MemoBlock, '\0');
        // The next free block, which is also the number of blocks in the file, this header
        // included.
        put32(h.data(), nextBlock_);
        if (current_) {
            const QByteArray base = QFileInfo(path_).completeBaseName().toUpper().toLatin1().left(8);
            std::memcpy(h.data() + 8, base.constData(), size_t(base.size()));
            // The block size, which DbfReader::openMemo() reads back from the same place.
            put16(h.data() + 20, MemoBlock);
        } else {
            h[16] = 0x03;
        }
        return h;
    }

    bool current_;
    bool hasMemo_ = false;
    SafeFile dbf_;
    std::unique_ptr<SafeFile> memo_;
    QList<Col> cols_;
    int recLen_ = 0, hdrLen_ = 0;
    QByteArray rec_;
    quint32 nextBlock_ = 1;
};

// The memo file beside a table, found whatever the case of its name.
QString findMemo(const QString& path) {
    const QString m = memoPath(path);
    if (QFileInfo::exists(m)) return m;
    const QFileInfo fi(m);
    const QStringList hits = fi.absoluteDir().entryList({fi.fileName()}, QDir::Files);
    for (const QString& h : hits)
        if (h.compare(fi.fileName(), Qt::CaseInsensitive) == 0) return fi.absoluteDir().filePath(h);
    return {};
}

// Reads one table, by next() in file order or by readAt() for a single record. The constructor
// rejects a header that contradicts itself or the file's size, so the later code can rely on
// offsets, record length and count. cols_ and the base's fields_ grow together, and one index
// serves both.
class DbfReader : public TableReader {
public:
    explicit DbfReader(const QString& path) : file_(path) {
        path_ = path;
        if (!file_.open(QIODevice::ReadOnly)) invalid(QStringLiteral("it cannot be opened"));
        size_ = file_.size();
        QByteArray h = file_.read(32);
        if (h.size() < 32) invalid(QStringLiteral("the header is cut short"));
        version_ = static_cast<unsigned char>(h[0]);
        switch (version_) {
        case 0x03: case 0x83: level7_ = false; break;
        // The block form of memos is kept apart from level7_ because this version has the older
        // 32-byte descriptors together with memo blocks that carry a length.
        case 0x8B: level7_ = false; blockMemo_ = true; break;   // dBase IV header with block memos
        case 0x04: case 0x8C: level7_ = true; blockMemo_ = true; break;
        default: invalid(QStringLiteral("the version byte 0x%1 is not of a table file").arg(version_, 2, 16, QLatin1Char('0')));
        }
        count_ = u32(h.constData() + 4);
        hdrLen_ = u16(h.constData() + 8);
        recLen_ = u16(h.constData() + 10);
        switch (static_cast<unsigned char>(h[29])) {
        case 0x01: cp_ = CodePage::Cp437; break;
        case 0x02: cp_ = CodePage::Cp850; break;
        default: cp_ = CodePage::Windows1252; break;
        }
        const int start = level7_ ? 68 : 32, desc = level7_ ? 48 : 32;
        // Must come before the next read and the room calculation, which both count on a header no
        // longer than the file.
        if (hdrLen_ < start + 1 || hdrLen_ > size_) invalid(QStringLiteral("the header length %1 is not possible").arg(hdrLen_));
        h += file_.read(hdrLen_ - 32);
        if (h.size() < hdrLen_) invalid(QStringLiteral("the header is cut short"));
        int pos = start, offset = 0;
        // Descriptors run until the 0x0D mark or the end of the header, whichever comes first.
        while (pos < hdrLen_ && h[pos] != '\x0D') {
            if (pos + desc > hdrLen_) invalid(QStringLiteral("a field descriptor is cut short"));
            const char* d = h.constData() + pos;
            Col c;
            c.src = int(cols_.size());
            const int nameLen = level7_ ? 32 : 11;
            c.name = QString::fromLatin1(d, qstrnlen(d, size_t(nameLen))).trimmed();
            c.type = char(QChar::fromLatin1(d[level7_ ? 32 : 11]).toUpper().toLatin1());
            c.width = static_cast<unsigned char>(d[level7_ ? 33 : 16]);
            c.decimals = static_cast<unsigned char>(d[level7_ ? 34 : 17]);
            c.offset = offset;
            FieldDef f;
            f.name = c.name.toLower();
            const QString where = QStringLiteral("the field %1").arg(c.name);
            if (c.name.isEmpty()) invalid(QStringLiteral("a field has no name"));
            switch (c.type) {
            case 'C': if (c.width < 1) invalid(where + QStringLiteral(" has no width")); f.type = 'C'; f.width = c.width; break;
            case 'N': case 'F':
                if (c.width < 1 || c.width > 20 || c.decimals >= c.width) invalid(where + QStringLiteral(" has an impossible width"));
                // Type F is handled as N from here on, so decode() needs only one number case.
                c.type = 'N'; f.type = 'N'; f.width = c.width; f.decimals = c.decimals; break;
            case 'D': if (c.width != 8) invalid(where + QStringLiteral(" has an impossible width")); f.type = 'D'; f.width = 8; break;
            case 'L': if (c.width != 1) invalid(where + QStringLiteral(" has an impossible width")); f.type = 'L'; f.width = 1; break;
            case '@': if (c.width != 8) invalid(where + QStringLiteral(" has an impossible width")); f.type = 'T'; f.width = 19; break;
            case 'M': case 'G': case 'B':
                // Ten bytes hold the block number as digits, four hold it as a binary number;
                // memo() tells them apart by this width.
                if (c.width != 10 && c.width != 4) invalid(where + QStringLiteral(" has an impossible width"));
                f.type = c.type == 'M' ? 'M' : 'G';
                hasMemo_ = true;
                break;
            default: invalid(where + QStringLiteral(" has the type %1, which this reader does not know").arg(QChar::fromLatin1(c.type)));
            }
            if (c.type == 'B') c.type = 'G';
            offset += c.width;
            cols_ << c;
            fields_ << f;
            pos += desc;
        }
        if (cols_.isEmpty()) invalid(QStringLiteral("it has no fields"));
        // A longer record is accepted and its extra bytes are ignored. The check also rules out a
        // record length of 0, by which the next step divides.
        if (recLen_ < 1 + offset) invalid(QStringLiteral("the record length %1 is shorter than its fields").arg(recLen_));
        // Only whole records count: 61 bytes after the header with a record length of 20 give room
        // for 3.
        const qint64 room = (size_ - hdrLen_) / recLen_;
        if (qint64(count_) > room)
            invalid(QStringLiteral("the header promises %1 records and the file holds %2").arg(count_).arg(room));
        // Buffers about 64 KB at a time: a record length of 100 gives 655 records.
        chunkRecords_ = qMax(1, (1 << 16) / recLen_);
    }

    bool next(Row& row) override {
        for (;;) {
            if (index_ >= qint64(count_)) return false;
            if (bufPos_ >= buf_.size()) fill();
            const char* r = buf_.constData() + bufPos_;
            bufPos_ += recLen_;
            ++index_;
            // Deleted records are skipped, but index_ has already counted them, so position_
            // remains the physical record number that error messages quote.
            if (*r == '*') continue;
            position_ = index_;
            decode(r, row);
            return true;
        }
    }

    // The record at recno (from 1) whatever its deletion mark.
    void readAt(qint64 recno, Row& row, bool& deleted) {
        if (recno < 1 || recno > qint64(count_)) invalid(QStringLiteral("it has no record %1").arg(recno));
        QByteArray r(recLen_, '\0');
        if (!file_.seek(recordOffset(recno)) || file_.read(r.data(), recLen_) != recLen_)
            invalid(QStringLiteral("the record %1 cannot be read").arg(recno));
        position_ = recno;
        deleted = r[0] == '*';
        decode(r.constData(), row);
    }

    // Records count from 1. With a header of 129 bytes and records of 27, record 3 starts at 129 +
    // 2 * 27 = 183.
    qint64 recordOffset(qint64 recno) const { return hdrLen_ + (recno - 1) * qint64(recLen_); }
    const QList<Col>& cols() const { return cols_; }

private:
    // index_ is the number of records already passed, so the next one is index_ + 1. The seek is
    // needed every time because readAt() moves the same file's position. The buffer always holds
    // whole records, so bufPos_ lands exactly on its end.
    void fill() {
        const qint64 left = qint64(count_) - index_;
        const qint64 n = qMin<qint64>(left, chunkRecords_);
        if (!file_.seek(recordOffset(index_ + 1))) invalid(QStringLiteral("it cannot be read"));
        buf_ = file_.read(n * recLen_);
        if (buf_.size() < n * recLen_) invalid(QStringLiteral("it ends inside record %1").arg(index_ + 1));
        bufPos_ = 0;
    }

    [[noreturn]] void bad(const Col& c, const QString& what) const {
        invalid(QStringLiteral("record %1, field %2: %3").arg(position_).arg(c.name, what));
    }

    // Decodes the fields of the record at r into row, resized to one value per column. position_
    // must be set beforehand, since bad() puts it in the message. A single unreadable field makes
    // the whole record throw.
    void decode(const char* r, Row& row) {
        row.resize(cols_.size());
        for (int i = 0; i < cols_.size(); ++i) {
            const Col& c = cols_.at(i);
            const char* p = r + 1 + c.offset;
            switch (c.type) {
            case 'C': row[i] = trimRight(decode1(p, c.width)); break;
            case 'N': {
                double x = 0;
                if (!parseNumber(p, c.width, x))
                    bad(c, QStringLiteral("\"%1\" is not a number").arg(QString::fromLatin1(p, c.width).trimmed()));
                // Whole numbers come back as integers only below 9.0e15, just under 2^53, up to
                // which a double holds every whole number exactly. Anything else stays a double
                // rounded to the field's decimals.
                row[i] = c.decimals == 0 && std::fabs(x) < 9.0e15 ? QVariant(qint64(roundTo(x, 0)))
                                                                  : QVariant(roundTo(x, c.decimals));
                break;
            }
            case 'D': {
                QDate d;
                const QByteArray s(p, 8);
                // Blanks and eight zeros both read as no date, whereas any other text that is not
                // a real date is an error.
                if (s.trimmed().isEmpty() || s == "00000000") {
                    row[i] = d;
                    break;
                }
                bool digits = true;
                for (char ch : s) digits = digits && ch >= '0' && ch <= '9';
                if (digits) d = QDate(s.left(4).toInt(), s.mid(4, 2).toInt(), s.mid(6, 2).toInt());
                if (!d.isValid()) bad(c, QStringLiteral("\"%1\" is not a date").arg(QString::fromLatin1(s)));
                row[i] = d;
                break;
            }
            case 'L': {
                bool b = false;
                if (!parseLogical(QString::fromLatin1(p, 1), b))
                    bad(c, QStringLiteral("\"%1\" is not a logical value").arg(QString::fromLatin1(p, 1)));
                row[i] = b;
                break;
            }
            case '@': {
                const quint32 day = u32(p), ms = u32(p + 4);
                if (day == 0 && ms == 0) {
                    row[i] = QDateTime();
                    break;
                }
                const QDate d = QDate::fromJulianDay(qint64(day));
                if (!d.isValid() || d.year() < 1 || d.year() > 9999 || ms >= quint32(MsPerDay))
                    bad(c, QStringLiteral("the bytes are not a date-time"));
                row[i] = QDateTime(d, QTime::fromMSecsSinceStartOfDay(int(ms)), QTimeZone::utc());
                break;
            }
            case 'M':
            case 'G': {
                const QByteArray data = memo(c, p);
                if (c.type == 'M') row[i] = decode1(data.constData(), data.size());
                else row[i] = data;
                break;
            }
            }
        }
    }

    // The convert:: prefix is required: inside the class, plain decode would find the member that
    // decodes records.
    QString decode1(const char* p, qsizetype n) const { return convert::decode(p, n, cp_); }

    QByteArray memo(const Col& c, const char* p) {
        quint64 block = 0;
        if (c.width == 4) {
            // A binary pointer, read with the lowest byte first.
            block = u32(p);
        } else {
            const QByteArray s = QByteArray(p, 10).trimmed();
            for (char ch : s) {
                if (ch < '0' || ch > '9') bad(c, QStringLiteral("the memo pointer \"%1\" is not a block number").arg(QString::fromLatin1(s)));
                // Ten digits at most and a block size of at most 65535 keep the product below
                // within 64 bits.
                block = block * 10 + quint64(ch - '0');
            }
        }
        if (block == 0) return {};
        // The memo file is opened at the first pointer that is not empty, so a table whose long
        // fields are all blank can be read without one.
        if (!memoOpen_) openMemo(c);
        const quint64 offset = block * quint64(blockSize_);
        if (offset >= quint64(memoSize_)) bad(c, QStringLiteral("the memo block %1 lies outside its file").arg(block));
        memo_.seek(qint64(offset));
        if (blockMemo_) {
            const QByteArray head = memo_.read(8);
            if (head.size() == 8 && head.startsWith("\xFF\xFF\x08\x00")) {
                const quint32 len = u32(head.constData() + 4);
                // The length includes the eight bytes of the head, so less than 8 is impossible.
                // Comparing with the file's size before reading keeps a damaged length from asking
                // for a huge buffer.
                if (len < 8 || offset + len > quint64(memoSize_))
                    bad(c, QStringLiteral("the memo block %1 runs past the end of its file").arg(block));
                QByteArray data = memo_.read(len - 8);
                if (data.size() != qsizetype(len - 8)) bad(c, QStringLiteral("the memo block %1 cannot be read").arg(block));
                return data;
            }
            // Without the head's signature the block is taken as plain text, so the eight bytes
            // just read are part of it and must be read again.
            memo_.seek(qint64(offset));
        }
        // Text ended by 0x1A, read a block at a time.
        QByteArray data;
        for (;;) {
            const QByteArray part = memo_.read(MemoBlock);
            // The end of the file also ends the text, so a last value without its 0x1A is still
            // returned.
            if (part.isEmpty()) break;
            const qsizetype end = part.indexOf('\x1A');
            if (end >= 0) {
                data += part.left(end);
                break;
            }
            data += part;
        }
        return data;
    }

    void openMemo(const Col& c) {
        memoOpen_ = true;
        const QString m = findMemo(path_);
        memo_.setFileName(m);
        if (m.isEmpty() || !memo_.open(QIODevice::ReadOnly)) bad(c, QStringLiteral("its memo file is missing"));
        memoSize_ = memo_.size();
        blockSize_ = MemoBlock;
        if (blockMemo_) {
            const QByteArray h = memo_.read(22);
            if (h.size() == 22) {
                const int bs = u16(h.constData() + 20);
                // A stored size of 0 leaves the default of 512. Values below 8 are refused, as a
                // block could not hold even the head.
                if (bs != 0) blockSize_ = bs;
            }
            if (blockSize_ < 8) bad(c, QStringLiteral("its memo file has an impossible block size"));
        }
    }

    QFile file_;
    QFile memo_;
    qint64 size_ = 0, memoSize_ = 0;
    int version_ = 0;
    bool level7_ = false, blockMemo_ = false, hasMemo_ = false, memoOpen_ = false;
    quint32 count_ = 0;
    int hdrLen_ = 0, recLen_ = 0, blockSize_ = MemoBlock;
    CodePage cp_ = CodePage::Windows1252;
    QList<Col> cols_;
    QByteArray buf_;
    qsizetype bufPos_ = 0;
    qint64 index_ = 0;
    int chunkRecords_ = 1;
};

} // namespace

std::unique_ptr<TableReader> detail::openDbf(const QString& path) { return std::make_unique<DbfReader>(path); }

std::unique_ptr<TableWriter> detail::createDbf(const QString& path, const QList<FieldDef>& fields, bool current) {
    return std::make_unique<DbfWriter>(path, fields, current);
}

// Changes one field of one record in the existing file. Returns false without writing when the
// record is deleted or an expected value no longer matches; throws when the field is unknown, is a
// long one, or the value does not fit.
bool updateDbfField(const QString& path, qint64 recno, const QString& field, const QVariant& value,
                    const QList<QPair<QString, QVariant>>& expected) {
    requireFile(path);
    DbfReader reader(path);
    Row row;
    bool deleted = false;
    // Decodes the full record, long fields included, so a damaged value in another field also
    // stops the update before anything is written.
    reader.readAt(recno, row, deleted);
    const QList<FieldDef>& defs = reader.fields();
    auto indexOf = [&](const QString& name) {
        for (int i = 0; i < defs.size(); ++i)
            if (defs.at(i).name.compare(name, Qt::CaseInsensitive) == 0) return i;
        throw StoreError(err::FieldNotFound, QStringLiteral("%1 has no field %2")
                                                 .arg(QDir::toNativeSeparators(path), field.toUpper()));
    };
    if (deleted) return false;
    for (const auto& [name, want] : expected) {
        const int i = indexOf(name);
        // The expected value goes through convertValue() for this field first, so that it is
        // compared in the form the field holds. One difference is enough to give up.
        if (convertValue(want, defs.at(i)) != row.at(i)) return false;
    }
    const int i = indexOf(field);
    const Col& c = reader.cols().at(i);
    // The record holds only a pointer for these types; the value itself lies in the memo file,
    // which this function does not write.
    if (c.type == 'M' || c.type == 'G')
        throw StoreError(err::DataTypeMismatch, QStringLiteral("%1: the long text field %2 cannot be written in place")
                                                    .arg(QDir::toNativeSeparators(path), c.name));
    FieldDef f = defs.at(i);
    QByteArray bytes(c.width, ' ');
    int unmappable = 0;
    const QString bad = encodeField(c, f, convertValue(value, f), bytes.data(), unmappable);
    if (!bad.isEmpty())
        throw StoreError(err::ValueTooWide, QStringLiteral("%1, row %2, field %3: %4")
                                                .arg(QDir::toNativeSeparators(path))
                                                .arg(recno)
                                                .arg(c.name, bad));
    QFile out(path);
    // Only the field's own bytes are overwritten; the 1 skips the deletion flag. In record 3
    // starting at 183, a field at offset 10 begins at byte 194. Success is reported only after the
    // data is flushed and synced to disk.
    if (!out.open(QIODevice::ReadWrite) || !out.seek(reader.recordOffset(recno) + 1 + c.offset) ||
        out.write(bytes) != bytes.size() || !out.flush() || ::fsync(out.handle()) != 0)
        throw StoreError(err::FileInUse, QStringLiteral("The file %1 could not be written").arg(QDir::toNativeSeparators(path)));
    return true;
}

} // namespace qv::convert
