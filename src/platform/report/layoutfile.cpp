/*
 * Turns a report layout into two JSON documents and back, and finds, writes, copies and deletes
 * the file pair. On the way out, layoutObject() walks the layout and hands each long text to a
 * TextTable, leaving only an index in the layout document; the table then becomes the companion
 * document. On the way in, the companion is parsed first and a TextLookup turns the indexes back
 * into texts. The two documents therefore belong together: indexes from one save mean nothing
 * against the texts of another. Failures to read or write are raised as StoreError.
 */
#include "platform/report/layoutfile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>

namespace qv {

namespace {

constexpr auto kLayoutFormat = "quorvella-layout";
constexpr auto kTextsFormat = "quorvella-layout-texts";
constexpr int kVersion = 1;

QString fileName(const QString& name, const char* suffix) { return name + QLatin1String(suffix); }

// An exact match wins over one that differs in case, so the folder is listed only when the exact
// name is absent. An empty result means no such file.
QString findCaseless(const QString& folder, const QString& file) {
    QDir dir(folder);
    if (dir.exists(file)) return dir.filePath(file);
    const auto entries = dir.entryList(QDir::Files | QDir::Hidden);
    for (const auto& e : entries)
        if (e.compare(file, Qt::CaseInsensitive) == 0) return dir.filePath(e);
    return {};
}

void checkName(const QString& name) {
    if (!LayoutFile::validName(name))
        throw StoreError(err::FileNotValid, QStringLiteral("Invalid report layout name: %1").arg(name));
}

// Being noreturn, it can stand as a bare statement in the checks below, with nothing after it to
// leave the function; TextLookup::at() relies on that before it indexes the list.
[[noreturn]] void invalid(const QString& name, const QString& why) {
    throw StoreError(err::FileNotValid,
                     QStringLiteral("The report layout %1 cannot be read: %2").arg(name, why));
}

[[noreturn]] void missing(const QString& name, const char* suffix) {
    throw StoreError(err::FileDoesNotExist, QStringLiteral("File %1 does not exist").arg(fileName(name, suffix)));
}

// The name serves only the error message; the path is what gets opened.
QByteArray readFile(const QString& path, const QString& name) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw StoreError(err::FileDoesNotExist, QStringLiteral("File %1 does not exist").arg(name));
    return f.readAll();
}

void writeFile(const QString& path, const QByteArray& data) {
    QSaveFile f(path);
    // QSaveFile writes to a temporary file and replaces the target only in commit(). A short write
    // or a failed commit throws, and the earlier file stays as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit())
        throw StoreError(err::FileInUse,
                         QStringLiteral("Unable to write %1: %2").arg(path, f.errorString()));
}

// An unset colour is stored as an empty string, which colorFrom() turns back into an invalid
// QColor. HexArgb keeps the alpha value, which the plain name would drop.
QString colorName(const QColor& c) { return c.isValid() ? c.name(QColor::HexArgb) : QString(); }
QColor colorFrom(const QJsonValue& v) {
    const QString s = v.toString();
    return s.isEmpty() ? QColor() : QColor(s);
}

// ---- writing ------------------------------------------------------------------------------

// Collects the long texts in the order they are met; each is stored as its index.
class TextTable {
public:
    // Blank texts take no place in the table and are stored as -1, so a text of spaces only reads
    // back as empty. Equal texts are not merged: "A", "", "A" gives 0, -1, 1.
    QJsonValue ref(const QString& s) {
        if (s.trimmed().isEmpty()) return QJsonValue(-1);
        texts_ << s;
        return QJsonValue(int(texts_.size()) - 1);
    }
    const QStringList& texts() const { return texts_; }

private:
    QStringList texts_;
};

QJsonObject fontJson(const ReportFont& f) {
    return {{"family", f.family}, {"size", f.size}, {"bold", f.bold},
            {"italic", f.italic}, {"underline", f.underline}};
}

// Fills the table as a side effect, so it must run to its end before texts() is used. The walk
// sets the stored order: variables (expression, then initial value), groups, then each band's
// condition followed by its items. Braced lists are evaluated left to right, which keeps that
// order fixed within an object too. A variable without an initial value followed by one group
// gives 0, -1 and 1.
QJsonObject layoutObject(const ReportLayout& l, TextTable& t) {
    QJsonObject page{{"size", QPageSize::key(l.page.size)},
                     {"orientation", l.page.orientation == QPageLayout::Landscape
                                         ? QStringLiteral("landscape") : QStringLiteral("portrait")},
                     {"margins", QJsonObject{{"left", l.page.margins.left()},
                                             {"top", l.page.margins.top()},
                                             {"right", l.page.margins.right()},
                                             {"bottom", l.page.margins.bottom()}}}};
    QJsonArray vars;
    for (const auto& v : l.variables)
        vars.append(QJsonObject{{"name", v.name}, {"expression", t.ref(v.expression)},
                                {"initial", t.ref(v.initial)}, {"calc", calcKindName(v.calc)},
                                {"reset", resetAtName(v.reset)}, {"group", v.group}});
    QJsonArray groups;
    for (const auto& g : l.groups)
        groups.append(QJsonObject{{"expression", t.ref(g.expression)}, {"newPage", g.newPage},
                                  {"reprintHeader", g.reprintHeader}});
    QJsonArray bands;
    for (const auto& b : l.bands) {
        QJsonObject bo{{"kind", bandKindName(b.kind)}, {"group", b.group}, {"height", b.height},
                       {"printWhen", t.ref(b.printWhen)}};
        QJsonArray items;
        for (const auto& i : b.items) {
            items.append(QJsonObject{
                {"kind", itemKindName(i.kind)},
                {"x", i.rect.x()}, {"y", i.rect.y()}, {"width", i.rect.width()}, {"height", i.rect.height()},
                {"text", t.ref(i.text)},
                {"printWhen", t.ref(i.printWhen)},
                {"format", i.format}, {"align", alignName(i.align)}, {"font", fontJson(i.font)},
                {"stretch", i.stretch}, {"penWidth", i.penWidth},
                {"color", colorName(i.color)}, {"fill", colorName(i.fill)},
                {"file", i.file}, {"columnWidth", i.columnWidth}, {"heading", i.heading}});
        }
        bo.insert("items", items);
        bands.append(bo);
    }
    return {{"format", kLayoutFormat}, {"version", kVersion}, {"name", l.name}, {"data", l.data},
            {"page", page}, {"variables", vars}, {"groups", groups}, {"bands", bands}};
}

QByteArray textsDocument(const QStringList& texts) {
    return QJsonDocument(QJsonObject{{"format", kTextsFormat}, {"version", kVersion},
                                     {"texts", QJsonArray::fromStringList(texts)}})
        .toJson(QJsonDocument::Indented);
}

// ---- reading ------------------------------------------------------------------------------

class TextLookup {
public:
    TextLookup(QStringList texts, QString name) : texts_(std::move(texts)), name_(std::move(name)) {}
    // A missing or non-numeric index counts as -1 and gives an empty text, the counterpart of
    // TextTable::ref(). An index past the end means the two files do not match, and the whole
    // layout is refused.
    QString at(const QJsonValue& v) const {
        const int i = v.toInt(-1);
        if (i < 0) return {};
        if (i >= texts_.size()) invalid(name_, QStringLiteral("a text is missing from the companion file"));
        return texts_[i];
    }

private:
    QStringList texts_;
    QString name_;
};

// The format mark differs between the two documents, so a companion file given as a layout is
// refused, and the other way round. A document without a version reads as 0 and is accepted; only
// a number above kVersion is turned away, so raise kVersion when older readers could no longer
// understand the output.
QJsonObject parseObject(const QByteArray& data, const char* format, const QString& name) {
    QJsonParseError e{};
    const auto doc = QJsonDocument::fromJson(data, &e);
    if (doc.isNull() || !doc.isObject()) invalid(name, e.errorString());
    const auto o = doc.object();
    if (o.value("format").toString() != QLatin1String(format)) invalid(name, QStringLiteral("unknown format"));
    if (o.value("version").toInt() > kVersion) invalid(name, QStringLiteral("made by a newer version"));
    return o;
}

QStringList textsOf(const QByteArray& data, const QString& name) {
    const auto o = parseObject(data, kTextsFormat, name);
    QStringList out;
    for (const auto& v : o.value("texts").toArray()) out << v.toString();
    return out;
}

// Goes through the page size ids until one has this key. A key that is unknown or missing gives A4
// and no error.
QPageSize::PageSizeId pageSizeFromKey(const QString& key) {
    for (int id = 0; id <= int(QPageSize::LastPageSize); ++id)
        if (QPageSize::key(QPageSize::PageSizeId(id)) == key) return QPageSize::PageSizeId(id);
    return QPageSize::A4;
}

} // namespace

bool LayoutFile::validName(const QString& name) {
    // The first character must be a letter, digit or '_', followed by at most 63 more. Dots and
    // slashes are not in the set, so a name cannot lead out of the folder or bring its own suffix.
    static const QRegularExpression ok(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_ \\-]{0,63}$"));
    return ok.match(name).hasMatch();
}

LayoutPaths LayoutFile::find(const QString& folder, const QString& name) {
    // A bad name looks the same as absent files, so exists() answers false without throwing;
    // load() and save() call checkName() first to report it.
    if (!validName(name)) return {};
    return {findCaseless(folder, fileName(name, LayoutSuffix)), findCaseless(folder, fileName(name, TextsSuffix))};
}

bool LayoutFile::exists(const QString& folder, const QString& name) { return find(folder, name).complete(); }

QByteArray LayoutFile::layoutJson(const ReportLayout& layout) {
    TextTable t;
    return QJsonDocument(layoutObject(layout, t)).toJson(QJsonDocument::Indented);
}

QByteArray LayoutFile::textsJson(const ReportLayout& layout) {
    TextTable t;
    // Run only to fill the table; the returned object is dropped.
    layoutObject(layout, t);
    return textsDocument(t.texts());
}

// Unknown names for kinds, calculations, resets and alignments are refused, since no default could
// stand for them. Other missing values fall back: numbers to 0, flags to false, strings to empty,
// with the exceptions given where they are read.
ReportLayout LayoutFile::fromJson(const QByteArray& layoutData, const QByteArray& textsData,
                                  const QString& nameForErrors) {
    const QString name = nameForErrors;
    // Built before the layout is read, because every index below is resolved through it.
    const TextLookup text(textsOf(textsData, name), name);
    const auto o = parseObject(layoutData, kLayoutFormat, name);

    ReportLayout l;
    l.name = o.value("name").toString();
    l.data = o.value("data").toString();
    const auto page = o.value("page").toObject();
    l.page.size = pageSizeFromKey(page.value("size").toString());
    l.page.orientation = page.value("orientation").toString() == QLatin1String("landscape")
                             ? QPageLayout::Landscape : QPageLayout::Portrait;
    const auto m = page.value("margins").toObject();
    l.page.margins = {m.value("left").toDouble(), m.value("top").toDouble(), m.value("right").toDouble(),
                      m.value("bottom").toDouble()};

    for (const auto& vv : o.value("variables").toArray()) {
        const auto v = vv.toObject();
        ReportVariable rv;
        rv.name = v.value("name").toString();
        rv.expression = text.at(v.value("expression"));
        rv.initial = text.at(v.value("initial"));
        // The name is read first so that the message can say which variable failed.
        if (!calcKindFromName(v.value("calc").toString(), rv.calc) ||
            !resetAtFromName(v.value("reset").toString(), rv.reset))
            invalid(name, QStringLiteral("variable %1").arg(rv.name));
        rv.group = v.value("group").toInt();
        l.variables << rv;
    }
    for (const auto& gv : o.value("groups").toArray()) {
        const auto g = gv.toObject();
        l.groups << ReportGroup{text.at(g.value("expression")), g.value("newPage").toBool(),
                                g.value("reprintHeader").toBool()};
    }
    for (const auto& bv : o.value("bands").toArray()) {
        const auto b = bv.toObject();
        ReportBand rb;
        if (!bandKindFromName(b.value("kind").toString(), rb.kind)) invalid(name, QStringLiteral("band kind"));
        // Falls back to -1, the group of bands that belong to none; 0 would tie the band to the
        // first group.
        rb.group = b.value("group").toInt(-1);
        rb.height = b.value("height").toDouble();
        rb.printWhen = text.at(b.value("printWhen"));
        for (const auto& iv : b.value("items").toArray()) {
            const auto i = iv.toObject();
            ReportItem it;
            if (!itemKindFromName(i.value("kind").toString(), it.kind) ||
                !alignFromName(i.value("align").toString(), it.align))
                invalid(name, QStringLiteral("item kind"));
            it.rect = {i.value("x").toDouble(), i.value("y").toDouble(), i.value("width").toDouble(),
                       i.value("height").toDouble()};
            it.text = text.at(i.value("text"));
            it.printWhen = text.at(i.value("printWhen"));
            it.format = i.value("format").toString();
            const auto f = i.value("font").toObject();
            // A font without a size gets 10, as 0 would be no usable text size.
            it.font = {f.value("family").toString(), f.value("size").toDouble(10), f.value("bold").toBool(),
                       f.value("italic").toBool(), f.value("underline").toBool()};
            it.stretch = i.value("stretch").toBool();
            it.penWidth = i.value("penWidth").toDouble();
            it.color = colorFrom(i.value("color"));
            it.fill = colorFrom(i.value("fill"));
            it.file = i.value("file").toString();
            it.columnWidth = i.value("columnWidth").toDouble();
            it.heading = i.value("heading").toBool();
            rb.items << it;
        }
        l.bands << rb;
    }
    return l;
}

ReportLayout LayoutFile::load(const QString& folder, const QString& name) {
    checkName(name);
    const auto paths = find(folder, name);
    if (paths.layout.isEmpty()) missing(name, LayoutSuffix);
    if (paths.texts.isEmpty()) missing(name, TextsSuffix);
    ReportLayout l = fromJson(readFile(paths.layout, name), readFile(paths.texts, name), name);
    // The name stored in the document wins, even when the file was found under another spelling;
    // the file's name is used only when none is stored.
    if (l.name.isEmpty()) l.name = name;
    return l;
}

void LayoutFile::save(const QString& folder, const ReportLayout& layout) {
    checkName(layout.name);
    const auto found = find(folder, layout.name);
    const QDir dir(folder);
    // An existing file is written under the spelling it was found by; building the path from the
    // layout's name could leave two files differing only in case on a case-sensitive file system.
    // Each file of the pair is decided separately.
    const QString layoutPath = found.layout.isEmpty() ? dir.filePath(fileName(layout.name, LayoutSuffix)) : found.layout;
    const QString textsPath = found.texts.isEmpty() ? dir.filePath(fileName(layout.name, TextsSuffix)) : found.texts;
    TextTable t;
    // Must come before texts() is read below: the table is empty until the layout has been walked.
    // Using one table for both documents keeps the indexes and texts in step.
    const QByteArray main = QJsonDocument(layoutObject(layout, t)).toJson(QJsonDocument::Indented);
    // The texts go first: a layout file never points past the texts beside it.
    writeFile(textsPath, textsDocument(t.texts()));
    writeFile(layoutPath, main);
}

// Goes through load() and save() because the name is also stored inside the document, where a
// plain file copy would keep the old one. A source that cannot be read throws before anything is
// written.
void LayoutFile::copy(const QString& folder, const QString& from, const QString& to) {
    ReportLayout l = load(folder, from);
    l.name = to;
    save(folder, l);
}

// An invalid name finds no paths and so deletes nothing; a lone file of a pair is still removed.
void LayoutFile::remove(const QString& folder, const QString& name) {
    const auto paths = find(folder, name);
    if (!paths.layout.isEmpty()) QFile::remove(paths.layout);
    if (!paths.texts.isEmpty()) QFile::remove(paths.texts);
}

// Needs only the companion file, so it works without parsing the layout or even having it.
QStringList LayoutFile::storedExpressions(const QString& folder, const QString& name) {
    checkName(name);
    const auto paths = find(folder, name);
    if (paths.texts.isEmpty()) missing(name, TextsSuffix);
    return textsOf(readFile(paths.texts, name), name);
}

QString externalProgram(const QStringList& expressions) {
    for (const auto& e : expressions) {
        // The first expression with the word settles the result: if its brackets are missing or
        // reversed, the search ends empty and later ones are not tried.
        if (!e.contains(QLatin1String("EXTERNAL_PROGRAM"), Qt::CaseInsensitive)) continue;
        const auto open = e.indexOf('(');
        const auto close = e.indexOf(')');
        if (open < 0 || close <= open) return {};
        // For "EXTERNAL_PROGRAM( abc )" the brackets are at 16 and 22, so 5 characters are taken
        // from 17 and trimmed to "abc". Quotes, if present, stay.
        return e.mid(open + 1, close - open - 1).trimmed();
    }
    return {};
}

} // namespace qv
