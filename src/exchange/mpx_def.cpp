/*
 * Edits the list of MPX files belonging to one import definition, either on its own or as the last
 * stop before an import. The grid and the buttons work on the shared alias imp_det, filtered to
 * the definition's title. s.myClient carries the current row's client to the project list, so it
 * has to follow both row moves and edits of the client cell. The answer goes back through
 * s.bContinue, which the code here only ever sets to false, when an import is cancelled or its
 * window closed.
 */
#include "exchange/mpx_def.h"

#include "exchange/import_rules.h"
#include "platform/session.h"
#include "platform/ui/grid.h"

#include <QCloseEvent>
#include <QDir>
#include <QHeaderView>
#include <QIcon>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

namespace {
const QString Det = QStringLiteral("imp_det");
const QString Filter = QStringLiteral("MPX (*.mpx *.MPX)");
} // namespace

// Only the exact mode "Edit" opens the form for editing; any other text, "edit" included, counts
// as an import. The title is trimmed once here, as the filter, new rows and tagAll all use it.
frmMpxDef::frmMpxDef(Session& s, const QString& mode, const QString& title, QWidget* parent)
    : Dialog(parent), s_(s), import_(mode != QLatin1String("Edit")), title_(title.trimmed()) {
    setObjectName(QStringLiteral("frmMpxDef"));
    setWindowTitle(QStringLiteral("MPX Table Locations"));
    setWindowIcon(QIcon(QDir(s.programFolder).filePath(QStringLiteral("hw_utils.ico"))));
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    // the selection of this definition's rows stays on imp_det after the form closes
    Alias& det = s.alias(Det);
    // The comparison ignores case and outer blanks, so the title "Plan A" also selects rows stored
    // as " plan a ".
    det.setFilter({QStringLiteral("lower(trim(desc)) = lower(?)"), {title_}});
    det.goTop();
    // Set before the grid exists, so that the first row's project list has its client without a
    // row change; with no rows it is empty.
    s.myClient = det.eof() ? QString() : det.text(QStringLiteral("clt_code"));

    grdFiles_ = new Grid(s, det, this);
    grdFiles_->setObjectName(QStringLiteral("grdFiles"));
    GridColumn tag{QStringLiteral("use_me"), {}, QStringLiteral("Tag")};
    tag.tick = true;
    grdFiles_->addColumn(std::move(tag));
    grdFiles_->addColumn({QStringLiteral("datapath"), {}, QStringLiteral("Data Path"), 260});
    // This column has no field and shows the same text in each row. It must stay third, because
    // the click handler below knows it by index 2.
    grdFiles_->addColumn({{}, [](const GridRow&) { return QVariant(QStringLiteral("...")); }, QStringLiteral("Find File"),
                          60, true});
    GridColumn client{QStringLiteral("clt_code"), {}, QStringLiteral("Client")};
    client.listRows = [&s] {
        QList<std::pair<QString, QString>> rows;
        QSqlQuery q = s.db().exec(QStringLiteral("SELECT clt_code, clt_name FROM data.client ORDER BY clt_code"));
        while (q.next()) rows.append({q.value(0).toString(), q.value(1).toString()});
        return rows;
    };
    // Choosing a client does not change the row, so rowChanged would not report it; without this
    // the project list would still offer the former client's projects.
    client.left = [this](const QVariant& v) { s_.myClient = v.toString(); };
    grdFiles_->addColumn(std::move(client));
    GridColumn project{QStringLiteral("prj_code"), {}, QStringLiteral("Project")};
    // The query runs when the list is asked for, not when the column is built, and so uses the
    // client current at that moment.
    project.listRows = [&s] {
        QList<std::pair<QString, QString>> rows;
        QSqlQuery q = s.db().exec(
            QStringLiteral("SELECT prj_code, prj_desc FROM data.project WHERE clt_code = ? ORDER BY prj_code"),
            {s.myClient.trimmed()});
        while (q.next()) rows.append({q.value(0).toString(), q.value(1).toString()});
        return rows;
    };
    grdFiles_->addColumn(std::move(project));
    GridColumn dates{QStringLiteral("date_type"), {}, QStringLiteral("Date Type")};
    for (const char* d : {"Early", "Late", "Scheduled"}) dates.choices.append({QLatin1String(d), QLatin1String(d)});
    grdFiles_->addColumn(std::move(dates));
    GridColumn idField{QStringLiteral("act_field"), {}, QStringLiteral("ID Field")};
    idField.choices.append({QStringLiteral("ID"), QStringLiteral("ID")});
    // Adds Text1 to Text10 after ID, eleven choices in all.
    for (int i = 1; i <= 10; ++i) idField.choices.append({QStringLiteral("Text%1").arg(i), QStringLiteral("Text%1").arg(i)});
    grdFiles_->addColumn(std::move(idField));
    GridColumn milestone{QStringLiteral("milestone"), {}, QStringLiteral("Import Data"), 130};
    for (const char* m : {"All Activities", "Milestones", "Non-Milestones"})
        milestone.choices.append({QLatin1String(m), QLatin1String(m)});
    grdFiles_->addColumn(std::move(milestone));
    GridColumn split{QStringLiteral("act_split"), {}, QStringLiteral("Split")};
    split.spin = true;
    split.spinMin = 0;
    split.spinMax = 999;
    // Terms 5 and 6 are the ones the materials form puts beside its activity and sub-activity
    // boxes.
    split.status = QStringLiteral("Number of characters split between %1 and %2 codes")
                       .arg(s.vocabTerm(5).trimmed(), s.vocabTerm(6).trimmed());
    grdFiles_->addColumn(std::move(split));
    // Split is the ninth column added, hence index 8; a column put in before it shifts this
    // number.
    grdFiles_->model()->setHeaderData(8, Qt::Horizontal, split.status, Qt::ToolTipRole);
    connect(grdFiles_, &Grid::rowChanged, this, [this](int) { followClient(); });
    onSignal(grdFiles_, &QAbstractItemView::clicked, s.errors(), [this](const QModelIndex& i) {
        if (i.column() == 2) findFile();
    }, objectName());

    auto* close = button(QStringLiteral("cmdClose"), import_ ? QStringLiteral("&Start Import") : QStringLiteral("&Close"), this);
    auto* cancel = button(QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"), this);
    auto* add = button(QStringLiteral("cmdAdd"), QStringLiteral("&Add File"), this);
    auto* remove = button(QStringLiteral("cmdRemove"), QStringLiteral("&Remove File"), this);
    auto* all = button(QStringLiteral("cmdTagAll"), QStringLiteral("T&ag All"), this);
    auto* none = button(QStringLiteral("cmdTagNone"), QStringLiteral("Tag &None"), this);
    close->setToolTip(import_ ? QStringLiteral("Import the tagged files") : QStringLiteral("Close"));
    cancel->setToolTip(QStringLiteral("Cancel the import"));
    add->setToolTip(QStringLiteral("Add an MPX file"));
    remove->setToolTip(QStringLiteral("Remove the current file"));
    all->setToolTip(QStringLiteral("Tag every file"));
    none->setToolTip(QStringLiteral("Untag every file"));
    // An auto-default button takes over Enter while it has the focus; turned off here, so Enter
    // stays with the default button.
    for (QPushButton* b : {cancel, add, remove, all, none}) b->setAutoDefault(false);
    cancel->setVisible(import_);
    setDefaultButton(close);
    // Cancel is hidden when editing, so Close takes its role as well.
    setCancelButton(import_ ? cancel : close);
    connect(close, &QPushButton::clicked, this, [this] {
        // An edit still open in a cell is ended before the dialog closes.
        grdFiles_->leaveCell();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        // Stops the import only: rows added, removed or tagged before this are not put back.
        s_.bContinue = false;
        reject();
    });
    onSignal(add, &QPushButton::clicked, s.errors(), [this](bool) { addFile(); }, objectName());
    onSignal(remove, &QPushButton::clicked, s.errors(), [this](bool) { removeFile(); }, objectName());
    onSignal(all, &QPushButton::clicked, s.errors(), [this](bool) { tagAll(true); }, objectName());
    onSignal(none, &QPushButton::clicked, s.errors(), [this](bool) { tagAll(false); }, objectName());

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grdFiles_);
    auto* row = buttonRow({add, remove, all, none}, Qt::AlignLeft);
    row->addStretch();
    row->addWidget(cancel);
    row->addWidget(close);
    layout->addLayout(row);
    resize(980, 320);
}

void frmMpxDef::followClient() {
    Alias& det = s_.alias(Det);
    s_.myClient = det.eof() ? QString() : det.text(QStringLiteral("clt_code"));
}

// The grid is read again first and then set on the alias's row, so callers position the alias
// before calling this.
void frmMpxDef::refresh() {
    grdFiles_->refresh();
    grdFiles_->syncToAlias();
}

// Ends the open cell edit before the file dialog appears. Choosing no file gives a message and
// adds nothing.
void frmMpxDef::addFile() {
    grdFiles_->leaveCell();
    const QString file = s_.ui().getFile(Filter, QStringLiteral("Locate MPX File"), QStringLiteral("Select"));
    if (file.trimmed().isEmpty()) {
        s_.ui().messageBox(QStringLiteral("Please select a MPX format file for the import"), Buttons::Ok,
                           Icon::Information, Button::Ok, QStringLiteral("Harnwick Message"));
        return;
    }
    Alias& det = s_.alias(Det);
    // desc gets the form's own title, without which the new row would fall outside the filter. The
    // row starts tagged, and its path keeps at most DatapathWidth characters.
    det.append({{QStringLiteral("desc"), title_},
                {QStringLiteral("table_name"), QStringLiteral("MPX")},
                {QStringLiteral("field_name"), QStringLiteral("MPX")},
                {QStringLiteral("use_me"), true},
                {QStringLiteral("datapath"), file.trimmed().left(DatapathWidth)}});
    refresh();
    // Keeps the row refresh() left current and moves to column 1, the data path.
    grdFiles_->setCurrentIndex(grdFiles_->model()->index(grdFiles_->currentIndex().row(), 1));
}

// Replaces the path of the current row only. Unlike addFile, a cancelled choice passes without a
// message.
void frmMpxDef::findFile() {
    Alias& det = s_.alias(Det);
    if (det.eof()) return;
    const QString file = s_.ui().getFile(Filter, QStringLiteral("Locate MPX Files"), QStringLiteral("Select"));
    if (file.trimmed().isEmpty()) return;
    det.replace(QStringLiteral("datapath"), file.trimmed().left(DatapathWidth));
    refresh();
}

// With no current row there is nothing to remove. Afterwards the alias goes to the first remaining
// row, not to the neighbour of the one removed.
void frmMpxDef::removeFile() {
    grdFiles_->leaveCell();
    Alias& det = s_.alias(Det);
    if (det.eof()) return;
    det.remove();
    det.refresh();
    det.goTop();
    refresh();
}

void frmMpxDef::tagAll(bool on) {
    grdFiles_->leaveCell();
    Alias& det = s_.alias(Det);
    // The row is remembered by its record number, because the alias is refreshed after the update;
    // the test for a number above 0 below skips the return when there was no row.
    const qint64 at = det.recno();
    WriteTransaction tx(s_.db(), Role::Data, QString::fromLatin1(ImportLock));
    // The condition is the same as the form's filter, so exactly the definition's rows change. The
    // update bypasses the alias, which must therefore be refreshed before the grid shows the new
    // tags.
    s_.db().exec(QStringLiteral("UPDATE data.imp_det SET use_me = ? WHERE lower(trim(desc)) = lower(?)"),
                 {on ? 1 : 0, title_});
    tx.commit();
    det.refresh();
    if (at > 0) det.go(at);
    refresh();
}

// The result is tested so that a dialog already accepted leaves bContinue as it was; closing in
// "Edit" mode does not touch it either.
void frmMpxDef::closeEvent(QCloseEvent* e) {
    // the frame in "Import" mode is Cancel: nothing is imported
    if (import_ && result() != QDialog::Accepted) s_.bContinue = false;
    Dialog::closeEvent(e);
}

// An empty mode means "Import". The dialog's result is not returned: the caller learns of a cancel
// from s.bContinue.
void mpx_def(Session& s, const QString& mode, const QString& title, QWidget* parent) {
    frmMpxDef dlg(s, mode.isEmpty() ? QStringLiteral("Import") : mode, title, parent);
    s.ui().execDialog(dlg);
}

} // namespace qv
