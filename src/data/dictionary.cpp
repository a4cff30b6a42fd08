/*
 * Loads the data dictionary from text, from a query or from the built-in resource, checks it and
 * answers questions about the tables it describes. Every loader ends in fromRows, which normalises
 * the rows and then has validate refuse the first bad one with a StoreError, so a Dictionary built
 * by a loader holds checked rows. The lookups scan those rows in stored order, and tableDef turns
 * them into the definition from which tables are created.
 */
#include "data/dictionary.h"

#include "platform/store/storeerror.h"

#include <QFile>
#include <QSet>
#include <QSqlRecord>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerDataResource() { Q_INIT_RESOURCE(data); }

namespace qv {

void initDataResources() { registerDataResource(); }

namespace {

// Equal to the width of table_name and field_name in dictTableDef, so an accepted name fits its
// own dictionary row.
constexpr int MaxNameLength = 10;
constexpr int MaxCharWidth = 254;
constexpr int MaxNumericWidth = 20;
// The order matters: fromText checks the header against it and then reads the columns by the same
// positions. ColumnCount has to change along with it.
const char* const Columns[] = {"table_name", "field_name", "field_type", "field_len",
                               "field_dec",  "field_desc", "sequence"};
constexpr int ColumnCount = 7;

[[noreturn]] void bad(const DictRow& r, const QString& why) {
    throw StoreError(err::DataTypeMismatch,
                     QStringLiteral("The data dictionary row %1.%2 is not valid: %3")
                         .arg(r.table_name, r.field_name, why));
}

// The widths the store gives these types back when it reads a table's definition.
bool fixedWidth(char type, int& width) {
    // For C and N, and for an unknown type, the result is false and width is left untouched;
    // validate then applies a range instead of one exact width.
    switch (type) {
    case 'D': width = 8; return true;
    case 'T': width = 19; return true;
    case 'L': width = 1; return true;
    case 'M':
    case 'G': width = 0; return true;
    default: return false;
    }
}

// The whole trimmed text must be a number, so an empty column is an error and not 0. The line
// passed in counts from 1, for the message.
int toInt(const QString& text, int line, const char* column) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok)
        throw StoreError(err::DataTypeMismatch, QStringLiteral("The data dictionary line %1: %2 \"%3\" is not a whole number")
                                                    .arg(line)
                                                    .arg(QLatin1String(column), text));
    return v;
}

} // namespace

// Expects names and types already in upper case, as fromRows leaves them: a lower-case type would
// be refused, and the duplicate test compares names exactly.
void Dictionary::validate(const QList<DictRow>& rows) {
    static const QString types = QStringLiteral("CNDTLMG");
    QSet<QString> seen;
    for (const DictRow& r : rows) {
        if (!validIdent(r.table_name) || r.table_name.size() > MaxNameLength) bad(r, QStringLiteral("table name"));
        if (!validIdent(r.field_name) || r.field_name.size() > MaxNameLength) bad(r, QStringLiteral("field name"));
        if (!types.contains(QLatin1Char(r.field_type))) bad(r, QStringLiteral("type"));
        int fixed = 0;
        // A fixed type must state exactly its width: D with 8 passes, D with 10 fails. Other types
        // need 1 to 999, the most that the three digits of field_len can hold, before the tighter
        // limits for C and N below.
        if (fixedWidth(r.field_type, fixed) ? r.field_len != fixed : (r.field_len < 1 || r.field_len > 999))
            bad(r, QStringLiteral("width"));
        if (r.field_type == 'C' && r.field_len > MaxCharWidth) bad(r, QStringLiteral("width"));
        if (r.field_type == 'N') {
            if (r.field_len > MaxNumericWidth) bad(r, QStringLiteral("width"));
            // room for the point and at least one digit before it
            if (r.field_dec < 0 || (r.field_dec > 0 && r.field_dec > r.field_len - 2))
                bad(r, QStringLiteral("decimals"));
        } else if (r.field_dec != 0) {
            bad(r, QStringLiteral("decimals"));
        }
        // The dot keeps pairs such as AB.C and A.BC apart in the set.
        const QString key = r.table_name + QLatin1Char('.') + r.field_name;
        if (seen.contains(key)) bad(r, QStringLiteral("the field is listed twice"));
        seen.insert(key);
    }
}

Dictionary Dictionary::fromRows(QList<DictRow> rows) {
    // Normalising comes before validate, so rows that differ only in case or outer spaces are
    // caught as duplicates.
    for (DictRow& r : rows) {
        r.table_name = r.table_name.trimmed().toUpper();
        r.field_name = r.field_name.trimmed().toUpper();
        r.field_desc = r.field_desc.trimmed();
        // The cast to uchar stops a negative char from being sign-extended into a huge code point.
        r.field_type = char(QChar::toUpper(uint(uchar(r.field_type))));
    }
    validate(rows);
    Dictionary d;
    d.rows_ = std::move(rows);
    return d;
}

Dictionary Dictionary::fromText(const QString& text) {
    QList<DictRow> rows;
    bool header = true;
    const QStringList lines = text.split(QLatin1Char('\n'));
    // The index runs over all lines, skipped ones too, so that i + 1 in the messages is the line's
    // number in the text.
    for (int i = 0; i < lines.size(); ++i) {
        // Trimming also removes the carriage return of a CRLF line end.
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        // Empty columns are kept and counted, so a row may have a blank description; a bar inside
        // a description would make an eighth column and be refused.
        const QStringList cols = line.split(QLatin1Char('|'));
        if (cols.size() != ColumnCount)
            throw StoreError(err::DataTypeMismatch,
                             QStringLiteral("The data dictionary line %1 has %2 columns, not %3")
                                 .arg(i + 1)
                                 .arg(cols.size())
                                 .arg(ColumnCount));
        // The first line that is neither blank nor a comment must be the header.
        if (header) {
            for (int c = 0; c < ColumnCount; ++c)
                if (cols.at(c).trimmed().compare(QLatin1String(Columns[c]), Qt::CaseInsensitive) != 0)
                    throw StoreError(err::FieldNotFound,
                                     QStringLiteral("The data dictionary's column %1 should be %2")
                                         .arg(c + 1)
                                         .arg(QLatin1String(Columns[c])));
            header = false;
            continue;
        }
        const QString type = cols.at(2).trimmed();
        DictRow r;
        r.table_name = cols.at(0);
        r.field_name = cols.at(1);
        // A type that is not exactly one character becomes '?', which validate refuses with the
        // table and field named.
        r.field_type = type.size() == 1 ? type.at(0).toLatin1() : '?';
        r.field_len = toInt(cols.at(3), i + 1, Columns[3]);
        r.field_dec = toInt(cols.at(4), i + 1, Columns[4]);
        r.field_desc = cols.at(5);
        r.sequence = toInt(cols.at(6), i + 1, Columns[6]);
        rows.append(r);
    }
    return fromRows(std::move(rows));
}

Dictionary Dictionary::fromResource() {
    // Must come before the open, which cannot find the file until the resources are registered.
    initDataResources();
    QFile f(QString::fromLatin1(ResourcePath));
    if (!f.open(QIODevice::ReadOnly))
        throw StoreError(err::FileDoesNotExist, QStringLiteral("The data dictionary could not be located"));
    return fromText(QString::fromUtf8(f.readAll()));
}

Dictionary Dictionary::fromQuery(QSqlQuery& query) {
    QList<DictRow> rows;
    while (query.next()) {
        const QSqlRecord rec = query.record();
        DictRow r;
        r.table_name = rec.value(0).toString();
        r.field_name = rec.value(1).toString();
        const QString type = rec.value(2).toString().trimmed();
        r.field_type = type.size() == 1 ? type.at(0).toLatin1() : '?';
        // A null number reads as 0. For field_dec that means no decimals; for field_len validate
        // refuses it, except for types M and G, whose width is 0.
        r.field_len = rec.value(3).toInt();
        r.field_dec = rec.value(4).toInt();
        r.field_desc = rec.value(5).toString();
        r.sequence = rec.value(6).toInt();
        rows.append(r);
    }
    return fromRows(std::move(rows));
}

TableDef Dictionary::dictTableDef() {
    TableDef t;
    t.name = QStringLiteral("hw6_dict");
    t.fields = {
        {QStringLiteral("table_name"), 'C', 10, 0}, {QStringLiteral("field_name"), 'C', 10, 0},
        {QStringLiteral("field_type"), 'C', 1, 0},  {QStringLiteral("field_len"), 'N', 3, 0},
        {QStringLiteral("field_dec"), 'N', 3, 0},   {QStringLiteral("field_desc"), 'C', 50, 0},
        {QStringLiteral("sequence"), 'N', 3, 0},
    };
    return t;
}

QList<DictRow> Dictionary::rows(const QString& table) const {
    // Stored names are trimmed and in upper case, so the argument is brought to the same form. An
    // unknown table gives an empty list; tableDef turns that into an error.
    const QString name = table.trimmed().toUpper();
    QList<DictRow> out;
    for (const DictRow& r : rows_)
        if (r.table_name == name) out.append(r);
    return out;
}

QStringList Dictionary::tables() const {
    QStringList out;
    for (const DictRow& r : rows_)
        if (!out.contains(r.table_name)) out.append(r.table_name);
    return out;
}

bool Dictionary::hasTable(const QString& table) const {
    const QString name = table.trimmed().toUpper();
    for (const DictRow& r : rows_)
        if (r.table_name == name) return true;
    return false;
}

TableDef Dictionary::tableDef(const QString& table) const {
    const QList<DictRow> list = rows(table);
    if (list.isEmpty())
        throw StoreError(err::FileDoesNotExist,
                         QStringLiteral("The data dictionary has no table %1").arg(table.trimmed().toUpper()));
    TableDef t;
    t.name = table.trimmed().toLower();
    // Fields follow the order of the rows; the sequence value is not used to sort them.
    for (const DictRow& r : list) t.fields.append({r.field_name.toLower(), r.field_type, r.field_len, r.field_dec});
    return t;
}

} // namespace qv
