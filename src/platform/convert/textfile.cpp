// Comma-delimited and fixed-length text: a line per row, CR LF, Windows-1252 (a file
// that starts with a UTF-8 byte-order mark is read as UTF-8).
#include "platform/convert/formats.h"
#include "platform/convert/safefile.h"
#include "platform/convert/values.h"

#include <QDir>
#include <QFile>

namespace qv::convert {

using namespace detail;

namespace {

// Width of a field in a fixed-length line.
int fixedWidth(const FieldDef& f) {
    // Writer and reader both take their column widths from here, so a change must suit both or
    // columns shift. 'D' and 'T' have the lengths of the date and date-time texts; other types use
    // the width they were declared with.
    switch (f.type) {
    case 'D': return 8;
    case 'L': return 1;
    case 'T': return 14;
    default: return f.width;
    }
}

// Builds each row as bytes in line_ and passes the finished line to file_. A row is written whole
// or not at all, because a value that fails throws before the line reaches the file.
class TextWriter : public TableWriter {
public:
    TextWriter(const QString& path, const QList<FieldDef>& fields, bool delimited)
        : delimited_(delimited), file_(path) {
        path_ = path;
        fields_ = fields;
        for (int i = 0; i < fields.size(); ++i) {
            const char t = fields.at(i).type;
            // carried_ keeps indexes into the full field list, so rows passed to write() still
            // hold a value for every field, including those left out here.
            if (t == 'G' || (t == 'M' && !delimited)) continue;
            carried_ << i;
        }
        line_.reserve(256);
    }

    void write(const Row& row) override {
        line_.clear();
        bool first = true;
        for (int i : carried_) {
            const FieldDef& f = fields_.at(i);
            // value() yields an empty variant when the row is shorter than the field list, where
            // at() would not allow it.
            const QVariant v = row.value(i);
            if (delimited_ && !first) line_ += ',';
            first = false;
            try {
                delimited_ ? putDelimited(i, f, v) : putFixed(i, f, v);
            } catch (const StoreError& e) {
                // putDelimited and putFixed may already have called tooWide, whose text starts
                // with the path; that error passes unchanged. Others, such as a failed conversion,
                // are wrapped once so they too name the file, row and field.
                if (e.number() == err::ValueTooWide && e.text().startsWith(QDir::toNativeSeparators(path_))) throw;
                tooWide(i, e.text());
            }
        }
        line_ += "\r\n";
        file_.write(line_);
        // Counted last, because tooWide relies on rows_ being the number of rows already finished.
        ++rows_;
    }

    void commit() override { SafeFile::commit({&file_}); }

private:
    void putDelimited(int i, const FieldDef& f, const QVariant& v) {
        switch (f.type) {
        case 'C':
        case 'M': {
            // Text is quoted even when empty, so a line with a single empty text field reads ""
            // and is not taken by the reader for an empty line, which it skips.
            line_ += '"';
            const QString s = asText(v);
            if (s.contains(QLatin1Char('"'))) {
                QString d = s;
                // Doubling lets the reader tell an inner quote from the closing one: 5" pipe is
                // written as "5"" pipe".
                d.replace(QLatin1Char('"'), QLatin1String("\"\""));
                unmappable_ += encodeAppend(line_, QStringView(d), CodePage::Windows1252);
            } else {
                unmappable_ += encodeAppend(line_, QStringView(s), CodePage::Windows1252);
            }
            line_ += '"';
            return;
        }
        case 'N': {
            // Width 0 is passed because a delimited value has no column to fit; an empty result
            // means the number could not be formatted.
            const QByteArray b = formatNumber(asNumber(v, f), 0, f.decimals);
            if (b.isEmpty()) tooWide(i, QStringLiteral("the number cannot be written"));
            line_ += b;
            return;
        }
        case 'D': line_ += dtos(asDate(v, f)); return;
        case 'T': line_ += ttos(asDateTime(v, f)); return;
        case 'L': line_ += asBool(v) ? 'T' : 'F'; return;
        }
    }

    void putFixed(int i, const FieldDef& f, const QVariant& v) {
        const int w = fixedWidth(f);
        QByteArray b;
        bool right = false;
        switch (f.type) {
        case 'C': {
            const QString s = asText(v);
            // The reader ends a fixed-length record at the first CR or LF, so a break inside a
            // value would split the row in two.
            if (s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r')))
                tooWide(i, QStringLiteral("a line break does not fit a fixed-length line"));
            // Trailing blanks are removed before the width check, since padding puts them back:
            // "abc" followed by 4 blanks fits a width of 5.
            unmappable_ += encodeAppend(b, QStringView(s), CodePage::Windows1252);
            while (b.endsWith(' ')) b.chop(1);
            break;
        }
        case 'N':
            b = formatNumber(asNumber(v, f), w, f.decimals);
            if (b.isEmpty())
                tooWide(i, QStringLiteral("the number %1 does not fit its width %2")
                               .arg(QString::number(asNumber(v, f), 'f', f.decimals))
                               .arg(w));
            right = true;
            break;
        case 'D': b = dtos(asDate(v, f)); break;
        case 'T': b = ttos(asDateTime(v, f)); break;
        case 'L': b = asBool(v) ? "T" : "F"; break;
        }
        // Must come before the padding, whose length w - b.size() would otherwise be negative.
        // Sizes are bytes, which equal characters in Windows-1252.
        if (b.size() > w)
            tooWide(i, QStringLiteral("the text of %1 characters does not fit its width %2").arg(b.size()).arg(w));
        const QByteArray pad(w - b.size(), ' ');
        // Numbers are aligned right and all else left: a number of 4 digits in a width of 6 gets 2
        // blanks in front.
        if (right) line_ += pad + b;
        else line_ += b + pad;
    }

    bool delimited_;
    SafeFile file_;
    QList<int> carried_;
    QByteArray line_;
};

// Bytes of a file read a chunk at a time.
class ByteSource {
public:
    explicit ByteSource(QFile& f) : f_(f) {}
    // Returns 0 to 255, or -1 at the end. The cast to unsigned char keeps byte 0xFF from being
    // mistaken for that -1.
    int get() {
        if (pos_ >= buf_.size() && !fill()) return -1;
        return static_cast<unsigned char>(buf_[pos_++]);
    }
    // Loads the next chunk when the current one is used up, so a CR LF pair or a doubled quote
    // split between two chunks is still recognised.
    int peek() {
        if (pos_ >= buf_.size() && !fill()) return -1;
        return static_cast<unsigned char>(buf_[pos_]);
    }

private:
    bool fill() {
        // Replaces the buffer, so it may run only when every byte in it has been consumed.
        buf_ = f_.read(1 << 16);
        pos_ = 0;
        return !buf_.isEmpty();
    }
    QFile& f_;
    QByteArray buf_;
    qsizetype pos_ = 0;
};

// Splits the file into records of raw bytes, then converts each piece by its field's type. Columns
// are matched to the caller's fields by order alone, and next() returns one full row with empty
// values where the line had nothing.
class TextReader : public TableReader {
public:
    TextReader(const QString& path, const ReadOptions& o, bool delimited)
        : delimited_(delimited), file_(path), src_(file_), dateFormat_(o.dateFormat) {
        path_ = path;
        fields_ = o.fields;
        if (fields_.isEmpty())
            throw StoreError(err::FieldNotFound,
                             QStringLiteral("%1: no fields were given to read").arg(QDir::toNativeSeparators(path)));
        if (!file_.open(QIODevice::ReadOnly)) invalid(QStringLiteral("it cannot be opened"));
        // The mark is removed from file_ before src_ first reads; left in, it would become part of
        // the first value. peek() leaves the bytes in place when there is no mark.
        const QByteArray bom = file_.peek(3);
        if (bom == "\xEF\xBB\xBF") {
            utf8_ = true;
            file_.read(3);
        }
        for (int i = 0; i < fields_.size(); ++i) {
            const char t = fields_.at(i).type;
            if (t == 'G' || (t == 'M' && !delimited)) continue;
            carried_ << i;
        }
    }

    bool next(Row& row) override {
        QList<QByteArray> values;
        for (;;) {
            values.clear();
            const qint64 start = line_ + 1;
            const int r = delimited_ ? readDelimited(values) : readFixedLine(values);
            if (r < 0) return false;
            if (r == 0) continue;   // an empty line holds no row
            position_ = start;
            break;
        }
        row.resize(fields_.size());
        // Fields the format leaves out and columns absent from a short line keep these empty
        // values.
        for (int i = 0; i < fields_.size(); ++i) row[i] = fields_.at(i).emptyValue();
        if (delimited_) {
            // Values beyond the carried fields are ignored.
            for (int k = 0; k < carried_.size() && k < values.size(); ++k) put(row, carried_.at(k), values.at(k));
        } else {
            // Widths count characters: bytes in Windows-1252, decoded characters in UTF-8.
            const QByteArray& bytes = values.at(0);
            const QString line = utf8_ ? text(bytes) : QString();
            const qsizetype size = utf8_ ? line.size() : bytes.size();
            qsizetype at = 0;
            for (int i : carried_) {
                const int w = fixedWidth(fields_.at(i));
                // A line that ends early leaves the remaining fields empty; a field cut by the end
                // gets the part that is there.
                if (at >= size) break;
                if (utf8_) putText(row, i, line.mid(at, w));
                else put(row, i, bytes.mid(at, w));
                at += w;
            }
        }
        return true;
    }

private:
    QString text(const QByteArray& b) const {
        return utf8_ ? QString::fromUtf8(b) : convert::decode(b, CodePage::Windows1252);
    }

    void put(Row& row, int i, const QByteArray& b) {
        const FieldDef& f = fields_.at(i);
        if (f.type == 'N') {   // digits are ASCII in either encoding
            double x = 0;
            // A shortcut that parses numbers without decoding them to a QString. When it fails,
            // control falls to putText, which repeats the checks and words the error.
            if (parseNumber(b.constData(), b.size(), x) && fitsWidth(x, f.width, f.decimals)) {
                // Fields without decimals give a qint64 and others a double, rounded to the
                // field's decimals: 3.14159 with 2 decimals becomes 3.14.
                row[i] = f.decimals == 0 ? QVariant(qint64(roundTo(x, 0))) : QVariant(roundTo(x, f.decimals));
                return;
            }
        }
        putText(row, i, text(b));
    }

    // Each case either sets row[i] or leaves a reason in why, and a reason is thrown once at the
    // end. next() must have set position_ by then, as the message uses it.
    void putText(Row& row, int i, const QString& s) {
        const FieldDef& f = fields_.at(i);
        QString why;
        switch (f.type) {
        case 'C': {
            // Trimmed before measuring, so trailing blanks never make a text too wide.
            QString t = trimRight(s);
            if (t.size() > f.width)
                why = QStringLiteral("the text of %1 characters does not fit its width %2").arg(t.size()).arg(f.width);
            else row[i] = t;
            break;
        }
        case 'M': row[i] = s; break;
        case 'N': {
            double x = 0;
            if (!parseNumber(s, x)) why = QStringLiteral("\"%1\" is not a number").arg(s.trimmed());
            else if (!fitsWidth(x, f.width, f.decimals))
                why = QStringLiteral("the number %1 does not fit (%2,%3)").arg(s.trimmed()).arg(f.width).arg(f.decimals);
            else row[i] = f.decimals == 0 ? QVariant(qint64(roundTo(x, 0))) : QVariant(roundTo(x, f.decimals));
            break;
        }
        case 'D': {
            QDate d;
            if (!parseDate(s, dateFormat_, d)) why = QStringLiteral("\"%1\" is not a date").arg(s.trimmed());
            else row[i] = d;
            break;
        }
        case 'T': {
            QDateTime d;
            if (!parseDateTime(s, dateFormat_, d)) why = QStringLiteral("\"%1\" is not a date-time").arg(s.trimmed());
            else row[i] = d;
            break;
        }
        case 'L': {
            bool b = false;
            if (!parseLogical(s, b)) why = QStringLiteral("\"%1\" is not a logical value").arg(s.trimmed());
            else row[i] = b;
            break;
        }
        default: break;
        }
        if (!why.isEmpty()) invalid(QStringLiteral("line %1, field %2: %3").arg(position_).arg(f.name.toUpper(), why));
    }

    // One record of comma-separated values; quoted values may hold commas, doubled
    // quotes and line breaks. Returns -1 at the end, 0 for an empty line, else 1.
    int readDelimited(QList<QByteArray>& values) {
        int c = src_.get();
        if (c < 0) return -1;
        ++line_;
        if (c == '\n') return 0;
        if (c == '\r') {
            // CR LF, a lone LF and a lone CR each end a line.
            if (src_.peek() == '\n') src_.get();
            return 0;
        }
        QByteArray cur;
        // inQuotes is true between the quotes, quoted stays true after the closing one until the
        // value ends, and atStart is true only before the value's first character.
        bool quoted = false, inQuotes = false, atStart = true;
        for (;; c = src_.get()) {
            // A last line without a line break still gives its record; the next call then finds
            // the end and returns -1.
            if (c < 0) {
                values << cur;
                return 1;
            }
            if (inQuotes) {
                if (c == '"') {
                    // Two quotes in a row stand for one and the value goes on; a single one closes
                    // it. So "a""b" is read as a"b.
                    if (src_.peek() == '"') {
                        src_.get();
                        cur += '"';
                    } else {
                        inQuotes = false;
                    }
                } else {
                    // The break stays in the value, and counting it keeps later line numbers
                    // right.
                    if (c == '\n') ++line_;
                    cur += char(c);
                }
                continue;
            }
            // A quote opens a quoted value only as its first character; in ab"c it is plain text.
            if (c == '"' && atStart) {
                quoted = inQuotes = true;
                atStart = false;
                continue;
            }
            if (c == ',') {
                values << cur;
                cur.clear();
                quoted = false;
                atStart = true;
                continue;
            }
            if (c == '\r' || c == '\n') {
                if (c == '\r' && src_.peek() == '\n') src_.get();
                // Adds the value after the last comma even when it is empty, so "a," gives two
                // values.
                values << cur;
                return 1;
            }
            // blanks after a closing quote are not part of the value
            if (quoted && (c == ' ' || c == '\t')) continue;
            cur += char(c);
            atStart = false;
        }
    }

    // Returns the whole line as a single value, which next() cuts by the field widths. The results
    // mean the same as in readDelimited; a line of blanks is not empty and counts as a row.
    int readFixedLine(QList<QByteArray>& values) {
        int c = src_.get();
        if (c < 0) return -1;
        ++line_;
        QByteArray cur;
        for (; c >= 0; c = src_.get()) {
            if (c == '\n') break;
            if (c == '\r') {
                if (src_.peek() == '\n') src_.get();
                break;
            }
            cur += char(c);
        }
        if (cur.isEmpty()) return 0;
        values << cur;
        return 1;
    }

    bool delimited_;
    bool utf8_ = false;
    QFile file_;
    ByteSource src_;
    QString dateFormat_;
    QList<int> carried_;
    qint64 line_ = 0;
};

} // namespace

std::unique_ptr<TableReader> detail::openText(const QString& path, const ReadOptions& o, bool delimited) {
    return std::make_unique<TextReader>(path, o, delimited);
}

std::unique_ptr<TableWriter> detail::createText(const QString& path, const QList<FieldDef>& fields, bool delimited) {
    return std::make_unique<TextWriter>(path, fields, delimited);
}

} // namespace qv::convert
