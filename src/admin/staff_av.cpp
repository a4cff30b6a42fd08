/*
 * A modal dialog with two pages: one edits an employee's allocations in actstaff, the other lists
 * spare hours of staff with a given skill. Choosing an employee sets emp_ and refilters alloc_,
 * and adding, look-up and the summary then work for emp_. For availability, determine fills an
 * AvailabilitySearch, determineAvailability writes week rows to the temporary table empspare, and
 * spare_ shows them. That table must exist before spare_ opens on it, and spare_ must be released
 * before it is dropped, which done or else the destructor sees to.
 */
#include "admin/staff_av.h"

#include "admin/admscreens.h"
#include "admin/hour_sum.h"
#include "platform/dates.h"
#include "platform/session.h"
#include "platform/ui/grid.h"
#include "screens/finder.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>

namespace qv {

namespace {

const QString Spare = QStringLiteral("empspare");

QString plain(const QVariant& v) { return v.toString().trimmed(); }

} // namespace

// empspare holds one row per week and employee of the latest search. The index has the same fields
// as the order given to spare_, and its statement names the table literally, so a change to Spare
// must be made there too.
void makeEmpSpare(Session& s) {
    Database& db = s.db();
    WriteTransaction tx(db);
    db.createTable(Role::Temp,
                   TableDef{Spare,
                            {{QStringLiteral("period"), 'D', 8, 0},
                             {QStringLiteral("emp_code"), 'C', 10, 0},
                             {QStringLiteral("emp_lname"), 'C', 40, 0},
                             {QStringLiteral("available"), 'N', 12, 0},
                             {QStringLiteral("total"), 'N', 12, 0}}},
                   true);
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS temp.empspare_order ON empspare (period, emp_code)"));
    tx.commit();
}

void dropEmpSpare(Session& s) {
    if (!s.db().tableExists(Role::Temp, Spare)) return;
    WriteTransaction tx(s.db());
    s.db().dropTable(Role::Temp, Spare);
    tx.commit();
}

// q is changed as well as read: dates given the wrong way round are swapped in the caller's copy.
// empspare is not touched until a skilled employee is found, so Incomplete and NoneSkilled leave
// the last result standing.
Availability determineAvailability(Session& s, AvailabilitySearch& q) {
    if (q.skill.trimmed().isEmpty() || !q.from.isValid() || !q.to.isValid()) return Availability::Incomplete;
    if (q.from > q.to) std::swap(q.from, q.to);
    const PlanningCalendar cal = PlanningCalendar::of(s);
    QDate first = cal.first.isValid() ? cal.first : q.from.addDays(-7);
    // first moves by whole weeks so that it stays in line with the calendar's periods. Adding 6
    // before dividing rounds up to the first period on or after the day a week before from: if
    // that day is 23 days ahead, (23 + 6) / 7 gives 4 and first moves 28 days; if it is 21 ahead,
    // first moves 21. A calendar that starts later is left as it is.
    if (first < q.from.addDays(-7)) first = first.addDays((first.daysTo(q.from.addDays(-7)) + 6) / 7 * 7);

    Database& db = s.db();
    QStringList staff;
    // The skill is matched without regard to case or outer blanks, and the rating is a minimum.
    // DISTINCT keeps someone with the skill recorded twice from being listed twice.
    QSqlQuery sk = db.exec(QStringLiteral("SELECT DISTINCT emp_code FROM %1 WHERE UPPER(TRIM(COALESCE(job_code, ''))) = ? "
                                          "AND COALESCE(skl_rate, 0) >= ? AND COALESCE(emp_code, '') <> '' ORDER BY emp_code")
                               .arg(db.qualified(QStringLiteral("skills"))),
                           {q.skill.trimmed().toUpper(), q.rating});
    while (sk.next()) staff << sk.value(0).toString();
    if (staff.isEmpty()) return Availability::NoneSkilled;

    // each employee's spread read before the write, then every week written in one go
    struct Week {
        QDate period;
        QString emp;
        qint64 available;
    };
    QList<Week> weeks;
    for (const QString& emp : staff) {
        const WeekSpread w = spreadAllocations(cal, allocationsOf(s, emp));
        // Hours by week as the spread returned them; a week not in the hash counts as 0, leaving
        // the whole normal week free.
        QHash<QDate, qint64> total;
        for (const WeekRow& r : w.rows) total.insert(r.period, r.total);
        // The list runs up to a week past to. With from and to on the same day and first exactly 7
        // days earlier, that makes three periods: 7 days before, the day itself and 7 days after.
        // The result may go below 0: 40 normal hours less 46 allocated gives -6. Fractions are
        // rounded to whole hours, a half away from zero.
        for (QDate d = first; d <= q.to.addDays(7); d = d.addDays(7))
            weeks.append({d, emp, qint64(std::llround(cal.normal - double(total.value(d, 0))))});
    }
    WriteTransaction tx(db);
    const QString spare = db.qualified(Spare);
    db.exec(QStringLiteral("DELETE FROM %1").arg(spare));
    const QString insert =
        QStringLiteral("INSERT INTO %1 (period, emp_code, emp_lname, available, total) VALUES (?, ?, '', ?, 0)").arg(spare);
    for (const Week& w : weeks) db.exec(insert, {w.period.toString(Qt::ISODate), w.emp, w.available});
    // Surnames are filled in by one statement after the inserts. LIMIT 1 settles a code that is
    // repeated in employee, and COALESCE gives an empty name where the code is missing.
    db.exec(QStringLiteral("UPDATE %1 SET emp_lname = COALESCE((SELECT e.emp_lname FROM %2 e WHERE e.emp_code = "
                           "%1.emp_code LIMIT 1), '')")
                .arg(spare, db.qualified(QStringLiteral("employee"))));
    tx.commit();
    return Availability::Listed;
}

// A project code counts only together with its client; when the pair is not found the row keeps
// its old description.
void copyProjectDesc(Session& s, Alias& alloc) {
    if (alloc.eof() || alloc.recno() <= 0) return;
    Database& db = s.db();
    QSqlQuery q = db.exec(QStringLiteral("SELECT prj_desc FROM %1 WHERE clt_code = ? AND prj_code = ? LIMIT 1")
                              .arg(db.qualified(QStringLiteral("project"))),
                          {alloc.text(QStringLiteral("clt_code")), alloc.text(QStringLiteral("prj_code"))});
    if (q.next()) alloc.replace(QStringLiteral("prj_desc"), q.value(0).toString());
}

// Looks first for the activity under the row's client and project, then for one marked act_global
// with the same code, taking the lowest _recno so that the choice is repeatable. When neither
// exists the row keeps its old act_desc and act_ref.
void copyActivity(Session& s, Alias& alloc) {
    if (alloc.eof() || alloc.recno() <= 0) return;
    Database& db = s.db();
    const QString act = db.qualified(QStringLiteral("activity"));
    const QString code = alloc.text(QStringLiteral("act_code"));
    QSqlQuery q = db.exec(QStringLiteral("SELECT act_desc, act_ref FROM %1 WHERE clt_code = ? AND prj_code = ? AND "
                                         "act_code = ? LIMIT 1").arg(act),
                          {alloc.text(QStringLiteral("clt_code")), alloc.text(QStringLiteral("prj_code")), code});
    if (!q.next()) {
        q = db.exec(QStringLiteral("SELECT act_desc, act_ref FROM %1 WHERE act_global = 1 AND act_code = ? ORDER BY _recno "
                                   "LIMIT 1").arg(act),
                    {code});
        if (!q.next()) return;
    }
    alloc.replace({{QStringLiteral("act_desc"), q.value(0)}, {QStringLiteral("act_ref"), q.value(1)}});
}

// The surname, cost and charge are copied into the allocation as they stand now, with emp_charge
// going to emp_chg. An unknown employee still gets a row, with emp_code alone filled in.
void addAssignment(Session& s, Alias& alloc, const QString& emp) {
    Database& db = s.db();
    QSqlQuery q = db.exec(QStringLiteral("SELECT emp_lname, emp_cost, emp_charge FROM %1 WHERE emp_code = ? LIMIT 1")
                              .arg(db.qualified(QStringLiteral("employee"))),
                          {emp});
    QVariantMap row{{QStringLiteral("emp_code"), emp}};
    if (q.next()) {
        row.insert(QStringLiteral("emp_lname"), q.value(0));
        row.insert(QStringLiteral("emp_cost"), q.value(1));
        row.insert(QStringLiteral("emp_chg"), q.value(2));
    }
    alloc.append(row);
}

namespace {

// A drop-down showing code and title in two columns; the code is the choice.
QComboBox* codeList(const QString& objectName, const QList<std::pair<QString, QString>>& rows, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(objectName);
    auto* model = new QStandardItemModel(int(rows.size()), 2, box);
    for (int r = 0; r < rows.size(); ++r) {
        model->setItem(r, 0, new QStandardItem(rows.at(r).first));
        model->setItem(r, 1, new QStandardItem(rows.at(r).second));
    }
    auto* view = new QTableView(box);
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setShowGrid(false);
    box->setModel(model);
    box->setView(view);
    view->resizeColumnsToContents();
    view->horizontalHeader()->setStretchLastSection(true);
    view->setMinimumWidth(view->horizontalHeader()->length() + 40);
    // Column 0 is what the closed box shows and what itemText, currentText and findText work on,
    // so callers get the code and not the title. Index -1 starts the list with nothing chosen,
    // which determine passes on as an empty skill.
    box->setModelColumn(0);
    box->setCurrentIndex(-1);
    return box;
}

// Table and column names go into the SQL as text, so they must be names fixed in the program, as
// at both calls here. The values are trimmed because chooseEmployee searches the list for a
// trimmed code.
QList<std::pair<QString, QString>> pairs(Session& s, const QString& table, const char* code, const char* desc) {
    QList<std::pair<QString, QString>> out;
    QSqlQuery q = s.db().exec(QStringLiteral("SELECT %2, %3 FROM %1 ORDER BY %2")
                                  .arg(s.db().qualified(table), QLatin1String(code), QLatin1String(desc)));
    while (q.next()) out.append({plain(q.value(0)), plain(q.value(1))});
    return out;
}

} // namespace

StaffAvailability::StaffAvailability(Session& s, QWidget* parent) : Dialog(parent), s_(s) {
    setObjectName(QStringLiteral("staff_av"));
    setWindowTitle(QStringLiteral("Staff Availability"));
    setWindowIcon(QIcon(QDir(s.programFolder).filePath(QStringLiteral("harnwick.ico"))));
    setModal(true);
    makeEmpSpare(s);
    const PlanningCalendar cal = PlanningCalendar::of(s);
    QTabWidget* pages = pageFrame(QStringLiteral("pgfStaff"), {QStringLiteral("A&ssignments"), QStringLiteral("A&vailability")}, this);

    // Assignments
    QWidget* p1 = page(pages, 1);
    cboStaff_ = codeList(QStringLiteral("cboStaff"), pairs(s, QStringLiteral("employee"), "emp_code", "emp_lname"), p1);
    txtName_ = new QLineEdit(p1);
    txtName_->setObjectName(QStringLiteral("txtName"));
    txtName_->setReadOnly(true);
    alloc_ = std::make_unique<Alias>(s.db(), QStringLiteral("actstaff"), QStringLiteral("staff_av"));
    alloc_->setOrderFields({});
    // Until chooseEmployee sets the real filter, the grid is limited to an empty employee code and
    // does not start on the whole of actstaff.
    alloc_->setFilter(Predicate::equals(QStringLiteral("emp_code"), QString()));
    grdAlloc_ = new Grid(s, *alloc_, p1);
    grdAlloc_->setObjectName(QStringLiteral("grdAlloc"));
    struct Code {
        const char* field;
        const char* key;
        int term;
    };
    // Field, finder key and vocabulary term number of the four code columns; the term gives both
    // the column header and the finder's caption.
    const Code codes[] = {{"clt_code", "client", 3}, {"prj_code", "project", 4}, {"act_code", "activity", 5}, {"sub_act", "stages", 6}};
    for (const Code& c : codes) {
        GridColumn col{QLatin1String(c.field), {}, s.vocabTerm(c.term).trimmed()};
        const QString field = QLatin1String(c.field), key = QLatin1String(c.key);
        const int term = c.term;
        col.lookup = [this, key, field, term] { lookup(key, field, term); };
        // A code typed by hand brings its description along when the cell is left; lookup does the
        // same for a code picked in the finder.
        if (field == QLatin1String("prj_code")) col.left = [this](const QVariant&) { copyProjectDesc(s_, *alloc_); };
        if (field == QLatin1String("act_code")) col.left = [this](const QVariant&) { copyActivity(s_, *alloc_); };
        grdAlloc_->addColumn(std::move(col));
    }
    grdAlloc_->addColumn({QStringLiteral("emp_hours"), {}, QStringLiteral("Hours")});
    grdAlloc_->addColumn({QStringLiteral("emp_from"), {}, QStringLiteral("From")});
    grdAlloc_->addColumn({QStringLiteral("emp_to"), {}, QStringLiteral("To")});
    QPushButton* add = button(QStringLiteral("cmdAdd"), QStringLiteral("Add Assignment"), p1);
    QPushButton* remove = button(QStringLiteral("cmdRemove"), QStringLiteral("Remove Assignment"), p1);
    QPushButton* summary = button(QStringLiteral("cmdSummary"), QStringLiteral("View Summary"), p1);
    for (QPushButton* b : {add, remove, summary}) b->setAutoDefault(false);
    const QString module = objectName();
    onSignal(add, &QPushButton::clicked, s.errors(), [this](bool) { addAssignment(); }, module);
    onSignal(remove, &QPushButton::clicked, s.errors(), [this](bool) { removeAssignment(); }, module);
    onSignal(summary, &QPushButton::clicked, s.errors(), [this](bool) { viewSummary(); }, module);
    // activated is sent for a choice made by the user and not for setCurrentIndex, so
    // chooseEmployee can move the box without being called again.
    onSignal(cboStaff_, &QComboBox::activated, s.errors(), [this](int i) {
        chooseEmployee(cboStaff_->itemText(i));
    }, module);
    auto* head = new QHBoxLayout;
    head->addWidget(label(QStringLiteral("lblStaff"), QStringLiteral("Staff"), p1));
    head->addWidget(cboStaff_);
    head->addWidget(txtName_, 1);
    auto* l1 = new QVBoxLayout(p1);
    l1->addLayout(head);
    l1->addWidget(grdAlloc_, 1);
    l1->addLayout(buttonRow({add, remove, summary}, Qt::AlignLeft));

    // Availability
    QWidget* p2 = page(pages, 2);
    auto* dates = new QGroupBox(QStringLiteral("Dates"), p2);
    dates->setObjectName(QStringLiteral("fraDates"));
    txtFrom_ = new QLineEdit(dates);
    txtFrom_->setObjectName(QStringLiteral("txtFrom"));
    txtTo_ = new QLineEdit(dates);
    txtTo_->setObjectName(QStringLiteral("txtTo"));
    for (QLineEdit* e : {txtFrom_, txtTo_}) {
        e->setInputMask(dateMask(s.dates));
        e->setText(formatDate(s.today(), s.dates));
        e->setMaximumWidth(e->fontMetrics().averageCharWidth() * 14 + 12);
    }
    FormRows dateRows(dates);
    dateRows.addRow(QStringLiteral("From"), txtFrom_);
    dateRows.addRow(QStringLiteral("To"), txtTo_);
    auto* skills = new QGroupBox(QStringLiteral("Skills"), p2);
    skills->setObjectName(QStringLiteral("fraSkills"));
    cboSkill_ = codeList(QStringLiteral("cboSkill"), pairs(s, QStringLiteral("job"), "job_code", "job_title"), skills);
    spnRating_ = new QSpinBox(skills);
    spnRating_->setObjectName(QStringLiteral("spnRating"));
    // The rating is a minimum, so starting at 10 gives the narrowest search.
    spnRating_->setRange(1, 10);
    spnRating_->setValue(10);
    FormRows skillRows(skills);
    skillRows.addRow(QStringLiteral("Skill"), cboSkill_);
    skillRows.addRow(QStringLiteral("Rating"), spnRating_);
    QPushButton* search = button(QStringLiteral("cmdDetermine"), QStringLiteral("Determine Availability"), p2);
    search->setAutoDefault(false);
    onSignal(search, &QPushButton::clicked, s.errors(), [this](bool) { determine(); }, module);
    spare_ = std::make_unique<Alias>(s.db(), Spare, QStringLiteral("empspare"));
    spare_->setOrderFields({QStringLiteral("period"), QStringLiteral("emp_code")});
    spare_->goTop();
    grdSpare_ = new Grid(s, *spare_, p2);
    grdSpare_->setObjectName(QStringLiteral("grdSpare"));
    grdSpare_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdSpare_->addColumn({QStringLiteral("period"), {}, cal.weekEnding ? QStringLiteral("W/E") : QStringLiteral("W/C"), 0, true});
    grdSpare_->addColumn({QStringLiteral("emp_lname"), {}, QStringLiteral("Employee"), 0, true});
    grdSpare_->addColumn({QStringLiteral("available"), {}, QStringLiteral("Un-allocated"), 0, true});
    // an over-allocated week is drawn in red
    grdSpare_->setRowColours([](const GridRow& r) {
        return r.value(QStringLiteral("available")).toDouble() < 0 ? RowColours{Qt::red, {}} : RowColours{};
    });
    auto* criteria = new QHBoxLayout;
    criteria->addWidget(dates);
    criteria->addWidget(skills);
    auto* l2 = new QVBoxLayout(p2);
    l2->addLayout(criteria);
    l2->addLayout(buttonRow({search}, Qt::AlignLeft));
    l2->addWidget(grdSpare_, 1);

    QPushButton* close = button(QStringLiteral("cmdClose"), QStringLiteral("Close"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    setDefaultButton(close);
    setCancelButton(close);
    QPushButton* help = helpButton(s, [] { return QString::fromLatin1(HelpTopic); }, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages, 1);
    layout->addLayout(buttonRow({close, help}));
    resize(760, 460);

    // setCurrentIndex does not send activated, so the first employee has to be loaded by an
    // explicit call. With no staff emp_ stays empty, and addAssignment then does nothing.
    if (cboStaff_->count() > 0) {
        cboStaff_->setCurrentIndex(0);
        chooseEmployee(cboStaff_->itemText(0));
    }
}

// Covers a form destroyed without done having run to its end; after done, closed_ is set and the
// drop is skipped.
StaffAvailability::~StaffAvailability() {
    spare_.reset();
    if (!closed_) runGuarded(s_.errors(), [this] { dropEmpSpare(s_); }, objectName());
}

// A changed cell that refuses to be left keeps the dialog open, whatever the result code.
// Otherwise the alias is released before the drop, and closed_ tells the destructor that the table
// has been dealt with.
void StaffAvailability::done(int r) {
    if (grdAlloc_->holdsChanges() && !grdAlloc_->leaveCell()) return;
    Dialog::done(r);
    spare_.reset();
    closed_ = true;
    runGuarded(s_.errors(), [this] { dropEmpSpare(s_); }, objectName());
}

// The open cell is settled first because it belongs to the employee shown so far; if it cannot be
// left, emp_ and the filter stay with that employee.
void StaffAvailability::chooseEmployee(const QString& emp) {
    if (!grdAlloc_->leaveCell()) return;
    emp_ = emp.trimmed();
    const int at = cboStaff_->findText(emp_);
    if (at >= 0 && cboStaff_->currentIndex() != at) cboStaff_->setCurrentIndex(at);
    QSqlQuery q = s_.db().exec(QStringLiteral("SELECT emp_inits, emp_lname FROM %1 WHERE emp_code = ? LIMIT 1")
                                   .arg(s_.db().qualified(QStringLiteral("employee"))),
                               {emp_});
    QString name;
    if (q.next()) {
        const QString inits = plain(q.value(0)), surname = q.value(1).toString().trimmed();
        name = inits.isEmpty() ? surname : inits + QLatin1Char(' ') + surname;
    }
    txtName_->setText(name);
    alloc_->setFilter(Predicate::equals(QStringLiteral("emp_code"), emp_));
    alloc_->goTop();
    grdAlloc_->refresh();
}

// The cursor goes to column 0, the client code. The grid is reloaded and synced first so that
// currentRow reflects the alias after an append or a removal.
void StaffAvailability::focusClient() {
    grdAlloc_->refresh();
    grdAlloc_->syncToAlias();
    const int r = grdAlloc_->gridModel().currentRow();
    if (r >= 0) grdAlloc_->setCurrentIndex(grdAlloc_->gridModel().index(r, 0));
    grdAlloc_->setFocus(Qt::OtherFocusReason);
}

void StaffAvailability::addAssignment() {
    if (emp_.isEmpty() || !grdAlloc_->leaveCell()) return;
    // The qv:: is needed: the member of the same name hides the free function that does the
    // append.
    qv::addAssignment(s_, *alloc_, emp_);
    focusClient();
}

void StaffAvailability::removeAssignment() {
    if (alloc_->eof() || alloc_->recno() <= 0) return;
    alloc_->remove();
    alloc_->goTop();
    focusClient();
}

void StaffAvailability::viewSummary() {
    // The summary is worked out from the stored allocations, so hours still in the cell editor
    // have to be written first.
    if (!grdAlloc_->leaveCell()) return;
    QSqlQuery q = s_.db().exec(QStringLiteral("SELECT emp_lname FROM %1 WHERE emp_code = ? LIMIT 1")
                                   .arg(s_.db().qualified(QStringLiteral("employee"))),
                               {emp_});
    const QString surname = q.next() ? q.value(0).toString() : QString();
    const WeekSpread w = hour_sum(s_, emp_);
    HourSumForm form(s_, w, emp_, surname, this);
    s_.ui().execDialog(form);
}

void StaffAvailability::determine() {
    AvailabilitySearch q;
    q.from = parseDate(txtFrom_->text(), s_.dates);
    q.to = parseDate(txtTo_->text(), s_.dates);
    q.skill = cboSkill_->currentIndex() >= 0 ? cboSkill_->currentText() : QString();
    q.rating = spnRating_->value();
    const Availability a = determineAvailability(s_, q);
    if (a == Availability::Incomplete) {
        s_.ui().messageBox(QStringLiteral("Please complete all the required fields"), Buttons::Ok, Icon::Stop, Button::Ok,
                           QStringLiteral("Harnwick"));
        return;
    }
    // Shown whether or not anyone was found, since the search may have swapped the two dates.
    txtFrom_->setText(formatDate(q.from, s_.dates));
    txtTo_->setText(formatDate(q.to, s_.dates));
    if (a == Availability::NoneSkilled) {
        s_.ui().messageBox(QStringLiteral("None of the staff have the required skill and rating"), Buttons::Ok,
                           Icon::Information, Button::Ok, QStringLiteral("Harnwick"));
        return;
    }
    // The search rewrote empspare without going through this alias, so the alias is reloaded
    // before the grid that draws from it.
    spare_->refresh();
    spare_->goTop();
    grdSpare_->refresh();
}

void StaffAvailability::lookup(const QString& key, const QString& field, int term) {
    Alias& a = *alloc_;
    if (a.eof() || a.recno() <= 0) return;
    const qint64 row = a.recno();   // the allocation current when the look-up opened
    FinderRequest req;
    req.value = a.text(field).trimmed();
    req.key = key;
    req.caption = s_.vocabTerm(term).trimmed();
    req.source = QStringLiteral("actstaff");
    req.line = LineContext{emp_, s_.today(), a.text(QStringLiteral("clt_code")), a.text(QStringLiteral("prj_code")),
                           QStringLiteral("actstaff")};
    const FinderResult r = finder(s_, req, this);
    if (!r.found) return;
    // The pointer may have moved while the finder was open, so it is put back before the code is
    // written; otherwise another allocation could get it.
    if (a.eof() || a.recno() != row) a.go(row);
    a.replace(field, r.code.trimmed());
    // The code went into the alias and not through a cell, so the descriptions are copied here.
    // Client and stage codes bring nothing with them.
    if (field == QLatin1String("prj_code")) copyProjectDesc(s_, a);
    if (field == QLatin1String("act_code")) copyActivity(s_, a);
    grdAlloc_->refresh();
}

void staff_av(Session& s, QWidget* parent) {
    StaffAvailability form(s, parent);
    s.ui().execDialog(form);
}

} // namespace qv
