/*
 * Shows the materials of one set of four codes and writes an edited actual quantity back into the
 * DBF file they came from. The codes sit in the one row of mat_head; loadMaterials copies the
 * matching file records into the TEMP table mat_list, and the grid works on that copy. An edited
 * quantity goes through writeActual, which changes the file first and the copy after it.
 * material() keeps the order the form needs: mat_head made, then the file paths found and stored
 * in the session, then the form built.
 */
#include "exchange/material.h"

#include "admin/admscreens.h"
#include "exchange/vdy_imp.h"
#include "platform/convert/tablefile.h"
#include "platform/session.h"
#include "platform/ui/bound.h"
#include "platform/ui/grid.h"
#include "screens/finder.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>
#include <QVBoxLayout>

namespace qv {

namespace {

// The order carries meaning: the index is also the number of the box, of its look-up key and, plus
// 3, of its vocabulary term.
const char* const Codes[] = {"clt_code", "prj_code", "act_code", "sub_act"};
// qty_actual has to stay last: loadMaterials copies the last field as qty_read, while writeActual
// and the grid take the first four as the fields that are not edited.
const char* const Shown[] = {"mat_type", "mat_code", "mat_desc", "qty_plan", "qty_actual"};
const QString List = QStringLiteral("mat_list");

// Only trailing blanks go, so a leading blank still tells two codes apart: "A1  " equals "A1", but
// " A1" does not.
QString trimRight(QString t) {
    while (!t.isEmpty() && t.back().isSpace()) t.chop(1);
    return t;
}

// The code fields as the shared allocation table has them.
QList<FieldDef> codeFields(Session& s) {
    // Each field pointer is dereferenced untested, so actstaff must have all four code fields.
    const TableDef alloc = s.db().tableDef(QStringLiteral("actstaff"));
    QList<FieldDef> out;
    for (const char* c : Codes) out << *alloc.field(QLatin1String(c));
    return out;
}

// Gives -1 when no field has the name; case is ignored, so CLT_CODE in the file answers to
// clt_code.
int fieldIndex(const QList<FieldDef>& fields, const QString& name) {
    for (int i = 0; i < fields.size(); ++i)
        if (fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

} // namespace

void makeMatHead(Session& s) {
    Database& db = s.db();
    // An alias left from an earlier opening is closed before the table under it is replaced.
    if (s.hasAlias(QStringLiteral("mat_head"))) s.closeAlias(QStringLiteral("mat_head"));
    WriteTransaction tx(db);
    db.createTable(Role::Temp, TableDef{QStringLiteral("mat_head"), codeFields(s)}, true);
    // The row has to exist before the form opens, because the boxes and head.replace work on the
    // alias's current row rather than adding one.
    db.exec(QStringLiteral("INSERT INTO %1 (clt_code) VALUES ('')").arg(db.qualified(QStringLiteral("mat_head"))));
    tx.commit();
    s.openAlias(QStringLiteral("mat_head")).goTop();
}

MaterialsOpen openMaterials(Session& s) {
    if (s.vandryCompany.isEmpty()) {
        // An unopened configuration and a blank vandry setting come to the same thing: NoVandry,
        // on which material() returns without a message.
        const QString folder =
            s.hasAlias(QStringLiteral("config")) ? s.alias(QStringLiteral("config")).text(QStringLiteral("vandry")).trimmed() : QString();
        if (folder.isEmpty()) return MaterialsOpen::NoVandry;
        // the folder as set, with its separator added when missing
        const QString dir = folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')) ? folder : folder + QLatin1Char('/');
        const QString table = fileNoCase(dir, QStringLiteral("company.dbf"));
        if (table.isEmpty() || fileNoCase(dir, QStringLiteral("company.dbt")).isEmpty() ||
            fileNoCase(dir, QStringLiteral("company.mdx")).isEmpty())
            return MaterialsOpen::VandryMissing;
        // The reader is dropped at once. The path is remembered only after this call returns, so
        // if it throws, the next opening searches again.
        convert::openReader(convert::Format::DbfCurrent, table);   // its header read: a table file of either layout
        s.vandryCompany = table;
    }
    // Tested apart from the company table, so a session that found that one but not vdy_mats.dbf
    // repeats only this half of the search.
    if (s.vandryMaterials.isEmpty()) {
        const QString mats = fileNoCase(s.db().dataFolder(), QStringLiteral("vdy_mats.dbf"));
        if (mats.isEmpty()) return MaterialsOpen::MaterialsMissing;
        convert::openReader(convert::Format::DbfCurrent, mats);
        s.vandryMaterials = mats;
    }
    return MaterialsOpen::Ready;
}

// Needs mat_head open and s.vandryMaterials set. The file is read to its end before mat_list is
// touched, so an error while reading leaves the previous list in place.
void loadMaterials(Session& s) {
    Database& db = s.db();
    const std::unique_ptr<convert::TableReader> reader = convert::openReader(convert::Format::DbfCurrent, s.vandryMaterials);
    const QList<FieldDef>& fields = reader->fields();
    const QString shown = QDir::toNativeSeparators(s.vandryMaterials);
    // Positions in the file's record of the four codes and then the five shown fields, nine in
    // all; the file's own field order does not matter.
    QList<int> at;
    TableDef def{List, {{QStringLiteral("recno"), 'N', 10, 0}}};
    for (const char* c : Codes) {
        at << fieldIndex(fields, QLatin1String(c));
        if (at.back() < 0)
            throw StoreError(err::FieldNotFound, QStringLiteral("%1 has no field %2").arg(shown, QString::fromLatin1(c).toUpper()));
        // The definition comes from the file itself, so mat_list has the file's type and width for
        // the field.
        def.fields << fields.at(at.back());
    }
    for (const char* c : Shown) {
        at << fieldIndex(fields, QLatin1String(c));
        if (at.back() < 0)
            throw StoreError(err::FieldNotFound, QStringLiteral("%1 has no field %2").arg(shown, QString::fromLatin1(c).toUpper()));
        def.fields << fields.at(at.back());
    }
    FieldDef read = fields.at(at.back());   // qty_actual as read, to see whether Vandry changed it since
    read.name = QStringLiteral("qty_read");
    def.fields << read;

    const Alias& head = s.alias(QStringLiteral("mat_head"));
    QStringList want;
    for (const char* c : Codes) want << trimRight(head.text(QLatin1String(c)));
    QList<QVariantList> rows;
    convert::Row r;
    while (reader->next(r)) {
        bool match = true;
        // The first four entries of at are the codes, in the same order as want; the loop stops at
        // the first code that differs.
        for (int i = 0; i < 4 && match; ++i) match = trimRight(r.at(at.at(i)).toString()) == want.at(i);
        if (!match) continue;
        // The record's position becomes recno, by which writeActual finds the record again and the
        // list keeps the file's order.
        QVariantList v{reader->position()};
        // The definition is one ahead of at, because recno is its field 0: at entry 0 (clt_code)
        // goes with field 1, and entry 8 (qty_actual) with field 9. Field 10, qty_read, then takes
        // the same file value as entry 8.
        for (int i = 0; i < at.size(); ++i) v << def.fields.at(i + 1).toStored(r.at(at.at(i)));
        v << def.fields.last().toStored(r.at(at.back()));
        rows << v;
    }
    QStringList cols, marks;
    for (const FieldDef& f : def.fields) {
        cols << quoteIdent(f.name.toLower());
        marks << QStringLiteral("?");
    }
    // Replacing the table and filling it are one transaction, committed only after the last row is
    // in.
    WriteTransaction tx(db);
    db.createTable(Role::Temp, def, true);
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(db.qualified(List), cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    for (const QVariantList& v : rows) db.exec(insert, v);
    tx.commit();
}

// The file is written before the list row, so on Refused or Changed the row's qty_actual and
// qty_read are not touched here.
ActualWrite writeActual(Session& s, Alias& list, const QVariant& value) {
    const FieldDef* actual = list.def().field(QStringLiteral("qty_actual"));
    try {
        // Called only for the error it throws when the value does not fit; the converted result is
        // not used, and nothing has been written yet.
        convert::convertValue(value, *actual);
    } catch (const StoreError&) {
        return ActualWrite::Refused;
    }
    QList<QPair<QString, QVariant>> expected;
    for (const char* c : Codes) expected.append({QLatin1String(c), list.value(QLatin1String(c))});
    for (int i = 0; i < 4; ++i) expected.append({QLatin1String(Shown[i]), list.value(QLatin1String(Shown[i]))});
    // The file is compared with qty_read, not with the row's qty_actual. With 5 read and 7 typed,
    // the record must still hold 5.
    expected.append({QStringLiteral("qty_actual"), list.value(QStringLiteral("qty_read"))});
    if (!convert::updateDbfField(s.vandryMaterials, list.value(QStringLiteral("recno")).toLongLong(),
                                 QStringLiteral("qty_actual"), value, expected))
        return ActualWrite::Changed;
    // Both columns move together. After 5 became 7, a further edit to 9 expects 7 in the file;
    // with qty_read left at 5 it would come back as Changed.
    list.replace({{QStringLiteral("qty_actual"), value}, {QStringLiteral("qty_read"), value}});
    return ActualWrite::Written;
}

MaterialsForm::MaterialsForm(Session& s, bool fromLine, QWidget* parent) : Dialog(parent), s_(s) {
    setObjectName(QStringLiteral("frmMaterials"));
    setWindowTitle(QStringLiteral("Materials"));
    setWindowIcon(QIcon(QDir(s.programFolder).filePath(QStringLiteral("harnwick.ico"))));
    // no close box, no minimise or maximise
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    Alias& head = s.alias(QStringLiteral("mat_head"));
    // The codes go into mat_head before the boxes are bound and the list is loaded, so both start
    // from them. The sub-activity is not taken from the line, which is why its box alone stays
    // enabled below.
    if (fromLine && s.hasAlias(QStringLiteral("time_sec"))) {
        const Alias& line = s.alias(QStringLiteral("time_sec"));
        if (!line.eof())
            head.replace({{QStringLiteral("clt_code"), line.text(QStringLiteral("clt_code"))},
                          {QStringLiteral("prj_code"), line.text(QStringLiteral("prj_code"))},
                          {QStringLiteral("act_code"), line.text(QStringLiteral("act_code"))}});
    }
    bindings_ = new Bindings(s, this);
    auto* codes = new QGridLayout;
    static const char* const names[] = {"txtClient", "txtProject", "txtActivity", "txtSubAct"};
    for (int i = 0; i < 4; ++i) {
        TextBoxOptions opts;
        opts.format.upper = true;
        // i is captured by value, as the look-up runs long after the loop has ended.
        opts.lookup = [this, i] { lookup(i); };
        boxes_[i] = bindings_->textBox(QLatin1String(names[i]), head, QLatin1String(Codes[i]), opts);
        QLabel* l = label(QStringLiteral("lbl") + QLatin1String(names[i]).mid(3), s.vocabTerm(i + 3).trimmed(), this);
        l->setBuddy(boxes_[i]);
        // Two label and box pairs to a row: box 3 has its label at row 1, column 2 and itself at
        // row 1, column 3.
        codes->addWidget(l, i / 2, (i % 2) * 2);
        codes->addWidget(boxes_[i], i / 2, (i % 2) * 2 + 1);
        if (fromLine && i < 3) boxes_[i]->setEnabled(false);
    }
    boxes_[0]->setToolTip(QStringLiteral("F2 lists the clients"));
    boxes_[1]->setToolTip(QStringLiteral("F2 lists the projects of the client"));
    boxes_[2]->setToolTip(QStringLiteral("F2 lists the activities of the project"));
    boxes_[3]->setToolTip(QStringLiteral("F2 lists the sub-activity codes"));
    // leaving a box refreshes the list, once the box has written its code
    connect(bindings_, &Bindings::written, this, [this](const QString&, const QString&) {
        runGuarded(s_.errors(), [this] { refreshList(); }, objectName());
    });

    // This creates mat_list, so it has to come before the alias and the grid that stand on it.
    loadMaterials(s);
    list_ = std::make_unique<Alias>(s.db(), List, QStringLiteral("materials"));
    list_->setOrderFields({QStringLiteral("recno")});
    list_->goTop();
    grdMaterials_ = new Grid(s, *list_, this);
    grdMaterials_->setObjectName(QStringLiteral("grdMaterials"));
    const char* const headers[] = {"Type", "Code", "Description", "Planned"};
    for (int i = 0; i < 4; ++i) grdMaterials_->addColumn({QLatin1String(Shown[i]), {}, QLatin1String(headers[i]), 0, true});
    GridColumn act{QStringLiteral("qty_actual"), {}, QStringLiteral("Actual")};
    act.status = QStringLiteral("The quantity actually used");
    // a value too wide for the file's field is refused; one that fits is written into
    // Vandry's file as the cell is left, unless Vandry changed the record meanwhile
    act.check = [this](const QVariant& v) {
        try {
            convert::convertValue(v, *list_->def().field(QStringLiteral("qty_actual")));
        } catch (const StoreError&) {
            return false;
        }
        return true;
    };
    act.left = [this](const QVariant& v) {
        // Written and Refused need nothing further here; only Changed is reported, and the list is
        // then read again from the file.
        if (writeActual(s_, *list_, v) != ActualWrite::Changed) return;
        s_.ui().messageBox(QStringLiteral("This material has been changed by Vandry."), Buttons::Ok, Icon::Information,
                           Button::Ok, QStringLiteral("Harnwick"));
        // Put off until control is back in the event loop, because the reload replaces the grid's
        // rows and the grid is still in the middle of leaving the cell. With this as context, the
        // call is dropped if the form is gone by then.
        QTimer::singleShot(0, this, [this] { runGuarded(s_.errors(), [this] { refreshList(); }, objectName()); });
    };
    grdMaterials_->addColumn(std::move(act));

    QPushButton* close = button(QStringLiteral("cmdClose"), QStringLiteral("&Close"), this);
    close->setToolTip(QStringLiteral("Close the materials"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    setDefaultButton(close);
    setCancelButton(close);
    QPushButton* help = helpButton(s, [] { return QStringLiteral("Materials"); }, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(codes);
    layout->addWidget(grdMaterials_, 1);
    layout->addLayout(buttonRow({close, help}));
    resize(680, 380);
}

// Defined here because the header only forward-declares Alias, and destroying the unique_ptr needs
// the complete type.
MaterialsForm::~MaterialsForm() = default;

// The order matters: the table is rebuilt first, then the alias reads it again and goes to the
// first row, and the grid is redrawn last from the alias.
void MaterialsForm::refreshList() {
    loadMaterials(s_);
    list_->refresh();
    list_->goTop();
    grdMaterials_->refresh();
}

// The code chosen is written to mat_head rather than to the box; bindings_->refresh() then brings
// it into the box. Only code n is replaced here, and with nothing found the boxes and the list are
// merely refreshed.
void MaterialsForm::lookup(int n) {
    static const char* const keys[] = {"client", "project", "activity", "stages"};
    Alias& head = s_.alias(QStringLiteral("mat_head"));
    FinderRequest req;
    req.value = boxes_[n]->text().trimmed();
    req.key = QLatin1String(keys[n]);
    req.caption = s_.vocabTerm(n + 3).trimmed();
    req.source = QStringLiteral("mat_head");
    const FinderResult r = finder(s_, req, this);
    if (r.found) head.replace(QLatin1String(Codes[n]), r.code.trimmed());
    bindings_->refresh();
    refreshList();
}

// A missing file or setting ends the call before a form is built. The argument is compared trimmed
// and without case, so " form " also takes the timesheet line's codes.
void material(Session& s, const QString& arg, QWidget* parent) {
    makeMatHead(s);
    switch (openMaterials(s)) {
    case MaterialsOpen::NoVandry: return;
    case MaterialsOpen::VandryMissing:
        s.ui().messageBox(QStringLiteral("The Vandry materials database is not available"), Buttons::Ok, Icon::Information,
                          Button::Ok, QStringLiteral("Harnwick"));
        return;
    case MaterialsOpen::MaterialsMissing:
        s.ui().messageBox(QStringLiteral("The material allocation database was not located"), Buttons::Ok,
                          Icon::Information, Button::Ok, QStringLiteral("Harnwick"));
        return;
    case MaterialsOpen::Ready: break;
    }
    MaterialsForm form(s, arg.trimmed().compare(QLatin1String("Form"), Qt::CaseInsensitive) == 0, parent);
    s.ui().execDialog(form);
}

} // namespace qv
