/*
 * Turns the rows of data.logfile into two work tables, temp.curr_use and temp.trends, and shows
 * them on a form with two pages. openUserAccessLog builds curr_use before it creates the form,
 * which reads that table once, in its constructor; trends is rebuilt from the date and hour fields
 * then and at each press of the refresh button. Log times are UTC text, so local times are
 * converted for the queries and logon times converted back for display. While it is open the form
 * changes the session's shared date setting, and its destructor puts that back.
 */
#include "data/usagelog.h"

#include "platform/session.h"

#include <QDir>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace qv {

namespace {

// Fixed width with the largest unit first, so comparing two texts in SQL gives the same order as
// comparing the times.
const QString utcFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

QString utcText(const QDateTime& local) { return local.toUTC().toString(utcFormat); }

QDateTime localOf(const QString& utc) {
    QDateTime t = QDateTime::fromString(utc, utcFormat);
    // fromString yields a local time; this relabels the same clock reading as UTC without shifting
    // it, and toLocalTime then does the real conversion.
    t.setTimeSpec(Qt::UTC);
    return t.toLocalTime();
}

bool logExists(Session& s) { return s.db().hasData() && s.db().tableExists(Role::Data, QStringLiteral("logfile")); }

void fillTable(QTableWidget* t, const QList<QStringList>& rows) {
    t->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows.at(r).size(); ++c) {
            auto* item = new QTableWidgetItem(rows.at(r).at(c));
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            t->setItem(r, c, item);
        }
}

QTableWidget* list(const QString& name, const QStringList& headers, QWidget* parent) {
    auto* t = new QTableWidget(0, int(headers.size()), parent);
    t->setObjectName(name);
    t->setHorizontalHeaderLabels(headers);
    t->verticalHeader()->hide();
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

} // namespace

QString twelveHourText(int minutesOfDay) {
    // The remainder by 24 brings the end of the last slot of a day back to 0: 1440 minutes give
    // 00:00. Only hours above 12 are reduced, so 720 stays 12:00 and 795 becomes 01:15.
    int h = (minutesOfDay / 60) % 24;
    const int m = minutesOfDay % 60;
    if (h > 12) h -= 12;
    return QStringLiteral("%1:%2").arg(h, 2, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0'));
}

QList<TrendSlot> usageTrends(Session& s, const QDate& day, double firstHour, double lastHour) {
    if (firstHour > lastHour) std::swap(firstHour, lastHour);
    // Hours are decimal fractions, not hours and minutes: 8.25 becomes 495 minutes, which is
    // 08:15.
    const int first = int(std::lround(firstHour * 60)), last = int(std::lround(lastHour * 60));
    QList<TrendSlot> out;
    const bool haveLog = logExists(s);
    // The last hour itself starts a slot: 8 to 17 runs from minute 480 to 1020 and gives 37 slots,
    // the last from 17:00 to 17:15.
    for (int start = first; start <= last; start += 15) {
        TrendSlot slot;
        slot.from = twelveHourText(start);
        slot.to = twelveHourText(start + 15);
        // Without a log the slots are still returned, each with 0 users.
        if (haveLog) {
            const QDateTime from = day.startOfDay().addSecs(qint64(start) * 60);
            const QDateTime to = from.addSecs(15 * 60);
            // A session counts when it overlaps the slot at any point, both ends included. One
            // from 08:10 to 08:20 is counted in the slot from 08:00 and in the one from 08:15, so
            // the figures of neighbouring slots must not be added up.
            slot.users = s.db()
                             .scalar(QStringLiteral("SELECT COUNT(*) FROM data.logfile WHERE date_on <> '' AND "
                                                    "date_on <= ? AND date_off <> '' AND date_off >= ?"),
                                     {utcText(to), utcText(from)})
                             .toInt();
        }
        out << slot;
    }
    return out;
}

void buildCurrentUsers(Session& s) {
    Database& db = s.db();
    // Created before the log is looked for, so the form has a table to read even when there is no
    // log.
    db.createTable(Role::Temp, {QStringLiteral("curr_use"), {{QStringLiteral("username"), 'C', 10, 0},
                                                             {QStringLiteral("date_on"), 'T', 19, 0}}},
                   true);
    if (!logExists(s)) return;
    WriteTransaction tx(db);
    db.exec(QStringLiteral("INSERT INTO temp.curr_use (username, date_on) SELECT username, date_on FROM data.logfile "
                           "WHERE date_off = '' ORDER BY date_on, username"));
    tx.commit();
}

void buildTrends(Session& s, const QDate& day, double firstHour, double lastHour) {
    Database& db = s.db();
    const TableDef trends{QStringLiteral("trends"), {{QStringLiteral("from"), 'C', 5, 0},
                                                     {QStringLiteral("to"), 'C', 5, 0},
                                                     {QStringLiteral("users"), 'N', 3, 0}}};
    if (!db.tableExists(Role::Temp, trends.name)) db.createTable(Role::Temp, trends);
    // The counting queries run before the write transaction opens, which keeps the transaction
    // down to the delete and the inserts.
    const QList<TrendSlot> slots = usageTrends(s, day, firstHour, lastHour);
    WriteTransaction tx(db);
    db.exec(QStringLiteral("DELETE FROM temp.trends"));
    // from and to are SQL keywords, hence the quotes round these column names.
    for (const auto& t : slots)
        db.exec(QStringLiteral("INSERT INTO temp.trends (\"from\", \"to\", users) VALUES (?,?,?)"),
                {t.from, t.to, qint64(t.users)});
    tx.commit();
}

void emptyLog(Session& s) {
    if (!logExists(s)) return;
    WriteTransaction tx(s.db());
    s.db().exec(QStringLiteral("DELETE FROM data.logfile"));
    tx.commit();
}

ViewLogForm::ViewLogForm(Session& s, QWidget* parent) : Dialog(parent), s_(s), savedCentury_(s.dates.century) {
    setObjectName(QStringLiteral("view_log"));
    setWindowTitle(QStringLiteral("View System Usage"));
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    s_.dates.century = false;   // while open, dates are shown without the century

    pgfLog_ = pageFrame(QStringLiteral("pgfLog"), {QStringLiteral("Current Users"), QStringLiteral("Trends")}, this);
    {
        auto* lay = new QVBoxLayout(page(pgfLog_, 1));
        lstUsers_ = list(QStringLiteral("lstUsers"), {QStringLiteral("User"), QStringLiteral("Logon Time")}, this);
        lay->addWidget(lstUsers_);
    }
    {
        QWidget* p = page(pgfLog_, 2);
        auto* lay = new QVBoxLayout(p);
        FormRows rows;
        txtDate_ = new QLineEdit(p);
        txtDate_->setObjectName(QStringLiteral("txtDate"));
        // Mask, text and the later parseDate all use s_.dates, so the century has to be switched
        // off before this point for the three to agree.
        txtDate_->setInputMask(dateMask(s_.dates));
        txtDate_->setText(formatDate(s_.today(), s_.dates));
        rows.row(QStringLiteral("View system usage on"), txtDate_);
        auto spinner = [p](const QString& name, double v) {
            auto* sp = new QDoubleSpinBox(p);
            sp->setObjectName(name);
            sp->setRange(0, 24);
            sp->setDecimals(2);
            sp->setSingleStep(1);
            sp->setValue(v);
            return sp;
        };
        spnFrom_ = spinner(QStringLiteral("spnFrom"), 8);
        spnTo_ = spinner(QStringLiteral("spnTo"), 17);
        auto* hours = new QHBoxLayout;
        hours->addWidget(spnFrom_);
        hours->addWidget(label(QStringLiteral("lblAnd"), QStringLiteral("and"), p));
        hours->addWidget(spnTo_);
        cmdRefresh_ = pictureButton(QStringLiteral("cmdRefresh"), QString(),
                                    QDir(s_.programFolder).filePath(QStringLiteral("tick.bmp")), p);
        // When tick.bmp gives no picture the button shows a check mark character instead, so it is
        // not left blank.
        if (cmdRefresh_->icon().isNull()) cmdRefresh_->setText(QStringLiteral("\u2713"));
        hours->addWidget(cmdRefresh_);
        rows.addRow(QStringLiteral("Between"), hours);
        lay->addLayout(rows.layout());
        lstTrends_ = list(QStringLiteral("lstTrends"),
                          {QStringLiteral("From"), QStringLiteral("To"), QStringLiteral("Users")}, p);
        lay->addWidget(lstTrends_);
    }
    cmdOK_ = button(QStringLiteral("cmdOK"), QStringLiteral("&OK"), this);
    cmdEmpty_ = button(QStringLiteral("cmdEmpty"), QStringLiteral("&Empty Log"), this);
    cmdHelp_ = button(QStringLiteral("cmdHelp"), QStringLiteral("&Help"), this);
    setDefaultButton(cmdOK_);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(pgfLog_);
    lay->addLayout(buttonRow({cmdOK_, cmdEmpty_, cmdHelp_}));

    connect(cmdOK_, &QPushButton::clicked, this, &QDialog::accept);
    onSignal(cmdRefresh_, &QPushButton::clicked, s_.errors(), [this](bool) { rebuildTrends(); }, objectName());
    // the lists already shown stay as they are
    onSignal(cmdEmpty_, &QPushButton::clicked, s_.errors(), [this](bool) { emptyLog(s_); }, objectName());

    // Both calls come last because they write to the lists, and rebuildTrends also reads the date
    // and hour fields.
    fillCurrentUsers();
    rebuildTrends();
}

// The date setting belongs to the session, so without this every later date in the program would
// keep the form's style.
ViewLogForm::~ViewLogForm() { s_.dates.century = savedCentury_; }

void ViewLogForm::rebuildTrends() {
    QDate day = parseDate(txtDate_->text(), s_.dates);
    // An incomplete or impossible date falls back to today for the query; the text in the field is
    // left as typed.
    if (!day.isValid()) day = s_.today();
    buildTrends(s_, day, spnFrom_->value(), spnTo_->value());
    fillTrends();
}

void ViewLogForm::fillCurrentUsers() {
    QList<QStringList> rows;
    // The form can be constructed without openUserAccessLog; the list is then empty if curr_use
    // was never built.
    if (s_.db().tableExists(Role::Temp, QStringLiteral("curr_use"))) {
        // The stored order is the order of insertion, which buildCurrentUsers made logon time and
        // then user.
        QSqlQuery q = s_.db().exec(QStringLiteral("SELECT username, date_on FROM temp.curr_use ORDER BY _recno"));
        while (q.next()) {
            const QDateTime on = localOf(q.value(1).toString());
            rows << QStringList{q.value(0).toString(),
                                formatDate(on.date(), s_.dates) + QLatin1Char(' ') + on.time().toString(QStringLiteral("HH:mm:ss"))};
        }
    }
    fillTable(lstUsers_, rows);
}

void ViewLogForm::fillTrends() {
    QList<QStringList> rows;
    QSqlQuery q = s_.db().exec(QStringLiteral("SELECT \"from\", \"to\", users FROM temp.trends ORDER BY _recno"));
    while (q.next()) rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
    fillTable(lstTrends_, rows);
}

void openUserAccessLog(Session& s, QWidget* parent) {
    // Must come before the form, whose constructor reads curr_use and does not look at it again.
    buildCurrentUsers(s);
    ViewLogForm form(s, parent);
    s.ui().execDialog(form);
}

} // namespace qv
