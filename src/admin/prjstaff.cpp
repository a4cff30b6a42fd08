/*
 * Runs the screen that allocates staff to a project or to one activity. A prepare function first
 * puts the codes in the session, filters actstaff and rebuilds staffavl; the form then opens its
 * two grids on those aliases. Assigning copies ticked staffavl rows into actstaff and releasing
 * deletes ticked actstaff rows, both by direct SQL, after which the aliases and grids are brought
 * up to date. The actstaff filter decides what the bulk actions touch, so it must stay in place
 * while the form is open. Both ways out go through leave(), which can refuse.
 */
#include "admin/prjstaff.h"

#include "admin/admscreens.h"
#include "admin/commit.h"
#include "platform/session.h"
#include "platform/ui/grid.h"
#include "platform/ui/menu.h"
#include "screens/finder.h"

#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

namespace {

const QString Avail = QStringLiteral("staffavl");
const QString Alloc = QStringLiteral("actstaff");

} // namespace

// The field list is taken from the employee definition at run time, so a field added to employee
// reaches staffavl with no change here. The same quoted list serves the INSERT and the SELECT,
// which keeps the columns paired; the constant 1 ticks everybody at the start.
void buildStaffAvailable(Session& s) {
    Database& db = s.db();
    TableDef staff = s.alias(QStringLiteral("employee")).def();
    TableDef def;
    def.name = Avail;
    def.fields.append(FieldDef{QStringLiteral("tagged"), 'L', 1, 0});
    QStringList cols;
    for (const FieldDef& f : staff.fields) {
        def.fields.append(f);
        cols << quoteIdent(f.name);
    }
    // The alias of an earlier visit is closed before its table is made anew, and opened again only
    // after the commit.
    if (s.hasAlias(Avail)) s.alias(Avail).close();
    {
        WriteTransaction tx(db);
        db.createTable(Role::Temp, def, true);
        db.exec(QStringLiteral("INSERT INTO %1 (tagged, %2) SELECT 1, %2 FROM %3 ORDER BY emp_code")
                    .arg(db.qualified(Avail), cols.join(QStringLiteral(", ")), db.qualified(QStringLiteral("employee"))));
        tx.commit();
    }
    Alias& a = s.openAlias(Avail);
    a.setOrderFields({QStringLiteral("emp_code")});
    a.goTop();
}

// Reads the current project row, so project must already stand on the project wanted. The activity
// code and reference are emptied so that values from an earlier activity visit do not remain in
// the session.
void prepareProjectAllocation(Session& s) {
    const Alias& p = s.alias(QStringLiteral("project"));
    s.myClient = p.text(QStringLiteral("clt_code"));
    s.myProject = p.text(QStringLiteral("prj_code"));
    s.myActivity.clear();
    s.myActRef = 0;
    Alias& a = s.alias(Alloc);
    a.setFilter(Predicate::equals(QStringLiteral("clt_code"), s.myClient) &&
                Predicate::equals(QStringLiteral("prj_code"), s.myProject));
    buildStaffAvailable(s);
    a.goTop();
}

// Takes its codes from the current activity row. The filter lets through the rows of this activity
// and also those with a blank act_code, which belong to the whole project; both kinds can
// therefore be tagged and released from the activity screen.
void prepareActivityAllocation(Session& s) {
    const Alias& act = s.alias(QStringLiteral("activity"));
    s.myClient = act.text(QStringLiteral("clt_code"));
    s.myProject = act.text(QStringLiteral("prj_code"));
    s.myActivity = act.text(QStringLiteral("act_code"));
    s.myActRef = act.value(QStringLiteral("act_ref")).toLongLong();
    Alias& a = s.alias(Alloc);
    // The brackets hold the OR together. releaseTagged() and tagAllocated() paste the filter's SQL
    // into their own WHERE clauses, so a condition with OR has to carry its own.
    a.setFilter(Predicate::equals(QStringLiteral("clt_code"), s.myClient) &&
                Predicate::equals(QStringLiteral("prj_code"), s.myProject) &&
                Predicate{QStringLiteral("(\"act_code\" = ? OR \"act_code\" = '')"), {s.myActivity}});
    buildStaffAvailable(s);
    a.goTop();
}

// Needs the staffavl alias open and project or activity on the right row, because the title and
// both grids are made from them at once. The mode is fixed here for the life of the form.
AllocateStaff::AllocateStaff(Session& s, bool activityMode, QWidget* parent)
    : Dialog(parent), s_(s), activity_(activityMode) {
    setObjectName(activity_ ? QStringLiteral("actstaff") : QStringLiteral("prjstaff"));
    setWindowTitle(activity_ ? QStringLiteral("Allocate Staff to Activities") : QStringLiteral("Allocate Staff to Projects"));
    setWindowIcon(QIcon(QDir(s.programFolder).filePath(QStringLiteral("harnwick.ico"))));
    setModal(true);
    const QString actTerm = s.vocabTerm(5).trimmed();
    const QString subTerm = s.vocabTerm(6).trimmed();

    if (activity_) {
        const Alias& act = s.alias(QStringLiteral("activity"));
        lblTitle_ = label(QStringLiteral("lblTitle"), actTerm + QStringLiteral(" : ") +
                                                          act.text(QStringLiteral("act_code")).trimmed() +
                                                          QStringLiteral("    ") + act.text(QStringLiteral("act_desc")),
                          this);
    } else {
        const Alias& p = s.alias(QStringLiteral("project"));
        lblTitle_ = label(QStringLiteral("lblTitle"), QStringLiteral("Project:   ") + p.text(QStringLiteral("prj_code")).trimmed() +
                                                          QStringLiteral("    ") + p.text(QStringLiteral("prj_desc")),
                          this);
    }

    // Both grids are made without a parent; the group box layout they are added to in side() takes
    // them over, and they are deleted with the form.
    grdAvail_ = new Grid(s, s.alias(Avail));
    grdAvail_->setObjectName(QStringLiteral("grdAvail"));
    grdAvail_->setStatusTip(QStringLiteral("Staff Available for the Project"));
    GridColumn tag{QStringLiteral("tagged"), {}, QStringLiteral(" ")};
    tag.tick = true;
    tag.width = 28;
    grdAvail_->addColumn(tag);
    grdAvail_->addColumn({QStringLiteral("emp_code"), {}, QStringLiteral("Code"), 0, true});
    grdAvail_->addColumn({QStringLiteral("emp_lname"), {}, QStringLiteral("Name"), 0, true});
    grdAvail_->horizontalHeader()->setStretchLastSection(true);

    grdAlloc_ = new Grid(s, s.alias(Alloc));
    grdAlloc_->setObjectName(QStringLiteral("grdAlloc"));
    grdAlloc_->addColumn(tag);
    grdAlloc_->addColumn({QStringLiteral("emp_code"), {}, QStringLiteral("Code"), 0, true});
    grdAlloc_->addColumn({QStringLiteral("emp_lname"), {}, QStringLiteral("Name"), 0, true});
    // Only the activity screen has the sub-activity column, with its look-up.
    if (activity_) {
        GridColumn sub{QStringLiteral("sub_act"), {}, subTerm};
        sub.lookup = [this] { lookupSubActivity(); };
        grdAlloc_->addColumn(std::move(sub));
    }
    GridColumn cost{QStringLiteral("emp_cost"), {}, QStringLiteral("Cost")};
    cost.format.inputMask = QStringLiteral("####.##");
    grdAlloc_->addColumn(cost);
    GridColumn charge{QStringLiteral("emp_chg"), {}, QStringLiteral("Charge")};
    charge.format.inputMask = QStringLiteral("####.##");
    grdAlloc_->addColumn(charge);
    grdAlloc_->addColumn({QStringLiteral("emp_hours"), {}, QStringLiteral("Hours")});
    grdAlloc_->addColumn({QStringLiteral("emp_from"), {}, QStringLiteral("From")});
    grdAlloc_->addColumn({QStringLiteral("emp_to"), {}, QStringLiteral("To")});
    // Without this filter the form would not see Enter pressed in a grid before the default button
    // could act on it.
    for (Grid* g : {grdAvail_, grdAlloc_}) g->installEventFilter(this);

    // Builds one half of the window: heading, grid and its two tag buttons. The avail flag is
    // copied into the handlers and decides whether they tag staffavl or actstaff; the prefix keeps
    // the object names of the two halves apart.
    auto side = [this](const QString& heading, Grid* grid, const char* prefix, bool avail) {
        auto* box = new QGroupBox(heading, this);
        box->setObjectName(QStringLiteral("grp%1").arg(QLatin1String(prefix)));
        auto* l = new QVBoxLayout(box);
        l->addWidget(grid);
        QPushButton* all = button(QStringLiteral("cmdTagAll%1").arg(QLatin1String(prefix)), QStringLiteral("Tag &All"), box);
        QPushButton* none = button(QStringLiteral("cmdTagNone%1").arg(QLatin1String(prefix)), QStringLiteral("Tag &None"), box);
        // An auto-default button in a QDialog becomes the default when it has the focus, so this
        // is turned off to leave Release Tagged as the one default.
        for (QPushButton* b : {all, none}) b->setAutoDefault(false);
        onSignal(all, &QPushButton::clicked, s_.errors(), [this, avail](bool) { avail ? tagAvailable(true) : tagAllocated(true); }, objectName());
        onSignal(none, &QPushButton::clicked, s_.errors(), [this, avail](bool) { avail ? tagAvailable(false) : tagAllocated(false); }, objectName());
        l->addLayout(buttonRow({all, none}, Qt::AlignLeft));
        return box;
    };
    auto* grids = new QHBoxLayout;
    grids->addWidget(side(QStringLiteral("Staff Available"), grdAvail_, "Avail", true), 2);
    grids->addWidget(side(activity_ ? QStringLiteral("Staff allocated to ") + actTerm : QStringLiteral("Staff Allocated to Project"),
                          grdAlloc_, "Alloc", false),
                     5);

    QPushButton* assign = button(QStringLiteral("cmdAssign"), QStringLiteral("&Assign Tagged"), this);
    cmdRelease_ = button(QStringLiteral("cmdRelease"), QStringLiteral("&Release Tagged"), this);
    QPushButton* exit = button(QStringLiteral("cmdExit"), QStringLiteral("E&xit"), this);
    QPushButton* help = helpButton(s, [this] { return helpTopic(); }, this);
    for (QPushButton* b : {assign, exit, help}) b->setAutoDefault(false);
    setDefaultButton(cmdRelease_);
    onSignal(assign, &QPushButton::clicked, s.errors(), [this](bool) { assignTagged(); }, objectName());
    onSignal(cmdRelease_, &QPushButton::clicked, s.errors(), [this](bool) { releaseTagged(); }, objectName());
    // Exit closes with accept() only when leave() agrees; otherwise the form stays open.
    onSignal(exit, &QPushButton::clicked, s.errors(), [this](bool) {
        if (leave()) accept();
    }, objectName());

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblTitle_);
    layout->addLayout(grids, 1);
    layout->addLayout(buttonRow({assign, cmdRelease_, exit, help}));
    resize(980, 460);
}

QString AllocateStaff::helpTopic() const {
    return activity_ ? QStringLiteral("Assigning Staff to Activities") : QStringLiteral("Assigning Staff to Projects");
}

// Reloads both grids and puts each on its alias's current row. Call it after the aliases have been
// moved or refreshed, since it takes its position from them.
void AllocateStaff::refreshBoth(Grid* focus) {
    for (Grid* g : {grdAvail_, grdAlloc_}) {
        g->refresh();
        g->syncToAlias();
    }
    if (focus) focus->setFocus(Qt::OtherFocusReason);
}

// Ticks or clears the whole of staffavl, which is given no filter here. The UPDATE goes round the
// alias, hence the refresh of the alias first and of the grids after it.
void AllocateStaff::tagAvailable(bool on) {
    Alias& a = s_.alias(Avail);
    WriteTransaction tx(s_.db());
    s_.db().exec(QStringLiteral("UPDATE %1 SET tagged = ?").arg(s_.db().qualified(Avail)), {on ? 1 : 0});
    tx.commit();
    a.refresh();
    refreshBoth(grdAvail_);
}

void AllocateStaff::tagAllocated(bool on) {
    // The cell being edited has to be left before the SQL runs; if it cannot be, nothing is
    // changed. Assigning, releasing and leaving begin with the same step.
    if (!grdAlloc_->leaveCell()) return;
    Alias& a = s_.alias(Alloc);
    const Predicate& view = a.filter();
    WriteTransaction tx(s_.db());
    // Limits the update to the rows on show, so that allocations of other projects keep their
    // tags. The tag value is bound first because its placeholder comes before those of the filter.
    s_.db().exec(QStringLiteral("UPDATE %1 SET tagged = ?%2")
                     .arg(s_.db().qualified(a.table()), view.isEmpty() ? QString() : QStringLiteral(" WHERE ") + view.sql),
                 QVariantList{on ? 1 : 0} + view.params);
    tx.commit();
    a.refresh();
    refreshBoth(grdAlloc_);
}

// Adds one actstaff row for each ticked employee, with zero hours and no tag, and with cost and
// charge taken from the staff record (0 when NULL). The project or activity supplies the codes,
// titles and proposed dates, which the user can then alter in the grid.
void AllocateStaff::assignTagged() {
    if (!grdAlloc_->leaveCell()) return;
    Database& db = s_.db();
    const Alias& p = s_.alias(QStringLiteral("project"));
    // The list must match the eight placeholders of the SELECT in order: client, project, title,
    // activity reference, code and description, then from and to. Both branches add five values to
    // these three, so the dates are at 6 and 7 in either mode.
    QVariantList params{s_.myClient, s_.myProject, p.text(QStringLiteral("prj_desc"))};
    QString acts, dates;
    if (activity_) {
        const Alias& act = s_.alias(QStringLiteral("activity"));
        params << s_.myActRef << s_.myActivity << act.text(QStringLiteral("act_desc"))
               << act.value(QStringLiteral("act_from")) << act.value(QStringLiteral("act_to"));
    } else {
        const QString none(QLatin1String(""));   // an empty text, never NULL
        params << 0 << none << none << p.value(QStringLiteral("prj_sstart")) << p.value(QStringLiteral("prj_send"));
    }
    // A valid date is stored as ISO text, for example 2 March 2020 as 2020-03-02. A missing one
    // becomes an empty text, which leave() finds as an incomplete date, so a project without
    // scheduled dates makes the user fill them in before leaving.
    for (int i = 6; i < 8; ++i) {
        const QDate d = params[i].toDate();
        params[i] = d.isValid() ? d.toString(Qt::ISODate) : QString(QLatin1String(""));
    }
    {
        WriteTransaction tx(db);
        db.exec(QStringLiteral("INSERT INTO %1 (clt_code, prj_code, prj_desc, act_ref, act_code, act_desc, emp_from, emp_to, "
                               "sub_act, emp_code, emp_lname, emp_cost, emp_chg, emp_hours, emp_old_hr, tagged) "
                               "SELECT ?, ?, ?, ?, ?, ?, ?, ?, '', emp_code, emp_lname, COALESCE(emp_cost, 0), "
                               "COALESCE(emp_charge, 0), 0, 0, 0 FROM %2 WHERE tagged <> 0 ORDER BY emp_code")
                    .arg(db.qualified(Alloc), db.qualified(Avail)),
                params);
        tx.commit();
    }
    s_.alias(Alloc).goTop();
    s_.alias(Avail).goTop();
    refreshBoth(grdAvail_);
}

// Deletes the tagged rows that the filter shows; a tagged row of another project is outside it and
// stays. Both aliases then go to their first rows, since the current allocation may have been
// among those deleted.
void AllocateStaff::releaseTagged() {
    if (!grdAlloc_->leaveCell()) return;
    Alias& a = s_.alias(Alloc);
    const Predicate& view = a.filter();
    {
        WriteTransaction tx(s_.db());
        s_.db().exec(QStringLiteral("DELETE FROM %1 WHERE tagged <> 0%2")
                         .arg(s_.db().qualified(a.table()), view.isEmpty() ? QString() : QStringLiteral(" AND ") + view.sql),
                     view.params);
        tx.commit();
    }
    a.goTop();
    s_.alias(Avail).goTop();
    refreshBoth(grdAvail_);
}

// Finishes the cell, then looks for an allocation without a start or end date, then offers the
// commitment. A missing date gives a message and false, before any question about budgets.
// Answering No to the commitment still returns true: it skips commit() but does not hold the
// screen open.
bool AllocateStaff::leave() {
    if (!grdAlloc_->leaveCell()) return false;
    Database& db = s_.db();
    Alias& a = s_.alias(Alloc);
    const Predicate& view = a.filter();
    // The activity screen does not test the allocations to the whole project.
    Predicate undated{QStringLiteral("(COALESCE(emp_from, '') = '' OR COALESCE(emp_to, '') = '')"), {}};
    if (activity_) {
        const Alias& act = s_.alias(QStringLiteral("activity"));
        // The codes come from the activity row itself and are added to whatever filter is in
        // force, so only rows that pass both are tested.
        undated = undated && Predicate::equals(QStringLiteral("clt_code"), act.text(QStringLiteral("clt_code"))) &&
                  Predicate::equals(QStringLiteral("prj_code"), act.text(QStringLiteral("prj_code"))) &&
                  Predicate::equals(QStringLiteral("act_code"), act.text(QStringLiteral("act_code")));
    } else {
        const Alias& p = s_.alias(QStringLiteral("project"));
        // No activity code is tested here, so an undated allocation to any activity of the project
        // also stops the exit.
        undated = undated && Predicate::equals(QStringLiteral("clt_code"), p.text(QStringLiteral("clt_code"))) &&
                  Predicate::equals(QStringLiteral("prj_code"), p.text(QStringLiteral("prj_code")));
    }
    const Predicate scope = view.isEmpty() ? undated : (view && undated);
    // One matching row is enough. A valid scalar means such a row was found; no row gives an
    // invalid one.
    if (db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2 LIMIT 1").arg(db.qualified(a.table()), scope.sql), scope.params)
            .isValid()) {
        s_.ui().messageBox(QStringLiteral("One or more of the date fields are incomplete.  Please enter values"),
                           Buttons::Ok, Icon::None, Button::Ok, QStringLiteral("Harnwick Validation Error"));
        grdAlloc_->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // With no allocations on show there is nothing to commit, and the question is not asked.
    if (a.count() > 0 &&
        s_.ui().messageBox(QStringLiteral("Do you want to commit these hours to the project budgets?"), Buttons::YesNo,
                           Icon::Question, Button::Yes,
                           activity_ ? QStringLiteral("Harnwick Confirmation") : QStringLiteral("Quorvella Confirmation")) ==
            Button::Yes)
        commit(s_);
    return true;
}

// Does nothing without a current allocation, and changes nothing when the finder is closed without
// a choice. The finder starts from the sub-activity already in the cell.
void AllocateStaff::lookupSubActivity() {
    Alias& a = s_.alias(Alloc);
    if (a.eof() || a.recno() <= 0) return;
    const qint64 row = a.recno();   // the allocation current when the look-up opened
    FinderRequest req;
    req.value = a.text(QStringLiteral("sub_act")).trimmed();
    req.key = QStringLiteral("stages");
    req.caption = s_.vocabTerm(6).trimmed();
    req.source = Alloc;
    const FinderResult r = finder(s_, req, this);
    if (!r.found) return;
    // The alias may have moved while the finder was open, so it is put back on the remembered row
    // before the write; otherwise the code could land on another allocation.
    if (a.eof() || a.recno() != row) a.go(row);
    a.replace(QStringLiteral("sub_act"), r.code.trimmed());
}

bool AllocateStaff::eventFilter(QObject* o, QEvent* e) {
    // Enter in a grid confirms the cell (the editor's own work) and never presses Release Tagged.
    if ((o == grdAvail_ || o == grdAlloc_) && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) return true;
    }
    return Dialog::eventFilter(o, e);
}

void AllocateStaff::reject() {
    // The close box leaves as Exit does.
    if (leaving_) return;
    // While leave() has a message box up, a second close request would start it again; the flag
    // makes that request do nothing.
    leaving_ = true;
    // Starts as false, so if leave() ends in an error the window stays open, just as when it
    // refuses.
    bool ok = false;
    runGuarded(s_.errors(), [this, &ok] { ok = leave(); }, objectName());
    leaving_ = false;
    if (ok) Dialog::reject();
}

// The hand-over must come first, since the form's constructor opens its grids on the staffavl and
// actstaff aliases prepared there.
void prjstaff(Session& s, QWidget* parent) {
    prepareProjectAllocation(s);
    AllocateStaff form(s, false, parent);
    s.ui().execDialog(form);
}

} // namespace qv
