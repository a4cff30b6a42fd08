/*
 * Lets the user browse, edit and print invoices that have no number yet, meaning headers whose
 * invref is 0. The edt_inv function opens both invoice files and runs the form, which walks the
 * headers through the session's alias and shows their lines through an alias of its own, related
 * by client and project. Moving, finding and closing first commit pending edits, and redraw then
 * brings lines, bound boxes and amounts to the current header. Writes are tied to the form's
 * shared use of the files, so that use is released only after the last commit. Printing reads the
 * database again instead of the screen.
 */
#include "invoicing/edt_inv.h"

#include "data/indexcatalog.h"
#include "data/opendata.h"
#include "invoicing/hw_inv.h"
#include "invoicing/inv_prnt.h"
#include "invoicing/invlock.h"
#include "platform/expr/reportevaluator.h"
#include "platform/report/format.h"
#include "platform/report/output.h"
#include "platform/report/renderer.h"
#include "platform/report/rowsource.h"
#include "platform/session.h"
#include "platform/ui/bound.h"
#include "platform/ui/grid.h"
#include "screens/cutnpaste.h"
#include "screens/nav_btn.h"

#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace qv {

namespace {

const QString Module = QStringLiteral("edt_inv");
const QString AmountMask = QStringLiteral("9,999,999.99");
// Grid positions counted from 0 in the order of the constructor's addColumn calls; moving a column
// there means changing these as well.
constexpr int ProjectColumn = 2, VatColumn = 6, NotesColumn = 7;

// Field names here have to exist in editPrintFields. The page header and summary read header
// values from the rows, which is why each row carries them, while hasline keeps the detail band
// from printing for an invoice without lines.
ReportLayout editPrintLayout() {
    const QString money = QStringLiteral("9,999,999.99");
    return LayoutBuilder(QStringLiteral("edt_inv"), QStringLiteral("inv_sec"))
        .page(QPageSize::A4)
        .band(BandKind::PageHeader, 120)
        .text(QStringLiteral("Invoice not yet numbered"), {0, 0, 300, 18}).bold()
        .field(QStringLiteral("DATE()"), {430, 0, 92, 14})
        .text(QStringLiteral("Client"), {0, 24, 70, 14})
        .field(QStringLiteral("ALLTRIM(clt_code) + ' ' + clt_name"), {72, 24, 400, 14})
        .text(QStringLiteral("Project"), {0, 38, 70, 14})
        .field(QStringLiteral("ALLTRIM(prj_code) + ' ' + prj_desc"), {72, 38, 400, 14})
        .text(QStringLiteral("Manager"), {0, 52, 70, 14})
        .field(QStringLiteral("ALLTRIM(proj_mgr) + ' ' + pm_name"), {72, 52, 400, 14})
        .text(QStringLiteral("Amt:"), {0, 66, 70, 14})
        .field(QStringLiteral("amt"), {72, 66, 90, 14}, money).align(TextAlign::Right)
        .text(QStringLiteral("Vat:"), {180, 66, 40, 14})
        .field(QStringLiteral("vat"), {222, 66, 90, 14}, money).align(TextAlign::Right)
        .text(QStringLiteral("Dept."), {0, 100, 40, 14}).bold()
        .text(QStringLiteral("Activity"), {42, 100, 50, 14}).bold()
        .text(QStringLiteral("Description"), {94, 100, 190, 14}).bold()
        .text(QStringLiteral("Staff"), {286, 100, 60, 14}).bold()
        .text(QStringLiteral("Charge"), {348, 100, 60, 14}).bold().align(TextAlign::Right)
        .text(QStringLiteral("VAT"), {410, 100, 56, 14}).bold().align(TextAlign::Right)
        .text(QStringLiteral("Invoice"), {470, 100, 52, 14}).bold().align(TextAlign::Right)
        .line({0, 116, 522, 0})
        .band(BandKind::Detail, 14)
        .bandPrintWhen(QStringLiteral("hasline"))
        .field(QStringLiteral("dep_code"), {0, 0, 40, 14})
        .field(QStringLiteral("act_code"), {42, 0, 50, 14})
        .field(QStringLiteral("act_desc"), {94, 0, 190, 14})
        .field(QStringLiteral("emp_code"), {286, 0, 60, 14})
        .field(QStringLiteral("charge"), {348, 0, 60, 14}, money).align(TextAlign::Right)
        .field(QStringLiteral("wip_vat"), {410, 0, 56, 14}, money).align(TextAlign::Right)
        .field(QStringLiteral("wip_invref"), {470, 0, 52, 14}, QStringLiteral("@Z 999999")).align(TextAlign::Right)
        .band(BandKind::Summary, 30)
        .field(QStringLiteral("inv_notes"), {0, 10, 522, 14}).stretch()
        .build();
}

} // namespace

// ---- the line notes -------------------------------------------------------------

void inv_snot(Session& s, Alias& lines, QWidget* parent, bool readOnly) {
    // At the end of the file there is no current line whose text could be shown.
    if (lines.eof()) return;
    InvoiceTextForm form(s, lines, QStringLiteral("tim_notes"), QStringLiteral("Invoice text"), true, parent);
    form.setObjectName(QStringLiteral("inv_snot"));
    // The caller decides whether the text may be changed; the screen passes true here while it is
    // not in edit mode.
    form.box()->setReadOnly(readOnly);
    s.ui().execDialog(form);
}

// Works on the same tim_notes field as inv_snot, but puts the activity in the title and sets no
// read-only state.
void invlintxt(Session& s, Alias& lines, const QString& cMyActivity, QWidget* parent) {
    if (lines.eof()) return;
    InvoiceTextForm form(s, lines, QStringLiteral("tim_notes"), QStringLiteral("Invoice text - ") + cMyActivity,
                         false, parent);
    form.setObjectName(QStringLiteral("invlintxt"));
    s.ui().execDialog(form);
}

bool projectOfClient(Session& s, const QString& clt_code, const QString& prj_code) {
    // A blank project code is refused without asking the database, so a line cannot be moved to no
    // project.
    if (prj_code.isEmpty()) return false;
    return s.db()
        .scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM data.project WHERE clt_code = ? AND prj_code = ?)"),
                {clt_code, prj_code})
        .toBool();
}

// ---- the print --------------------------------------------------------------------

QStringList editPrintFields() {
    // The order is a contract with editPrintRows: nine header fields, then hasline, then seven
    // line fields, 17 in all. A field added here needs its value at the same position in both
    // kinds of row built there.
    return {QStringLiteral("clt_code"), QStringLiteral("clt_name"),  QStringLiteral("prj_code"),
            QStringLiteral("prj_desc"), QStringLiteral("proj_mgr"),  QStringLiteral("pm_name"),
            QStringLiteral("amt"),      QStringLiteral("vat"),       QStringLiteral("inv_notes"),
            QStringLiteral("hasline"),  QStringLiteral("dep_code"),  QStringLiteral("act_code"),
            QStringLiteral("act_desc"), QStringLiteral("emp_code"),  QStringLiteral("charge"),
            QStringLiteral("wip_vat"),  QStringLiteral("wip_invref")};
}

QList<QVariantList> editPrintRows(Session& s, qint64 headerRecno) {
    Database& db = s.db();
    QList<QVariantList> rows;
    QSqlQuery h = db.exec(QStringLiteral("SELECT clt_code, clt_name, prj_code, prj_desc, proj_mgr, pm_name, amt, vat, "
                                         "inv_notes FROM data.inv_pri WHERE _recno = ?"),
                          {headerRecno});
    // A header that no longer exists gives no rows at all, unlike a header without lines, which
    // gives one.
    if (!h.next()) return rows;
    QVariantList head;
    for (int i = 0; i < 9; ++i) head << h.value(i);
    h.finish();
    // Lines are found by the header's client (position 0) and project (position 2), not by a link
    // to its record number. The sort matches the screen's line order, with _recno settling ties.
    QSqlQuery l = db.exec(QStringLiteral("SELECT dep_code, act_code, act_desc, emp_code, charge, wip_vat, wip_invref "
                                         "FROM data.inv_sec WHERE clt_code = ? AND prj_code = ? "
                                         "ORDER BY clt_code, prj_code, emp_code, _recno"),
                          {head.at(0), head.at(2)});
    while (l.next()) {
        // Starts from a copy of the header values, so a header with three lines gives three rows
        // that differ only in their last seven values.
        QVariantList r = head;
        r << true;
        for (int i = 0; i < 7; ++i) r << l.value(i);
        rows << r;
    }
    l.finish();
    // Without lines one row is still made, so that the header values and notes have something to
    // print from. hasline is false, and four empty texts, two amounts and a zero number fill the
    // seven line fields.
    if (rows.isEmpty()) {
        QVariantList r = head;
        r << false << QString() << QString() << QString() << QString() << 0.0 << 0.0 << 0;
        rows << r;
    }
    return rows;
}

// ---- the screen ----------------------------------------------------------------------

EdtInvForm::EdtInvForm(Session& s, QWidget* parent) : Dialog(parent), s_(s) {
    setObjectName(QStringLiteral("edt_inv"));
    setWindowTitle(QStringLiteral("Edit Invoice"));
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    setWindowIcon(QIcon(QDir(s.programFolder).filePath(QStringLiteral("harnwick.ico"))));
    // Taken before the files are touched, and held in a shared pointer so that the write check
    // below can watch it without keeping it alive.
    use_ = std::make_shared<InvoiceFilesUse>(s, UseMode::Shared);

    Alias& pri = headers();
    // The index has to exist before setOrder selects an order on this file.
    if (const CatalogEntry* e = catalogEntry(InvPri); e && s.db().indexMissing(Role::Data, e->index))
        s.db().buildIndex(Role::Data, e->index);
    pri.setOrder(1);
    // Numbered invoices are kept off this screen; find gives its picker the same order and filter,
    // so a chosen record is one this alias can show.
    pri.setFilter(Predicate{QStringLiteral("invref = 0"), {}});
    // the lines in an order of this screen's own; inv_sec's tag keeps its key
    lines_ = std::make_unique<Alias>(s.db(), InvSec, QStringLiteral("edt_lines"));
    lines_->setOrderFields({QStringLiteral("clt_code"), QStringLiteral("prj_code"), QStringLiteral("emp_code")});
    // Ties the lines to the header's client and project, so stepping through the headers brings up
    // the matching lines.
    pri.setRelation(*lines_, {QStringLiteral("clt_code"), QStringLiteral("prj_code")}, true);
    pri.goTop();
    // every edit is written only while this screen still holds its use of both files, so
    // that no preparation can have started meanwhile; a check outliving the screen is inert
    const auto useCheck = [use = std::weak_ptr<InvoiceFilesUse>(use_)] {
        if (const auto u = use.lock()) u->check();
    };
    pri.setWriteCheck(useCheck);
    lines_->setWriteCheck(useCheck);

    // the header part
    bindings_ = std::make_unique<Bindings>(s, this);
    // Boxes start read-only. Those marked editable are remembered in editable_, the list
    // setEditing switches; the code boxes are not in it and so stay locked in edit mode.
    auto text = [&](const char* name, const char* field, bool editable) {
        TextBoxOptions o;
        o.readOnly = true;
        QLineEdit* e = bindings_->textBox(QLatin1String(name), pri, QLatin1String(field), o);
        if (editable) editable_ << e;
        return e;
    };
    QLineEdit* txtCltCode = text("txtCltCode", "clt_code", false);
    QLineEdit* txtCltName = text("txtCltName", "clt_name", true);
    QLineEdit* txtPrjCode = text("txtPrjCode", "prj_code", false);
    QLineEdit* txtPrjDesc = text("txtPrjDesc", "prj_desc", true);
    QLineEdit* txtProjMgr = text("txtProjMgr", "proj_mgr", false);
    QLineEdit* txtPmName = text("txtPmName", "pm_name", true);
    // The two amounts are plain boxes without a binding, so they change only when redraw fills
    // them.
    txtAmt_ = new QLineEdit(this);
    txtAmt_->setObjectName(QStringLiteral("txtAmt"));
    txtVat_ = new QLineEdit(this);
    txtVat_->setObjectName(QStringLiteral("txtVat"));
    for (QLineEdit* e : {txtAmt_, txtVat_}) {
        e->setReadOnly(true);
        e->setAlignment(Qt::AlignRight);
        // Wide enough for the widest amount the mask allows, plus some room for the frame.
        e->setFixedWidth(e->fontMetrics().horizontalAdvance(AmountMask) + 16);
    }
    edtNotes_ = bindings_->editBox(QStringLiteral("edtNotes"), pri, QStringLiteral("inv_notes"));
    edtNotes_->setReadOnly(true);
    edtNotes_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(edtNotes_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { cutnpaste(edtNotes_, edtNotes_->mapToGlobal(p)); });

    auto* frame = new QGroupBox(this);
    frame->setObjectName(QStringLiteral("fraHeader"));
    auto* head = new QGridLayout(frame);
    const struct {
        const char* caption;
        QLineEdit* code;
        QLineEdit* name;
    } rows[] = {{"Client", txtCltCode, txtCltName}, {"Project", txtPrjCode, txtPrjDesc},
                {"Manager", txtProjMgr, txtPmName}};
    // Counts grid rows past the loop: client, project and manager take rows 0 to 2, the amounts
    // row 3. The notes box spans these four rows.
    int r = 0;
    for (const auto& row : rows) {
        QLabel* l = label(QStringLiteral("lbl") + QLatin1String(row.caption), QLatin1String(row.caption), frame);
        l->setBuddy(row.name);
        head->addWidget(l, r, 0);
        head->addWidget(row.code, r, 1);
        head->addWidget(row.name, r, 2, 1, 3);
        ++r;
    }
    head->addWidget(label(QStringLiteral("lblAmt"), QStringLiteral("Amt:"), frame), r, 0);
    head->addWidget(txtAmt_, r, 1);
    head->addWidget(label(QStringLiteral("lblVat"), QStringLiteral("Vat:"), frame), r, 2, Qt::AlignRight);
    head->addWidget(txtVat_, r, 3);
    head->setColumnStretch(4, 1);
    QLabel* lblNotes = label(QStringLiteral("lblNotes"), QStringLiteral("Notes"), frame);
    lblNotes->setBuddy(edtNotes_);
    head->addWidget(lblNotes, 0, 5, Qt::AlignTop);
    head->addWidget(edtNotes_, 0, 6, 4, 1);
    head->setColumnStretch(6, 1);
    edtNotes_->setMinimumWidth(240);
    // Four box heights and the three gaps between them, so the notes do not stretch the header
    // part.
    edtNotes_->setMaximumHeight(4 * txtCltName->sizeHint().height() + 3 * head->verticalSpacing());

    // the lines
    grdLines_ = new Grid(s, *lines_, this);
    grdLines_->setObjectName(QStringLiteral("grdLines"));
    // Asked through the form at the time of use, so cells follow edit mode without the columns
    // being set up again.
    const auto viewing = [this](const GridRow&) { return !editing_; };
    const auto col = [](const char* field, const char* header, bool ro = true) {
        GridColumn c;
        c.field = QLatin1String(field);
        c.header = QLatin1String(header);
        c.readOnly = ro;
        return c;
    };
    grdLines_->addColumn(col("dep_code", "Dept."));
    grdLines_->addColumn(col("clt_code", "Client"));
    GridColumn project = col("prj_code", "Project", false);
    project.format.upper = true;
    project.readOnlyWhen = viewing;
    // Judges the entry trimmed and in capitals, so " p2 " is looked up as P2. An unchanged code
    // passes without a query; any other must be a project of the line's own client, or the user is
    // told and the entry refused. As lines belong to a header by client and project, an accepted
    // change moves the line to the other project's invoice.
    project.check = [this](const QVariant& v) {
        const QString code = v.toString().trimmed().toUpper();
        if (code == lines_->text(QStringLiteral("prj_code"))) return true;
        const QString client = lines_->text(QStringLiteral("clt_code"));
        if (projectOfClient(s_, client, code)) return true;
        s_.ui().messageBox(QStringLiteral("%1 is not a project of client %2").arg(code, client), Buttons::Ok,
                           Icon::Stop, Button::Ok, QStringLiteral("Quorvella Error Message"));
        return false;
    };
    grdLines_->addColumn(project);
    grdLines_->addColumn(col("act_code", "Activity"));
    grdLines_->addColumn(col("act_desc", "Description"));
    grdLines_->addColumn(col("charge", "Charge"));
    GridColumn vat = col("wip_vat", "VAT", false);
    vat.readOnlyWhen = viewing;
    grdLines_->addColumn(vat);
    GridColumn notes;
    notes.header = QStringLiteral("Notes");
    notes.picture = true;
    notes.readOnly = true;
    notes.width = 40;
    const QString picture = QDir(s.programFolder).filePath(QStringLiteral("note.bmp"));
    // The picture appears only on lines that have text; other lines get an empty value.
    notes.expression = [picture](const GridRow& row) {
        return row.value(QStringLiteral("tim_notes")).toString().isEmpty() ? QVariant(QString()) : QVariant(picture);
    };
    // Outside edit mode the text can be read but not changed. The refresh afterwards makes the
    // picture appear or vanish with the text.
    notes.doubleClick = [this] {
        inv_snot(s_, *lines_, this, !editing_);
        grdLines_->refresh();
    };
    grdLines_->addColumn(notes);
    grdLines_->horizontalHeader()->setStretchLastSection(false);
    grdLines_->setMinimumHeight(160);

    // the record button bar
    const struct {
        const char* name;
        const char* caption;
        void (EdtInvForm::*fn)();
    } bar[] = {{"cmdTop", "&Top", &EdtInvForm::top},     {"cmdPrev", "&Prev", &EdtInvForm::prev},
               {"cmdNext", "&Next", &EdtInvForm::next},  {"cmdEnd", "E&nd", &EdtInvForm::end},
               {"cmdFind", "&Find", &EdtInvForm::find},  {"cmdPrint", "P&rint", &EdtInvForm::print},
               {"cmdAdd", "&Add", nullptr},              {"cmdEdit", "&Edit", &EdtInvForm::toggleEdit},
               {"cmdDelete", "&Delete", nullptr},        {"cmdExit", "E&xit", nullptr}};
    auto* buttons = new QHBoxLayout;
    for (const auto& b : bar) {
        QPushButton* p = button(QLatin1String(b.name), QLatin1String(b.caption), this);
        // Otherwise Enter in a box could press one of these buttons, as Qt does with auto-default
        // buttons in a dialog.
        p->setAutoDefault(false);
        buttons->addWidget(p);
        if (b.fn) {
            // The pointer is copied because bar is local to the constructor, while the click
            // handler lives on after it.
            const auto fn = b.fn;
            onSignal(p, &QPushButton::clicked, s.errors(), [this, fn](bool) { (this->*fn)(); }, Module);
        } else if (QLatin1String(b.name) == QLatin1String("cmdExit")) {
            connect(p, &QPushButton::clicked, this, &QDialog::accept);
            setCancelButton(p);
        } else {
            p->setEnabled(false);
        }
        if (b.fn == &EdtInvForm::toggleEdit) {
            cmdEdit_ = p;
            p->setCheckable(true);
        }
    }

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(frame);
    lay->addWidget(grdLines_, 1);
    lay->addLayout(buttons);
    // Comes last because it uses the bindings, the amount boxes and the grid, all of which must
    // exist by now.
    redraw();
}

EdtInvForm::~EdtInvForm() { closeFiles(); }

// Called from done and again from the destructor; the hasAlias tests let the second call pass over
// aliases already closed. The header's relation is cleared before closing because it refers to
// lines_, which this form owns.
void EdtInvForm::closeFiles() {
    if (s_.hasAlias(InvPri)) {
        s_.alias(InvPri).setWriteCheck({});
        s_.alias(InvPri).clearRelations();
        s_.closeAlias(InvPri);
    }
    if (s_.hasAlias(InvSec)) s_.closeAlias(InvSec);
}

Alias& EdtInvForm::headers() { return s_.alias(InvPri); }

void EdtInvForm::showEvent(QShowEvent* e) {
    Dialog::showEvent(e);
    grdLines_->setFocus();
    // Starts on the notes cell of the first line, and leaves the grid without a current cell when
    // there are no lines.
    if (grdLines_->model()->rowCount() > 0) grdLines_->setCurrentIndex(grdLines_->model()->index(0, NotesColumn));
}

void EdtInvForm::redraw() {
    Alias& pri = headers();
    // With no header left, the filter "0" matches no line, so the grid empties instead of showing
    // lines of no invoice. Once there is a header again, that filter is lifted.
    if (pri.eof()) lines_->setFilter(Predicate{QStringLiteral("0"), {}});
    else if (!lines_->filter().isEmpty()) lines_->clearFilter();
    lines_->goTop();
    bindings_->refresh();
    txtAmt_->setText(pri.eof() ? QString() : formatValue(pri.value(QStringLiteral("amt")), AmountMask, s_.dates));
    txtVat_->setText(pri.eof() ? QString() : formatValue(pri.value(QStringLiteral("vat")), AmountMask, s_.dates));
    grdLines_->refresh();
}

// The grid cell goes first, and a refusal there leaves the header boxes uncommitted. Callers treat
// false as a reason to stay where they are.
bool EdtInvForm::leaveEditing() { return grdLines_->leaveCell() && bindings_->commit(); }

void EdtInvForm::setEditing(bool on) {
    // Edit mode cannot be entered without a header, whatever the caller asks for; the button and
    // boxes below follow the resulting state, not the request.
    editing_ = on && !headers().eof();
    for (QLineEdit* e : editable_) e->setReadOnly(!editing_);
    edtNotes_->setReadOnly(!editing_);
    cmdEdit_->setChecked(editing_);
    // The columns' read-only state depends on editing_, so the cells are repainted.
    grdLines_->viewport()->update();
}

void EdtInvForm::toggleEdit() {
    if (!leaveEditing()) {
        // Qt has already flipped the checkable button by the time this runs; when the edit cannot
        // be left, the button is set back to the true state.
        cmdEdit_->setChecked(editing_);
        return;
    }
    setEditing(!editing_);
}

// The order matters: pending edits are committed while the alias still stands on the record they
// belong to, and only then does the step move it. A refused commit cancels the move and keeps edit
// mode.
void EdtInvForm::move(void (*step)(Alias&)) {
    if (!leaveEditing()) return;
    setEditing(false);
    step(headers());
    redraw();
}

void EdtInvForm::top() { move(navFirst); }
void EdtInvForm::prev() { move(navPrev); }
void EdtInvForm::next() { move(navNext); }
void EdtInvForm::end() { move(navLast); }

void EdtInvForm::find() {
    if (!leaveEditing()) return;
    setEditing(false);
    Alias& pri = headers();
    CltListPicker picker(s_, pri.recno(), this, InvPri, [](Alias& a) {
        a.setOrder(1);
        a.setFilter(Predicate{QStringLiteral("invref = 0"), {}});
    });
    s_.ui().execDialog(picker);
    // A chosen() of 0 or less leaves the header where it was.
    if (picker.chosen() > 0) pri.go(picker.chosen());
    redraw();
}

void EdtInvForm::print() {
    // The rows are selected from the database, so edits still in a box or cell have to be
    // committed first or the print would lack them. Edit mode itself stays on.
    if (!leaveEditing()) return;
    Alias& pri = headers();
    if (pri.eof()) return;
    const ReportLayout layout = editPrintLayout();
    MemoryRowSource rows(editPrintFields(), editPrintRows(s_, pri.recno()));
    ExprReportEvaluator evaluator;
    evaluator.setDateSettings(s_.dates);
    ReportRenderer renderer(layout, rows, evaluator);
    renderer.setDateSettings(s_.dates);
    renderer.setPictureFolder(s_.programFolder);
    printReport(s_.ui(), renderer, layout.name);
}

void EdtInvForm::done(int r) {
    // The closing work runs once, although done can be called by the dialog's closing and again by
    // edt_inv.
    if (!closed_) {
        closed_ = true;
        // Pending edits are committed while the use of the files is still held, since the write
        // check looks at that use; the release follows after the aliases are closed. The result of
        // leaveEditing is not examined, so a refused entry does not keep the dialog open.
        runGuarded(s_.errors(), [this] {
            leaveEditing();
            // whoever set it: the invoice files are no longer being managed here
            dropInvoiceLock(s_);
        }, Module);
        closeFiles();
        use_->release();
    }
    Dialog::done(r);
}

// ---- the entry --------------------------------------------------------------------

void edt_inv(Session& s, QWidget* parent) {
    // Both files are opened before the form is built, because its constructor takes the header
    // alias from the session.
    OpenFile(s, InvPri);
    OpenFile(s, InvSec);
    EdtInvForm form(s, parent);
    s.ui().execDialog(form);
    form.done(form.result());   // the closing work, when the dialog was not closed (a scripted run)
}

} // namespace qv
