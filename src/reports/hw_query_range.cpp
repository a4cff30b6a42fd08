/*
 * Lets the user narrow down a client's time and expense lines, gathers the matching lines into
 * temporary tables and opens the result screen on them. Opening the form resets the session's
 * choices and builds the week list; choosing a client or a project rebuilds the code lists that
 * depend on it. Start turns the boxes into an EnquirySelection, from which buildTimeRep and
 * buildExpnRep fill the line tables and their one-row totals. The result screen and its print find
 * these tables by name, and they are dropped when the form opens and when it closes.
 */
#include "reports/hw_query_range.h"

#include "platform/desktop/helpviewer.h"
#include "platform/session.h"
#include "platform/ui/forms.h"
#include "platform/ui/mainwindow.h"
#include "reports/hw_query.h"
#include "screens/accessrule.h"
#include "sheets/periods.h"
#include "sheets/sheetscreen.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace qv {

namespace {

const QString Module = QStringLiteral("hw_query_range");
// The tables dropped on opening and closing. rep_data is made by the print of the result screen,
// but it is cleared here with the others.
const QStringList ResultTables = {QStringLiteral("time_rep"), QStringLiteral("time_totals"), QStringLiteral("expn_rep"),
                                  QStringLiteral("expn_tot"), QStringLiteral("rep_data")};

// Dates go into SQL as year-month-day text, which compares and sorts in date order.
QString iso(const QDate& d) { return d.toString(Qt::ISODate); }

// Gives the declared width of a field, so that a column copied from it can be made just as wide;
// the fallback serves when the table has no such field.
int widthOf(Database& db, const QString& table, const QString& field, int fallback) {
    const TableDef def = db.tableDef(table);
    const FieldDef* f = def.field(field);
    return f ? f->width : fallback;
}

void makeTable(Session& s, const QString& name, const QList<FieldDef>& fields) {
    // An alias open under this name is closed first, because the table beneath it is about to be
    // replaced.
    if (s.hasAlias(name)) s.closeAlias(name);
    TableDef def;
    def.name = name;
    def.fields = fields;
    s.db().createTable(Role::Temp, def, true);
}

// Reads a code list back in record order, which is the order the builders inserted it in, sorted
// by code. The boxes and the choose methods address entries by that position.
CodeList listOf(Database& db, const QString& table) {
    CodeList out;
    QSqlQuery q = db.exec(QStringLiteral("SELECT code, descr FROM temp.%1 ORDER BY _recno").arg(table));
    while (q.next()) out << std::pair{q.value(0).toString(), q.value(1).toString()};
    return out;
}

// The selection of lines over the line alias l (the same for time and expense lines).
QString selectionWhere(const EnquirySelection& sel, const QString& dateColumn, QVariantList& params) {
    // stored codes carry no trailing blanks: the chosen codes are compared trimmed
    QString where = QStringLiteral("l.clt_code = ?");
    // Assigned, not appended, so whatever the caller's list held is dropped. From here on each
    // value is added together with its question mark, which keeps the two in step.
    params = {sel.client.trimmed()};
    const QString project = sel.project.trimmed(), activity = sel.activity.trimmed(), sub = sel.subActivity.trimmed();
    // Each level counts only under the one above it: a sub-activity chosen without an activity
    // adds no condition.
    if (!project.isEmpty()) {
        where += QStringLiteral(" AND l.prj_code = ?");
        params << project;
        if (!activity.isEmpty()) {
            where += QStringLiteral(" AND l.act_code = ?");
            params << activity;
            if (!sub.isEmpty()) {
                where += QStringLiteral(" AND l.sub_act = ?");
                params << sub;
            }
        }
    }
    if (!sel.allDates) {
        where += QStringLiteral(" AND l.%1 BETWEEN ? AND ?").arg(dateColumn);
        // BETWEEN takes in both end dates. With a client and a project chosen, the list is now
        // client, project, from, to: four values for four question marks.
        params << iso(sel.from) << iso(sel.to);
    }
    return where;
}

// The name of the line's employee: the initials at their full width, a blank and the
// surname, trimmed as a whole; empty when the employee is not in the staff table.
QString empNameSql(Database& db) {
    // The blanks pad the initials to a fixed width before the surname is added. With a width of 6,
    // JB and Smith give JB, five blanks and Smith: four of padding and one separator. The outer
    // trim removes blanks only at the two ends. Should a code occur twice in the staff table, the
    // lowest _recno is taken.
    const int inits = widthOf(db, QStringLiteral("employee"), QStringLiteral("emp_inits"), 6);
    return QStringLiteral("COALESCE((SELECT trim(substr(e.emp_inits || '%1', 1, %2) || ' ' || e.emp_lname) FROM %3 e "
                          "WHERE e.emp_code = l.emp_code ORDER BY e._recno LIMIT 1), '')")
        .arg(QString(inits, QLatin1Char(' ')))
        .arg(inits)
        .arg(db.qualified(QStringLiteral("employee")));
}

// The client comes in as SQL text, either a column or a question mark. With a question mark, each
// use of the fragment in a statement needs one more bound value. The result is null when the
// client has no such project.
QString prjDescSql(Database& db, const QString& client) {
    return QStringLiteral("(SELECT p.prj_desc FROM %1 p WHERE p.clt_code = %2 AND p.prj_code = l.prj_code "
                          "ORDER BY p._recno LIMIT 1)")
        .arg(db.qualified(QStringLiteral("project")), client);
}

// The project's own activity of the line's code, else the global one of that code.
QString projectActivitySql(Database& db, const QString& column) {
    // Without a matching row the subquery gives null, which lets the caller's COALESCE fall
    // through to the global activity.
    return QStringLiteral("(SELECT a.%1 FROM %2 a WHERE a.clt_code = l.clt_code AND a.prj_code = l.prj_code "
                          "AND a.act_code = l.act_code AND a.act_global = 0 ORDER BY a._recno LIMIT 1)")
        .arg(column, db.qualified(QStringLiteral("activity")));
}
QString globalActivitySql(Database& db, const QString& column) {
    // Global activities are matched by code alone, without client or project.
    return QStringLiteral("(SELECT a.%1 FROM %2 a WHERE a.act_code = l.act_code AND a.act_global <> 0 "
                          "ORDER BY a._recno LIMIT 1)")
        .arg(column, db.qualified(QStringLiteral("activity")));
}

} // namespace

void closeEnquiryTables(Session& s) {
    for (const QString& t : ResultTables) {
        // The alias goes before the table, so that none is left on a table that is gone. IF EXISTS
        // lets the call be repeated, and covers rep_data when nothing was printed.
        if (s.hasAlias(t)) s.closeAlias(t);
        s.db().exec(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(t));
    }
}

void loadEnquiry(Session& s) {
    // Lines of an earlier enquiry go first, so the new form starts with nothing gathered.
    closeEnquiryTables(s);
    s.myClient.clear();
    s.myProject.clear();
    s.myActivity.clear();
    s.myDateRange = QStringLiteral("[All Dates]");
    // This is the session's own setting. The week boxes and the date range line are formatted
    // through it, so it must be set before they are filled.
    s.dates.format = DateFormat::British;
    buildTempdate(s);
}

QList<QDate> buildTempdate(Session& s) {
    makeTable(s, QStringLiteral("tempdate"), {{QStringLiteral("weekdate"), 'D', 8, 0}});
    const QDate first = PeriodCalendar::fromConfig(s).first();
    // The list stops short of this day, so weeks up to three ahead of today can be chosen.
    const QDate end = s.today().addDays(21);
    Database& db = s.db();
    // Without a valid first date the table and the returned list stay empty. Otherwise, a first
    // date of 1 January and an end of 20 January give the rows 1, 8 and 15 January, as the 22nd is
    // past the end. The last test against the end is needed for a first date on or after it, since
    // the recursion yields its first row untested.
    if (first.isValid())
        // one statement: the dates counted in SQL, never one insert per week
        db.exec(QStringLiteral("WITH RECURSIVE w(d) AS (SELECT date(?) UNION ALL SELECT date(d, '+7 days') FROM w "
                               "WHERE date(d, '+7 days') < ?) "
                               "INSERT INTO temp.tempdate (weekdate) SELECT d FROM w WHERE d < ? ORDER BY d"),
                {iso(first), iso(end), iso(end)});
    QList<QDate> out;
    QSqlQuery q = db.exec(QStringLiteral("SELECT weekdate FROM temp.tempdate ORDER BY _recno"));
    while (q.next()) out << QDate::fromString(q.value(0).toString(), Qt::ISODate);
    return out;
}

CodeList buildProjList(Session& s, const QString& client) {
    Database& db = s.db();
    makeTable(s, QStringLiteral("projlist"), {{QStringLiteral("code"), 'C', 6, 0}, {QStringLiteral("descr"), 'C', 60, 0}});
    db.exec(QStringLiteral("INSERT INTO temp.projlist (code, descr) SELECT prj_code, prj_desc FROM %1 "
                           "WHERE clt_code = ? ORDER BY prj_code, _recno")
                .arg(db.qualified(QStringLiteral("project"))),
            {client.trimmed()});
    return listOf(db, QStringLiteral("projlist"));
}

CodeList buildActList(Session& s, const QString& client, const QString& project) {
    Database& db = s.db();
    makeTable(s, QStringLiteral("actlist"), {{QStringLiteral("code"), 'C', 4, 0}, {QStringLiteral("descr"), 'C', 60, 0}});
    // Takes the project's own activities and every global one. Sorting on act_global after the
    // code puts the project's own entry, with 0, ahead of a global one marked 1 under the same
    // code; both stay in the list.
    db.exec(QStringLiteral("INSERT INTO temp.actlist (code, descr) SELECT act_code, act_desc FROM %1 "
                           "WHERE (act_global = 0 AND clt_code = ? AND prj_code = ?) OR act_global <> 0 "
                           "ORDER BY act_code, act_global, _recno")
                .arg(db.qualified(QStringLiteral("activity"))),
            {client.trimmed(), project.trimmed()});
    return listOf(db, QStringLiteral("actlist"));
}

CodeList buildStageList(Session& s) {
    Database& db = s.db();
    makeTable(s, QStringLiteral("stagelist"), {{QStringLiteral("code"), 'C', 10, 0}, {QStringLiteral("descr"), 'C', 60, 0}});
    // Stages are read without a client or project condition, so the list built when the form opens
    // serves every later choice.
    db.exec(QStringLiteral("INSERT INTO temp.stagelist (code, descr) SELECT act_code, act_desc FROM %1 "
                           "ORDER BY act_code, _recno")
                .arg(db.qualified(QStringLiteral("stages"))));
    return listOf(db, QStringLiteral("stagelist"));
}

namespace {

void makeTimeRep(Session& s) {
    Database& db = s.db();
    // Starts from the fields of time_sec, so each line is carried over whole. The five fields
    // added next must keep their order, because buildTimeRep inserts by position.
    QList<FieldDef> fields = db.tableDef(QStringLiteral("time_sec")).fields;
    fields += QList<FieldDef>{{QStringLiteral("chg_tot"), 'N', 10, 2},
                              {QStringLiteral("cst_tot"), 'N', 10, 2},
                              {QStringLiteral("emp_name"), 'C', 60, 0},
                              {QStringLiteral("prj_desc"), 'C', widthOf(db, QStringLiteral("project"), QStringLiteral("prj_desc"), 40), 0},
                              {QStringLiteral("act_desc"), 'C', widthOf(db, QStringLiteral("activity"), QStringLiteral("act_desc"), 40), 0}};
    makeTable(s, QStringLiteral("time_rep"), fields);
    makeTable(s, QStringLiteral("time_totals"),
              {{QStringLiteral("total_hrs"), 'N', 14, 2}, {QStringLiteral("total_chg"), 'N', 16, 2}});
}

void makeExpnRep(Session& s) {
    Database& db = s.db();
    QList<FieldDef> fields = db.tableDef(QStringLiteral("expn_sec")).fields;
    // The order differs from makeTimeRep: activity, project, then employee. The select in
    // buildExpnRep follows this one.
    fields += QList<FieldDef>{{QStringLiteral("act_desc"), 'C', widthOf(db, QStringLiteral("activity"), QStringLiteral("act_desc"), 40), 0},
                              {QStringLiteral("prj_desc"), 'C', widthOf(db, QStringLiteral("project"), QStringLiteral("prj_desc"), 40), 0},
                              {QStringLiteral("emp_name"), 'C', 60, 0}};
    makeTable(s, QStringLiteral("expn_rep"), fields);
    makeTable(s, QStringLiteral("expn_tot"), {{QStringLiteral("total_net"), 'N', 16, 2}});
}

} // namespace

void ensureEnquiryTables(Session& s) {
    Database& db = s.db();
    // Lines and totals are made as a pair: if either is missing, both are made afresh with a zero
    // row, so the totals can be read at once. When both exist they are left alone, and gathered
    // lines survive the call.
    if (!db.tableExists(Role::Temp, QStringLiteral("time_rep")) || !db.tableExists(Role::Temp, QStringLiteral("time_totals"))) {
        makeTimeRep(s);
        db.exec(QStringLiteral("INSERT INTO temp.time_totals (total_hrs, total_chg) VALUES (0, 0)"));
    }
    if (!db.tableExists(Role::Temp, QStringLiteral("expn_rep")) || !db.tableExists(Role::Temp, QStringLiteral("expn_tot"))) {
        makeExpnRep(s);
        db.exec(QStringLiteral("INSERT INTO temp.expn_tot (total_net) VALUES (0)"));
    }
}

qint64 buildTimeRep(Session& s, const EnquirySelection& sel) {
    Database& db = s.db();
    const QList<FieldDef> line = db.tableDef(QStringLiteral("time_sec")).fields;
    makeTimeRep(s);
    QStringList cols;
    // The same fields in the same order as makeTimeRep copied from time_sec, so the selected
    // values line up with the new table's columns.
    for (const FieldDef& f : line) cols << QStringLiteral("l.") + f.name;
    // a day-rated line is charged and costed by its days, as the reports and invoicing do
    const QString quantity = QStringLiteral("(CASE WHEN l.tim_ctype = 'Daily' THEN l.tim_totday ELSE l.tim_tothrs END)");
    QVariantList params;
    // The only question marks of the statement are in this condition, as the project fragment
    // below is given l.clt_code. The list can therefore be bound as it is.
    const QString where = selectionWhere(sel, QStringLiteral("tim_wedate"), params);
    // No columns are named, so the values must stand in table order: one NULL ahead of the line's
    // fields, then charge, cost, employee name, project and activity description. A Daily line of
    // 2 days and 15 hours at a rate of 300 is charged 600.00, while its hours field keeps 15. A
    // failed lookup leaves a blank description and does not drop the line.
    db.exec(QStringLiteral("INSERT INTO temp.time_rep SELECT NULL, %1, round(%2 * l.tim_chg, 2), round(%2 * l.tim_cst, 2), "
                           "%3, COALESCE(%4, ''), COALESCE(%5, %6, '') FROM %7 l WHERE %8 "
                           "ORDER BY l.tim_wedate, l.prj_code, l.act_code, l.sub_act, l.emp_code, l._recno")
                .arg(cols.join(QStringLiteral(", ")), quantity, empNameSql(db), prjDescSql(db, QStringLiteral("l.clt_code")),
                     projectActivitySql(db, QStringLiteral("act_desc")), globalActivitySql(db, QStringLiteral("act_desc")),
                     db.qualified(QStringLiteral("time_sec")), where),
            params);
    // TOTAL gives 0 over no rows where SUM would give null, so an empty selection still gets a
    // totals row of zeros. Hours are summed as stored, for day-rated lines too.
    db.exec(QStringLiteral("INSERT INTO temp.time_totals (total_hrs, total_chg) "
                           "SELECT round(TOTAL(tim_tothrs), 2), round(TOTAL(chg_tot), 2) FROM temp.time_rep"));
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM temp.time_rep")).toLongLong();
}

// Works like buildTimeRep, with one difference in the outcome: a time line whose lookups find
// nothing is kept with blank names, while an expense line without its employee, project or
// activity is left out, and so is missing from the total as well.
qint64 buildExpnRep(Session& s, const EnquirySelection& sel) {
    Database& db = s.db();
    const QList<FieldDef> line = db.tableDef(QStringLiteral("expn_sec")).fields;
    makeExpnRep(s);
    QStringList cols;
    for (const FieldDef& f : line) cols << QStringLiteral("l.") + f.name;
    QVariantList params;
    // Bound values must follow the question marks through the finished text. The project fragment
    // stands once in the select and once in the conditions, each time with a question mark of its
    // own, so the client is bound before and after params. With only a client chosen and all
    // dates, the list is the client code three times.
    const QString where = selectionWhere(sel, QStringLiteral("exp_date"), params);
    // The record number serves as the test for existence: it is there whenever an activity is
    // found, even one without a description.
    const QString ownRecno = projectActivitySql(db, QStringLiteral("_recno"));
    // Filled in by the second arg call below: the first call takes %1 to %9, which leaves %10 as
    // the lowest marker.
    const QString globalRecno = globalActivitySql(db, QStringLiteral("_recno"));
    // only lines whose employee, project under the client and activity all exist
    db.exec(QStringLiteral("INSERT INTO temp.expn_rep SELECT NULL, %1, COALESCE(%2, %3, ''), COALESCE(%4, ''), %5 FROM %6 l "
                           "WHERE %7 AND EXISTS (SELECT 1 FROM %8 e WHERE e.emp_code = l.emp_code) "
                           "AND %4 IS NOT NULL AND COALESCE(%9, %10) IS NOT NULL "
                           "ORDER BY l.exp_date, l._recno")
                .arg(cols.join(QStringLiteral(", ")), projectActivitySql(db, QStringLiteral("act_desc")),
                     globalActivitySql(db, QStringLiteral("act_desc")), prjDescSql(db, QStringLiteral("?")),
                     empNameSql(db), db.qualified(QStringLiteral("expn_sec")), where,
                     db.qualified(QStringLiteral("employee")), ownRecno)
                .arg(globalRecno),
            QVariantList{sel.client.trimmed()} + params + QVariantList{sel.client.trimmed()});
    db.exec(QStringLiteral("INSERT INTO temp.expn_tot (total_net) SELECT round(TOTAL(exp_net), 2) FROM temp.expn_rep"));
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM temp.expn_rep")).toLongLong();
}

EnquiryTotals enquiryTotals(Session& s) {
    EnquiryTotals t;
    Database& db = s.db();
    // When a table is missing, its figures keep their initial values, so the totals can be asked
    // for before anything is gathered.
    if (db.tableExists(Role::Temp, QStringLiteral("time_totals"))) {
        QSqlQuery q = db.exec(QStringLiteral("SELECT total_hrs, total_chg FROM temp.time_totals LIMIT 1"));
        if (q.next()) {
            t.hours = q.value(0).toDouble();
            t.charge = q.value(1).toDouble();
        }
    }
    if (db.tableExists(Role::Temp, QStringLiteral("expn_tot")))
        t.net = db.scalar(QStringLiteral("SELECT total_net FROM temp.expn_tot LIMIT 1")).toDouble();
    return t;
}

// ---- the screen ---------------------------------------------------------------------

namespace {

QLineEdit* nameBox(const QString& name, QWidget* parent) {
    auto* b = new QLineEdit(parent);
    b->setObjectName(name);
    b->setReadOnly(true);
    b->setFocusPolicy(Qt::NoFocus);
    // Room for forty letters x as the least; the layout may still widen the box.
    b->setMinimumWidth(b->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 40);
    return b;
}

QComboBox* dropDown(const QString& name, QWidget* parent) {
    auto* b = new QComboBox(parent);
    b->setObjectName(name);
    // The box adapts its width when its list is filled again, with twelve characters as the least.
    b->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    b->setMinimumContentsLength(12);
    return b;
}

} // namespace

hw_query_range::hw_query_range(Session& s, QWidget* parent) : QWidget(parent), s_(s) {
    setObjectName(QStringLiteral("hw_query_range"));
    setWindowTitle(QStringLiteral("Range for Summary Report"));
    // Comes before the widgets, because it fills tempdate, read further down for the week boxes,
    // and sets the format in which those dates are written.
    loadEnquiry(s_);

    lblClient = label(QStringLiteral("lblClient"), s_.vocabTerm(3).trimmed(), this);
    lblProject = label(QStringLiteral("lblProject"), s_.vocabTerm(4).trimmed(), this);
    lblActivity = label(QStringLiteral("lblActivity"), s_.vocabTerm(5).trimmed(), this);
    lblSubActivity = label(QStringLiteral("lblSubActivity"), s_.vocabTerm(6).trimmed(), this);
    cboClient = dropDown(QStringLiteral("cboClient"), this);
    cboProject = dropDown(QStringLiteral("cboProject"), this);
    cboActivity = dropDown(QStringLiteral("cboActivity"), this);
    cboSubActivity = dropDown(QStringLiteral("cboSubActivity"), this);
    txtClientName = nameBox(QStringLiteral("txtClientName"), this);
    txtProjectName = nameBox(QStringLiteral("txtProjectName"), this);
    txtActivityName = nameBox(QStringLiteral("txtActivityName"), this);
    txtSubActivityName = nameBox(QStringLiteral("txtSubActivityName"), this);

    // every client, in use or not
    Database& db = s_.db();
    QSqlQuery q = db.exec(QStringLiteral("SELECT clt_code, clt_name FROM %1 ORDER BY clt_code, _recno")
                              .arg(db.qualified(QStringLiteral("client"))));
    while (q.next()) clients_ << std::pair{q.value(0).toString(), q.value(1).toString()};
    // Releases the statement before buildStageList makes and fills a table on the same database.
    q.finish();
    // This box has no blank entry, so its positions equal those in clients_. The other three boxes
    // run one ahead of their lists.
    fillCodes(cboClient, clients_, false);
    // No client at first; eventFilter looks for this state when the box gets the focus.
    cboClient->setCurrentIndex(-1);
    cboClient->installEventFilter(this);
    stages_ = buildStageList(s_);
    fillCodes(cboSubActivity, stages_, true);
    fillCodes(cboProject, {}, true);
    fillCodes(cboActivity, {}, true);

    // The choose methods run queries and build tables, so each slot goes through runGuarded with
    // the session's error handling.
    auto guarded = [this](auto fn) { return [this, fn](int i) { runGuarded(s_.errors(), [&] { (this->*fn)(i); }, Module); }; };
    // The activated signal comes from the user's choice and not from setCurrentIndex, so the
    // choose methods can set their own box without being called again.
    connect(cboClient, &QComboBox::activated, this, guarded(&hw_query_range::chooseClient));
    connect(cboProject, &QComboBox::activated, this, guarded(&hw_query_range::chooseProject));
    connect(cboActivity, &QComboBox::activated, this, guarded(&hw_query_range::chooseActivity));
    connect(cboSubActivity, &QComboBox::activated, this, guarded(&hw_query_range::chooseSubActivity));

    // Sub-activity needs both flags, as it only narrows an activity.
    const bool showAct = configFlag(s_, QStringLiteral("show_act")), showSub = configFlag(s_, QStringLiteral("show_sub"));
    for (QWidget* w : {static_cast<QWidget*>(lblActivity), static_cast<QWidget*>(cboActivity),
                       static_cast<QWidget*>(txtActivityName)})
        w->setEnabled(showAct);
    for (QWidget* w : {static_cast<QWidget*>(lblSubActivity), static_cast<QWidget*>(cboSubActivity),
                       static_cast<QWidget*>(txtSubActivityName)})
        w->setEnabled(showAct && showSub);

    auto* all = new QRadioButton(QStringLiteral("All dates"), this);
    all->setObjectName(QStringLiteral("optAllDates"));
    auto* range = new QRadioButton(QStringLiteral("Select date range"), this);
    range->setObjectName(QStringLiteral("optDateRange"));
    opgDates = new QButtonGroup(this);
    opgDates->setObjectName(QStringLiteral("opgDates"));
    // The ids 1 for all dates and 2 for a range are the ones setDateChoice and the click handler
    // go by.
    opgDates->addButton(all, 1);
    opgDates->addButton(range, 2);
    connect(opgDates, &QButtonGroup::idClicked, this, [this](int id) { setDateChoice(id == 1); });
    cboFrom = dropDown(QStringLiteral("cboFrom"), this);
    cboTo = dropDown(QStringLiteral("cboTo"), this);
    weeks_ = QList<QDate>();
    {
        QSqlQuery w = db.exec(QStringLiteral("SELECT weekdate FROM temp.tempdate ORDER BY _recno"));
        while (w.next()) weeks_ << QDate::fromString(w.value(0).toString(), Qt::ISODate);
    }
    for (QComboBox* b : {cboFrom, cboTo}) {
        for (const QDate& d : weeks_) b->addItem(formatDate(d, s_.dates));
        // Both boxes start on the latest week; with no weeks the index is -1, which selects
        // nothing.
        b->setCurrentIndex(int(weeks_.size()) - 1);
    }
    all->setChecked(true);
    // Checking a button from code does not emit idClicked, so the session's text and the state of
    // the week boxes are set by this call.
    setDateChoice(true);

    cmdStart = button(QStringLiteral("cmdStart"), QStringLiteral("&Start"), this);
    cmdClose = button(QStringLiteral("cmdClose"), QStringLiteral("&Close"), this);
    cmdStart->setDefault(true);
    onSignal(cmdStart, &QPushButton::clicked, s_.errors(), [this](bool) { start(); }, Module);
    connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);
    // The form is a plain QWidget without a dialog's handling of a default button, so Return and
    // the keypad's Enter are tied to Start here.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto* enter = new QShortcut(key, this);
        // Keeps the key to this form and its children, so it does not act for other screens of the
        // main window.
        enter->setContext(Qt::WidgetWithChildrenShortcut);
        connect(enter, &QShortcut::activated, cmdStart, &QPushButton::click);
    }
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this, this,
                             [this] { Q_EMIT helpRequested(QString::fromLatin1(HelpTopic)); });
    f1->setContext(Qt::WidgetWithChildrenShortcut);

    auto* codes = new QGridLayout;
    const struct {
        QLabel* label;
        QComboBox* box;
        QLineEdit* name;
    } rows[] = {{lblClient, cboClient, txtClientName},
                {lblProject, cboProject, txtProjectName},
                {lblActivity, cboActivity, txtActivityName},
                {lblSubActivity, cboSubActivity, txtSubActivityName}};
    int r = 0;
    for (const auto& row : rows) {
        // The buddy gives the box the focus when the label's shortcut key is pressed, if the
        // vocabulary term holds one.
        row.label->setBuddy(row.box);
        codes->addWidget(row.label, r, 0, Qt::AlignRight);
        codes->addWidget(row.box, r, 1);
        codes->addWidget(row.name, r++, 2);
    }
    auto* dates = new QHBoxLayout;
    dates->addWidget(all);
    dates->addWidget(range);
    dates->addSpacing(16);
    QLabel* from = label(QStringLiteral("lblFrom"), QStringLiteral("From"), this);
    QLabel* to = label(QStringLiteral("lblTo"), QStringLiteral("To"), this);
    from->setBuddy(cboFrom);
    to->setBuddy(cboTo);
    dates->addWidget(from);
    dates->addWidget(cboFrom);
    dates->addWidget(to);
    dates->addWidget(cboTo);
    dates->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(codes);
    layout->addLayout(dates);
    layout->addLayout(buttonRow({cmdStart, cmdClose}));
}

hw_query_range::~hw_query_range() = default;

void hw_query_range::fillCodes(QComboBox* box, const CodeList& list, bool emptyFirst) {
    box->clear();
    if (emptyFirst) box->addItem(QString());
    // The code is kept as item data, so selection() need not cut it out of the shown text. The
    // blank entry has no data and reads back as an empty string.
    for (const auto& [code, desc] : list) box->addItem(code + QStringLiteral("  ") + desc, code);
}

bool hw_query_range::eventFilter(QObject* o, QEvent* e) {
    // entering the client box while it is empty chooses the first client
    if (o == cboClient && e->type() == QEvent::FocusIn && cboClient->currentIndex() < 0 && !clients_.isEmpty())
        runGuarded(s_.errors(), [this] {
            // Setting the index does not emit activated, so chooseClient is called directly to
            // load the client's projects.
            cboClient->setCurrentIndex(0);
            chooseClient(0);
        }, Module);
    // The event is passed on, so the box still handles its focus as usual.
    return QWidget::eventFilter(o, e);
}

void hw_query_range::chooseClient(int index) {
    // An index outside the list changes nothing; the former client stays.
    if (index < 0 || index >= clients_.size()) return;
    cboClient->setCurrentIndex(index);
    s_.myClient = clients_.at(index).first;
    txtClientName->setText(clients_.at(index).second);
    // What depends on the client starts again: new projects, an activity box with only its blank
    // entry, and both names cleared. The sub-activity stays, since its list is the same for every
    // client.
    projects_ = buildProjList(s_, s_.myClient);
    fillCodes(cboProject, projects_, true);
    txtProjectName->clear();
    s_.myProject.clear();
    activities_.clear();
    fillCodes(cboActivity, activities_, true);
    txtActivityName->clear();
}

void hw_query_range::chooseProject(int index) {
    cboProject->setCurrentIndex(index < 0 ? 0 : index);
    // Entry 0 is the blank one, so index 3 means the project at position 2 of the list, and index
    // 0 clears the project.
    const bool chosen = index > 0 && index <= projects_.size();
    s_.myProject = chosen ? projects_.at(index - 1).first : QString();
    txtProjectName->setText(chosen ? projects_.at(index - 1).second : QString());
    // Without a project the activity box offers only its blank entry, not even the global
    // activities.
    activities_ = chosen ? buildActList(s_, s_.myClient, s_.myProject) : CodeList{};
    fillCodes(cboActivity, activities_, true);
    txtActivityName->clear();
}

void hw_query_range::chooseActivity(int index) {
    cboActivity->setCurrentIndex(index < 0 ? 0 : index);
    // The same shift by one as in chooseProject, but with no list beneath to rebuild.
    const bool chosen = index > 0 && index <= activities_.size();
    s_.myActivity = chosen ? activities_.at(index - 1).first : QString();
    txtActivityName->setText(chosen ? activities_.at(index - 1).second : QString());
}

void hw_query_range::chooseSubActivity(int index) {
    cboSubActivity->setCurrentIndex(index < 0 ? 0 : index);
    const bool chosen = index > 0 && index <= stages_.size();
    // Only the name is set here; the code reaches the enquiry through the box's item data, and the
    // session keeps no copy of it.
    txtSubActivityName->setText(chosen ? stages_.at(index - 1).second : QString());
}

void hw_query_range::setDateChoice(bool all) {
    // This text is the record of the choice: selection() and enquiryDateRange compare it letter
    // for letter, so the spellings must agree in all three places.
    s_.myDateRange = all ? QStringLiteral("[All Dates]") : QStringLiteral("[Selected Dates]");
    // Needed when the call comes from code; after a click the button is already checked. It emits
    // no idClicked, so the method does not call itself.
    if (QAbstractButton* b = opgDates->button(all ? 1 : 2)) b->setChecked(true);
    cboFrom->setEnabled(!all);
    cboTo->setEnabled(!all);
}

EnquirySelection hw_query_range::selection() const {
    EnquirySelection sel;
    // With no client chosen the code is empty, which start() turns into a message.
    sel.client = cboClient->currentIndex() >= 0 ? cboClient->currentData().toString() : QString();
    sel.project = cboProject->currentData().toString().trimmed();
    sel.activity = cboActivity->currentData().toString().trimmed();
    sel.subActivity = cboSubActivity->currentData().toString().trimmed();
    sel.allDates = s_.myDateRange != QLatin1String("[Selected Dates]");
    // For an index of -1, as with an empty week list, value() gives an invalid date where at()
    // would fail. The dates are filled in for all dates too, but selectionWhere then leaves them
    // unused.
    sel.from = weeks_.value(cboFrom->currentIndex());
    sel.to = weeks_.value(cboTo->currentIndex());
    return sel;
}

void hw_query_range::start() {
    const EnquirySelection sel = selection();
    // The client is the one choice that must be made; blank boxes below it mean no restriction.
    if (sel.client.trimmed().isEmpty()) {
        s_.ui().messageBox(QStringLiteral("Please complete a ") + s_.vocabTerm(3).trimmed() + QStringLiteral(" code"),
                           Buttons::Ok, Icon::Information, Button::Ok, QStringLiteral("Harnwick"));
        cboClient->setFocus();
        return;
    }
    Ui& ui = s_.ui();
    ui.waitWindow(QStringLiteral("Selecting timesheet records ...."));
    // Both builds make their tables afresh, so a second Start replaces the lines of the first.
    buildTimeRep(s_, sel);
    ui.waitWindow(QStringLiteral("Selecting expense records ...."));
    buildExpnRep(s_, sel);
    // The wait window is cleared before the result screen opens, as that call returns only when
    // the screen is closed.
    ui.clearWait();
    // The heading carries the names as shown, not the codes. A blank project, activity or
    // sub-activity hides its box on the result screen.
    EnquiryHeading h;
    h.client = txtClientName->text();
    h.project = txtProjectName->text();
    h.activity = txtActivityName->text();
    h.subActivity = txtSubActivityName->text();
    h.first = sel.from;
    h.last = sel.to;
    // Runs modally, so the user cannot press Start again and rebuild the tables while the result
    // screen's aliases are open on them.
    hw_query(s_, h, this);
}

void hw_query_range::closeEvent(QCloseEvent* e) {
    // Drops the gathered lines with the form. The code lists and tempdate are not among
    // ResultTables and stay until they are made again.
    runGuarded(s_.errors(), [this] { closeEnquiryTables(s_); }, Module);
    QWidget::closeEvent(e);
}

hw_query_range* openClientEnquiry(Session& s, MainWindow& mw) {
    // An enquiry already open is brought forward. A second form would run loadEnquiry and so drop
    // the tables and reset the session's choices that the first one is using.
    if (auto* open = qobject_cast<hw_query_range*>(bringForward(mw, QStringLiteral("hw_query_range")))) return open;
    auto* form = new hw_query_range(s);
    connectHelp(s, form);
    mw.addScreen(form);
    return form;
}

} // namespace qv
