/*
 * Runs a four-stage export wizard and the export that follows it. The form keeps its answers in a
 * one-row temporary table bound to its boxes and its stage number in the session; moving between
 * stages commits the boxes, picks the next stage from the chosen group and redraws the form. At
 * the last stage the row is read into an ExportChoices and handed to runExport, which tests the
 * folder, branches on the format, then offers to purge projects if lists of removed pairs exist.
 * When runExport returns false the form stays open at that stage, with its answers kept.
 */
#include "exchange/export.h"

#include "data/opendata.h"
#include "exchange/copydata.h"
#include "exchange/formats.h"
#include "platform/desktop/helpviewer.h"
#include "platform/session.h"
#include "platform/ui/bound.h"
#include "platform/ui/forms.h"
#include "platform/ui/mainwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QShortcut>
#include <QTextEdit>
#include <QVBoxLayout>

namespace qv::exchange {

namespace {

const QString Module = QStringLiteral("export");
// The table name is fixed and the stage lives in the session, so two wizards in one session would
// share both. openExport keeps to one by bringing an open form forward.
const QString StateTable = QStringLiteral("exp_state");

struct Group {
    const char* caption;
    QStringList tables;
};

// The position in this list is the group number, counted from 1: it is the value kept in the state
// row, and groupHasSheets relies on the three groups with sheet tables coming first. A new group
// put among them would shift the stages shown. The access log is in its own group only; "All"
// leaves it out.
const QList<Group>& groups() {
    static const QList<Group> g{
        {"All",
         {"time_pri", "time_sec", "expn_pri", "expn_sec", "client", "project", "proj_sec", "activity", "actstaff", "uplifts",
          "vat_rate", "charge", "months", "job", "employee", "department"}},
        {"Timesheet Data", {"time_pri", "time_sec"}},
        {"Expense Sheets", {"expn_pri", "expn_sec"}},
        {"Client / Project / Activity Data", {"client", "project", "proj_sec", "activity", "actstaff"}},
        {"Staff Data", {"job", "employee", "department"}},
        {"Access Log", {"logfile"}},
    };
    return g;
}

// The text in next carries no ampersand, because stage1 puts one in front of it.
struct StageText {
    const char* heading;
    QString description;
    const char* next;
};

// Stage 1 has no case of its own: it falls to the default, as would a number outside 2 to 4.
StageText stageText(int stage) {
    switch (stage) {
    case 2:
        return {"Stage 1A- Choose the timesheet export options",
                QStringLiteral("You may choose to export all timesheet data, or only data where the timesheets have been "
                               "authorised.\n\nYou may also specify the range of dates for the export operation.  Note "
                               "that dates will be rounded to the nearest whole week for Timesheets and whole period for "
                               "Expense sheets.\n\nYou may also elect to remove exported data from the live database by "
                               "choosing the delete option."),
                "Next"};
    case 3:
        return {"Stage 2 - Choose the format for the export",
                QStringLiteral("Choose the format for the exported data. By default the data is exported as DBF tables "
                               "in the current layout. Choices include Excel and Lotus spreadsheets, which are ideal for "
                               "some forms of analysis.  Otherwise you may choose ASCII text which will import into most "
                               "planning and scheduling packages."),
                "Next"};
    case 4:
        return {"Stage 3 - Choose the folder to receive the data",
                QStringLiteral("Choose the disk drive and folder (directory) in which to place the exported data.  By "
                               "default this will be the path specified in the Path to Archive Data which is set up "
                               "under the Configuration option of the Main Menu."),
                "Export"};
    default:
        return {"Stage 1 - Choose what to export", QStringLiteral("Choose the Quorvella tables that you wish to export. "),
                "Next"};
    }
}

} // namespace

// The captions keep the order of groups(), so the option at position n stands for group n.
QStringList groupCaptions() {
    QStringList l;
    for (const Group& g : groups()) l << QLatin1String(g.caption);
    return l;
}

// Group 5, for example, reads entry 4 of the list: job, employee and department. A number out of
// range gives an empty list, for which runExport copies no table.
QStringList groupTables(int group) { return group >= 1 && group <= groups().size() ? groups().at(group - 1).tables : QStringList(); }

bool groupHasSheets(int group) { return group >= 1 && group <= 3; }

// Staff Data (5) goes from stage 1 straight to 3, since the range, status and removal apply to
// sheets only, while Expense Sheets (3) goes to 2. From 2 on the stage rises by one and stops at
// 4.
int nextStage(int group, int stage) {
    if (stage == 1) return groupHasSheets(group) ? 2 : 3;
    return std::min(stage + 1, 4);
}

// Mirrors nextStage, so that Back passes over stage 2 for the same groups: from 3, group 4 returns
// to 1 and group 2 returns to 2. Stage 1 leads back to itself.
int backStage(int group, int stage) {
    if (stage <= 2) return 1;
    if (stage == 3) return groupHasSheets(group) ? 2 : 1;
    return 3;
}

// Blank text is refused before any path is made from it. Callers should use the returned path
// rather than the text, as it is absolute and has its separator added.
std::optional<QString> exportFolder(const Session& s, const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    const QString path = absoluteFolder(s, t);
    const QFileInfo fi(path);
    if (!fi.exists() || !fi.isDir()) return std::nullopt;
    return withSeparator(path);
}

bool runExport(Session& s, const ExportChoices& c, const std::function<bool()>& mpx) {
    Ui& ui = s.ui();
    // The folder is tested before the format is looked at, so the MPX and Vandry exports need an
    // existing folder too, although only the table copies are given it.
    const std::optional<QString> folder = exportFolder(s, c.folder);
    if (!folder) {
        ui.messageBox(QStringLiteral("Invalid path for data export"), Buttons::Ok, Icon::Exclamation, Button::Ok,
                      QStringLiteral("Export Error"));
        return false;
    }
    const FormatEntry entry = formatOf(c.format);
    if (entry.kind == FormatKind::Mpx) {
        // An empty function is tested first because calling one throws. A false result also ends
        // here, before the completion message, and leaves the wizard open.
        if (!mpx || !mpx()) {
            ui.messageBox(QStringLiteral("The MPX export is not yet available"), Buttons::Ok, Icon::Exclamation, Button::Ok,
                          QStringLiteral("Export Error"));
            return false;
        }
    } else if (entry.kind == FormatKind::Vandry) {
        ui.waitWindow(QStringLiteral("Exporting Timesheet Data to Vandry ...."));
        s.errors().run(QStringLiteral("Write VDY_ACTS"), [&] { writeVdyActs(s); }, Module);
        ui.clearWait();
    } else {
        // One run serves all tables of the group, so that finish() can hold back the removal until
        // every file is written and read back, and one failed copy stops the removal for all of
        // them.
        ExportRun run(s);
        for (const QString& t : groupTables(c.group)) {
            // Only sheet tables get the range, status and removal flag. The others take the
            // default CopyArgs, whose deletion is 0, so ticking the delete box in group "All"
            // leaves clients, projects and staff in place.
            if (isSheetTable(t))
                run.copydata(*folder, t, entry.file, {c.first, c.last, c.deletion ? 1 : 0, c.status});
            else
                run.copydata(*folder, t, entry.file);
        }
        // finish() is called only when a copy asked for removal, so a plain export shows no
        // message about deletion.
        if (run.deletionAsked() && !run.finish())
            ui.messageBox(QStringLiteral("Nothing was deleted from the live database."), Buttons::Ok, Icon::Exclamation,
                          Button::Ok, QStringLiteral("Quorvella"));
    }
    // The lists are looked for in the session after the run has gone out of scope. del_proj reads
    // them, so they are closed after it, and also when the answer is No; left open, they would
    // bring the question up again at the next export.
    if (hasPairLists(s)) {
        if (ui.messageBox(QStringLiteral("Please confirm that you wish to delete unused projects and clients"),
                          Buttons::YesNo, Icon::Question, Button::No, QStringLiteral("Quorvella Confirmation")) == Button::Yes)
            s.errors().run(QStringLiteral("Delete unused projects"), [&] { del_proj(s); }, Module);
        closePairLists(s);
    }
    ui.messageBox(QStringLiteral("The data export is complete"), Buttons::Ok, Icon::Information, Button::Ok,
                  QStringLiteral("Quorvella"));
    return true;
}

// ---- the form --------------------------------------------------------------------

frmExport::frmExport(Session& s, std::function<bool()> mpx, QWidget* parent) : QWidget(parent), s_(s), mpx_(std::move(mpx)) {
    setObjectName(QStringLiteral("frmExport"));
    setWindowTitle(QStringLiteral("Export Wizard"));
    setWindowIcon(QIcon(QDir(s_.programFolder).filePath(QStringLiteral("harnwick.ico"))));
    // Closing also deletes the form, so a pointer to it must not be kept past close().
    setAttribute(Qt::WA_DeleteOnClose);
    setHelpTopic(this, QString::fromLatin1(HelpTopic));

    // The wizard's state is a one-row work table, so that its boxes are bound controls.
    Database& db = s_.db();
    db.createTable(Role::Temp,
                   TableDef{StateTable,
                            {{"needs", 'N', 1, 0},
                             {"ts_type", 'N', 1, 0},
                             {"delete_data", 'N', 1, 0},
                             {"from_date", 'D', 8, 0},
                             {"to_date", 'D', 8, 0},
                             {"format", 'C', 60, 0},
                             {"data_path", 'C', 254, 0}}},
                   true);
    state_ = std::make_unique<Alias>(db, StateTable);
    // The configuration may already be open in this session; it is opened only if it is not, and
    // the form leaves it open.
    if (!s_.hasAlias(QStringLiteral("config"))) s_.openAlias(QStringLiteral("config"));
    Alias& cfg = s_.alias(QStringLiteral("config"));
    // An empty archive path stays empty, without a separator, so exportFolder refuses it until a
    // folder is entered.
    const QString arch = cfg.text(QStringLiteral("cfg_arch")).trimmed();
    {
        WriteTransaction tx(db, Role::Temp);
        // The starting answers: group 1 (All), every status, no removal, from the configured first
        // date to today, in the first format of the list.
        state_->append({{"needs", 1},
                        {"ts_type", 1},
                        {"delete_data", 0},
                        {"from_date", cfg.value(QStringLiteral("cfg_first")).toDate()},
                        {"to_date", s_.today()},
                        {"format", exportFormats().first().text},
                        {"data_path", arch.isEmpty() ? QString() : withSeparator(arch)}});
        tx.commit();
    }
    // The stage outlives the form in the session, so each new wizard must reset it before stage1()
    // reads it below.
    s_.nStage = 1;

    bind_ = new Bindings(s_, this);
    lblHeading = label(QStringLiteral("lblHeading"), {}, this);
    QFont f = lblHeading->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    lblHeading->setFont(f);
    edtDescription = new QTextEdit(this);
    edtDescription->setObjectName(QStringLiteral("edtDescription"));
    edtDescription->setReadOnly(true);
    edtDescription->setFocusPolicy(Qt::NoFocus);
    edtDescription->setFixedHeight(110);

    opgExportNeeds = bind_->optionGroup(QStringLiteral("opgExportNeeds"), *state_, QStringLiteral("needs"), groupCaptions());
    // The second option is stored as 2, the value CopyArgs takes for authorised sheets only, so
    // the order of these two captions matters.
    opgTimesheetType = bind_->optionGroup(QStringLiteral("opgTimesheetType"), *state_, QStringLiteral("ts_type"),
                                          {QStringLiteral("All"), QStringLiteral("Authorised Timesheets")});
    chkDeleteData = bind_->checkBox(QStringLiteral("chkDeleteData"), QStringLiteral("Delete exported data from live database"),
                                    *state_, QStringLiteral("delete_data"));
    lblBetween = label(QStringLiteral("lblBetween"), QStringLiteral("Export data between"), this);
    txtFromDate = bind_->textBox(QStringLiteral("txtFromDate"), *state_, QStringLiteral("from_date"));
    lblAnd = label(QStringLiteral("lblAnd"), QStringLiteral("and"), this);
    txtToDate = bind_->textBox(QStringLiteral("txtToDate"), *state_, QStringLiteral("to_date"));
    lblFormat = label(QStringLiteral("lblFormat"), QStringLiteral("Format for exported data"), this);
    // The row holds the format's text, not its position; runExport turns the text back into an
    // entry with formatOf.
    cmbFormat = bind_->comboBox(QStringLiteral("cmbFormat"), *state_, QStringLiteral("format"), texts(exportFormats()), true);
    lblDataPath = label(QStringLiteral("lblDataPath"), QStringLiteral("Path for exported data"), this);
    txtDataPath = bind_->textBox(QStringLiteral("txtDataPath"), *state_, QStringLiteral("data_path"));
    cmdPath = button(QStringLiteral("cmdPath"), QStringLiteral("Path"), this);
    cmdBack = button(QStringLiteral("cmdBack"), QStringLiteral("< &Back"), this);
    cmdNext = button(QStringLiteral("cmdNext"), QStringLiteral("&Next"), this);
    cmdNext->setDefault(true);
    cmdCancel = button(QStringLiteral("cmdCancel"), QStringLiteral("Cancel"), this);
    cmdHelp = button(QStringLiteral("cmdHelp"), QStringLiteral("&Help"), this);
    cmbFormat->setMinimumContentsLength(28);
    txtDataPath->setMinimumWidth(320);

    onSignal(cmdNext, &QPushButton::clicked, s_.errors(), [this](bool) { next(); }, Module);
    onSignal(cmdBack, &QPushButton::clicked, s_.errors(), [this](bool) { back(); }, Module);
    onSignal(cmdPath, &QPushButton::clicked, s_.errors(), [this](bool) { choosePath(); }, Module);
    // Cancel closes without committing the boxes; the answers go with the work table.
    connect(cmdCancel, &QPushButton::clicked, this, &QWidget::close);
    connect(cmdHelp, &QPushButton::clicked, this, [this] { Q_EMIT helpRequested(QString::fromLatin1(HelpTopic)); });
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this, this,
                             [this] { Q_EMIT helpRequested(QString::fromLatin1(HelpTopic)); });
    // The default context would answer F1 anywhere in the main window. This one answers only while
    // the focus is in the form or one of its children.
    f1->setContext(Qt::WidgetWithChildrenShortcut);

    auto* dates = new QHBoxLayout;
    dates->addWidget(lblBetween);
    dates->addWidget(txtFromDate);
    dates->addWidget(lblAnd);
    dates->addWidget(txtToDate);
    dates->addStretch();
    auto* fmt = new QHBoxLayout;
    fmt->addWidget(lblFormat);
    fmt->addWidget(cmbFormat);
    fmt->addStretch();
    auto* path = new QHBoxLayout;
    path->addWidget(lblDataPath);
    path->addWidget(txtDataPath, 1);
    path->addWidget(cmdPath);

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(lblHeading);
    lay->addWidget(edtDescription);
    lay->addWidget(opgExportNeeds);
    lay->addWidget(opgTimesheetType);
    lay->addWidget(chkDeleteData);
    lay->addLayout(dates);
    lay->addLayout(fmt);
    lay->addLayout(path);
    lay->addStretch(1);
    lay->addLayout(buttonRow({cmdHelp, cmdBack, cmdNext, cmdCancel}));
    // The form is not visible yet, so this call sets texts and visibility but no focus; openExport
    // calls it again once the form has its window.
    stage1();
    // one size for every stage: the tallest is the first
    setMinimumWidth(560);
    resize(sizeHint().expandedTo(QSize(560, 0)));
}

frmExport::~frmExport() {
    // The alias is released before the table it is open on is dropped. A failed drop is swallowed
    // because an exception leaving a destructor would end the program.
    state_.reset();
    try {
        s_.db().dropTable(Role::Temp, StateTable);
    } catch (...) {
    }
}

void frmExport::stage1() {
    const int n = s_.nStage;
    const StageText t = stageText(n);
    lblHeading->setText(QLatin1String(t.heading));
    edtDescription->setPlainText(t.description);
    // The ampersand makes the first letter the shortcut: Alt+N for Next, Alt+E for Export.
    cmdNext->setText(QLatin1Char('&') + QLatin1String(t.next));
    auto show = [](QWidget* w, bool on) {
        w->setVisible(on);
        w->setEnabled(on);
    };
    show(opgExportNeeds, n == 1);
    // The casts give the list one element type; the compiler cannot deduce it from pointers to
    // different classes.
    for (QWidget* w : {static_cast<QWidget*>(opgTimesheetType), static_cast<QWidget*>(chkDeleteData),
                       static_cast<QWidget*>(lblBetween), static_cast<QWidget*>(txtFromDate),
                       static_cast<QWidget*>(lblAnd), static_cast<QWidget*>(txtToDate)})
        show(w, n == 2);
    show(lblFormat, n == 3);
    show(cmbFormat, n == 3);
    show(lblDataPath, n == 4);
    show(txtDataPath, n == 4);
    show(cmdPath, n == 4);
    QWidget* first = n == 1 ? static_cast<QWidget*>(opgExportNeeds)
                     : n == 2 ? static_cast<QWidget*>(opgTimesheetType)
                     : n == 3 ? static_cast<QWidget*>(cmbFormat)
                              : static_cast<QWidget*>(txtDataPath);
    if (isVisible()) first->setFocus();
}

// Reads the state row, not the boxes, so what was just typed counts only after bind_->commit().
ExportChoices frmExport::choices() const {
    ExportChoices c;
    c.group = int(state_->value(QStringLiteral("needs")).toLongLong());
    c.status = int(state_->value(QStringLiteral("ts_type")).toLongLong());
    c.deletion = state_->value(QStringLiteral("delete_data")).toLongLong() == 1;
    c.first = state_->value(QStringLiteral("from_date")).toDate();
    c.last = state_->value(QStringLiteral("to_date")).toDate();
    c.format = state_->text(QStringLiteral("format"));
    c.folder = state_->text(QStringLiteral("data_path"));
    return c;
}

void frmExport::next() {
    // A refused commit keeps the stage, so neither a move nor the export starts from values the
    // row did not take.
    if (!bind_->commit()) return;
    if (s_.nStage < 4) {
        s_.nStage = nextStage(choices().group, s_.nStage);
        stage1();
        return;
    }
    if (runExport(s_, choices(), mpx_)) close();
}

// Commits as next() does, so answers given on the stage being left are still there on return.
void frmExport::back() {
    if (!bind_->commit()) return;
    s_.nStage = backStage(choices().group, s_.nStage);
    stage1();
}

void frmExport::choosePath() {
    // Commits first, so that the folder dialog starts from the path just typed.
    bind_->commit();
    const QString dir = s_.ui().getDir(state_->text(QStringLiteral("data_path")),
                                       QStringLiteral("Choose path for exported data"));
    {
        WriteTransaction tx(s_.db(), Role::Temp);
        state_->replace(QStringLiteral("data_path"), dir);
        tx.commit();
    }
    // The row was changed behind the box, so the box is reloaded to show the new folder.
    bind_->refresh();
    txtDataPath->setFocus();
}

void frmExport::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // The form is a plain widget, not a dialog, so the default button does not answer Return by
    // itself. At stage 4 this key starts the export. The call is guarded here because it does not
    // come through onSignal.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        runGuarded(s_.errors(), [this] { next(); }, Module);
        return;
    }
    QWidget::keyPressEvent(e);
}

// Returns null when the wizard was already open; the mpx passed is then dropped and the open form
// keeps its own. A returned form is valid only until it closes.
frmExport* openExport(Session& s, MainWindow& w, std::function<bool()> mpx) {
    if (QWidget* open = w.screen(QStringLiteral("frmExport"))) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(open->parentWidget())) sub->raise();
        open->setFocus();
        return nullptr;
    }
    auto* form = new frmExport(s, std::move(mpx));
    QMdiSubWindow* sub = w.addScreen(form);
    // no minimise or maximise button
    sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                        Qt::WindowCloseButtonHint);
    form->stage1();
    return form;
}

} // namespace qv::exchange
