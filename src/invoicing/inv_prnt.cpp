/*
 * Shows the invoice headers that have an amount, lets two of their columns be typed in, and starts
 * the numbering and printing runs on them. inv_prnt opens both invoice files, the form's
 * constructor takes a shared use of them and builds the grid, and its destructor closes the files
 * again. A button reaches run, which settles the cell being edited, calls invoices and then
 * reloads the grid on the same header. The text form is separate: it binds one edit box to a field
 * of whatever row is current in the alias it is given.
 */
#include "invoicing/inv_prnt.h"

#include "data/indexcatalog.h"
#include "data/opendata.h"
#include "invoicing/invoices.h"
#include "platform/session.h"
#include "platform/ui/bound.h"
#include "platform/ui/grid.h"
#include "screens/cutnpaste.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

namespace {

const QString Module = QStringLiteral("inv_prnt");

} // namespace

// The box edits the current row of rows directly, so the caller places the alias on the wanted row
// first and must keep it open while the form lives. OK is registered as both default and cancel
// button: the form offers no button that discards the typing.
InvoiceTextForm::InvoiceTextForm(Session& s, Alias& rows, const QString& field, const QString& caption,
                                 bool withPopup, QWidget* parent)
    : Dialog(parent) {
    setObjectName(QStringLiteral("invnotes"));
    setWindowTitle(caption);
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    bindings_ = std::make_unique<Bindings>(s, this);
    edtNotes_ = bindings_->editBox(QStringLiteral("edtNotes"), rows, field);
    edtNotes_->setParent(this);
    if (withPopup) {
        edtNotes_->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(edtNotes_, &QWidget::customContextMenuRequested, this,
                [this](const QPoint& p) { cutnpaste(edtNotes_, edtNotes_->mapToGlobal(p)); });
    } else {
        // With NoContextMenu Qt passes the right click on to the parent widget, so the edit box
        // does not show its standard menu either.
        edtNotes_->setContextMenuPolicy(Qt::NoContextMenu);
    }
    cmdOK_ = button(QStringLiteral("cmdOK"), QStringLiteral("&OK"), this);
    setDefaultButton(cmdOK_);
    setCancelButton(cmdOK_);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(edtNotes_);
    lay->addLayout(buttonRow({cmdOK_}));
    connect(cmdOK_, &QPushButton::clicked, this, [this, &s] {
        // the box is written as it is left, OK included
        if (BoundControl* b = bindings_->binding(edtNotes_)) b->leave(s);
        accept();
    });
    resize(460, 260);
}

// Defined here because the header only declares Bindings, and unique_ptr needs the complete type
// to delete it.
InvoiceTextForm::~InvoiceTextForm() = default;

void invnotes(Session& s, QWidget* parent) {
    Alias& pri = s.alias(InvPri);
    // With no current header there is no row to bind, so the form is not opened.
    if (pri.eof()) return;
    InvoiceTextForm form(s, pri, QStringLiteral("inv_notes"), QStringLiteral("Invoice text"), true, parent);
    s.ui().execDialog(form);
}

InvPrntForm::InvPrntForm(Session& s, QWidget* parent) : Dialog(parent), s_(s) {
    setObjectName(QStringLiteral("inv_prnt"));
    setWindowTitle(QStringLiteral("Print Invoices"));
    // no window controls: only Close ends it
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Held from before the index work until the form is destroyed. reset asks for an exclusive use
    // of the same two files.
    use_ = std::make_unique<InvoiceFilesUse>(s, UseMode::Shared);
    Alias& pri = s.alias(InvPri);
    // The index is built on each opening of the form, before setOrder(1) relies on it.
    if (const CatalogEntry* e = catalogEntry(InvPri)) s.db().buildIndex(Role::Data, e->index);
    pri.setOrder(1);
    // Headers with a zero amount stay out of the list, in line with numberInvoices, whose run over
    // all headers does not number them either.
    pri.setFilter(Predicate{QStringLiteral("amt <> 0"), {}});
    pri.goTop();

    grdInvoices_ = new Grid(s, pri, this);
    grdInvoices_->setObjectName(QStringLiteral("grdInvoices"));
    const QString clientTerm = s.vocabTerm(3).trimmed(), projectTerm = s.vocabTerm(4).trimmed();
    // Columns are read-only unless the last argument is false, which holds for invcd_amt and
    // invpaid.
    const auto col = [](const QString& field, const QString& header, bool ro = true) {
        GridColumn c;
        c.field = field;
        c.header = header;
        c.readOnly = ro;
        return c;
    };
    grdInvoices_->addColumn(col(QStringLiteral("clt_code"), clientTerm + QStringLiteral(" Code")));
    grdInvoices_->addColumn(col(QStringLiteral("clt_name"), clientTerm + QStringLiteral(" Name")));
    grdInvoices_->addColumn(col(QStringLiteral("prj_code"), projectTerm + QStringLiteral(" Code")));
    grdInvoices_->addColumn(col(QStringLiteral("prj_desc"), projectTerm + QStringLiteral(" Name")));
    grdInvoices_->addColumn(col(QStringLiteral("invref"), QStringLiteral("Ref")));
    grdInvoices_->addColumn(col(QStringLiteral("amt"), QStringLiteral("System Val.")));
    grdInvoices_->addColumn(col(QStringLiteral("invdat"), QStringLiteral("Date Raised")));
    grdInvoices_->addColumn(col(QStringLiteral("invcd_amt"), QStringLiteral("Inv. Value"), false));
    grdInvoices_->addColumn(col(QStringLiteral("invpaid"), QStringLiteral("Date Paid"), false));
    GridColumn notes;
    notes.header = QStringLiteral("Notes");
    notes.picture = true;
    notes.width = 40;
    const QString picture = QDir(s.programFolder).filePath(QStringLiteral("note.bmp"));
    // The path is captured by value because the grid calls this long after the constructor has
    // returned. An empty note gives an empty path and so no picture.
    notes.expression = [picture](const GridRow& r) {
        return r.value(QStringLiteral("inv_notes")).toString().isEmpty() ? QVariant(QString()) : QVariant(picture);
    };
    // The reload makes the note picture follow the text just added or removed.
    notes.lookup = [this] { invnotes(s_, this); reload(); };
    grdInvoices_->addColumn(notes);
    // Blue marks headers with grp_inv set, which in a run over all headers can share the number of
    // the header before them for the same client.
    grdInvoices_->setRowColours([](const GridRow& r) {
        RowColours c;
        if (r.value(QStringLiteral("grp_inv")).toBool()) c.foreground = QColor(0, 128, 192);
        return c;
    });

    QPushButton* cmdPrintAll = button(QStringLiteral("cmdPrintAll"), QStringLiteral("Print &All Outstanding"), this);
    QPushButton* cmdPrintOne = button(QStringLiteral("cmdPrintOne"), QStringLiteral("Print &Highlighted"), this);
    QPushButton* cmdGenAll =
        button(QStringLiteral("cmdGenAll"), QStringLiteral("Generate All &Outstanding (no print)"), this);
    QPushButton* cmdGenOne =
        button(QStringLiteral("cmdGenOne"), QStringLiteral("Generate H&ighlighted (no print)"), this);
    QPushButton* cmdClose = button(QStringLiteral("cmdClose"), QStringLiteral("&Close"), this);
    // Qt makes push buttons in a dialog auto-default; left so, Enter could start a numbering run.
    for (QPushButton* b : {cmdPrintAll, cmdPrintOne, cmdGenAll, cmdGenOne, cmdClose}) b->setAutoDefault(false);
    // which is 0 for all headers and 1 for the current one; where is 1 for the printer and 2 for
    // numbering without print. Generate Highlighted therefore calls run(1, 2).
    const struct {
        QPushButton* b;
        int which, where;
    } runs[] = {{cmdPrintAll, 0, 1}, {cmdPrintOne, 1, 1}, {cmdGenAll, 0, 2}, {cmdGenOne, 1, 2}};
    for (const auto& r : runs) {
        const int which = r.which, where = r.where;
        onSignal(r.b, &QPushButton::clicked, s.errors(), [this, which, where](bool) { run(which, where); }, Module);
    }
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::accept);

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(grdInvoices_, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {cmdPrintAll, cmdPrintOne, cmdGenAll, cmdGenOne}) buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(cmdClose);
    lay->addLayout(buttons);
    // Pairs of column index and width; the indexes follow the order of the addColumn calls above,
    // so a column added in between shifts them.
    for (const auto& [c, w] : {std::pair{0, 70}, {1, 150}, {2, 70}, {3, 150}, {4, 50}, {5, 80}, {6, 80}, {7, 80},
                               {8, 80}, {9, 44}})
        grdInvoices_->setColumnWidth(c, w);
    // At most 940 by 480, and no larger than the parent: a parent 800 wide gives a form 800 wide.
    resize(parent ? std::min(940, parent->width()) : 940, parent ? std::min(480, parent->height()) : 480);
    grdInvoices_->refresh();
}

// The body runs before the members are destroyed, so the aliases close while use_ is still held.
// Each is looked for first because err_fix may have closed inv_pri already.
InvPrntForm::~InvPrntForm() {
    for (const QString& t : {InvPri, InvSec})
        if (s_.hasAlias(t)) s_.closeAlias(t);
}

void InvPrntForm::reload() {
    Alias& pri = s_.alias(InvPri);
    const qint64 at = pri.recno();
    // A record number of 0 or below, or a row that go cannot reach, falls back to the first
    // header.
    if (at <= 0 || !pri.go(at)) pri.goTop();
    grdInvoices_->refresh();
}

void InvPrntForm::run(int which, int where) {
    // A cell that refuses to be left stops the run, so no invoice is numbered while a typed value
    // is still pending.
    if (!grdInvoices_->leaveCell()) return;
    invoices(s_, which == 0 ? InvoiceWhich::All : InvoiceWhich::One,
             where == 1 ? InvoiceWhere::Printer : InvoiceWhere::NumberOnly);
    reload();
}

void inv_prnt(Session& s, QWidget* parent) {
    // The form's constructor expects inv_pri to be open under its name, so the files are opened
    // before it.
    OpenFile(s, InvPri);
    OpenFile(s, InvSec);
    InvPrntForm form(s, parent);
    s.ui().execDialog(form);
}

} // namespace qv
