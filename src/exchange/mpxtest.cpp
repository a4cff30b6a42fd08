/*
 * Imports the MPX files of one import definition into the employee, client, project, activity and
 * actstaff tables. mpxtest runs the form, collects the usable rows of imp_det and takes them one
 * at a time; MpxReader gets the date order, the resources and then the tasks with their
 * assignments from the lines. Resource codes must be made unique before the tasks are read,
 * because assignments copy them. Tasks are summed per activity code, and each step is written in
 * its own transaction, so a run that stops part way keeps the steps already committed.
 */
#include "exchange/mpxtest.h"

#include "data/actref.h"
#include "data/reindex.h"
#include "exchange/mpxfile.h"
#include "platform/store/tabledef.h"
#include "platform/session.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <cmath>

namespace qv {

namespace mpx = exchange::mpx;

namespace {

const QString ErrorTitle = QStringLiteral("Quorvella Import Error");

void stop(Session& s, const QString& text, const QString& title) {
    s.ui().messageBox(text, Buttons::Ok, Icon::Stop, Button::Ok, title);
}

// The session's date setting, as it was, on every way out.
class DatesKept {
public:
    explicit DatesKept(Session& s) : s_(s), saved_(s.dates) {}
    ~DatesKept() { s_.dates = saved_; }
    // A copy would put the settings back a second time, at the end of its own life.
    DatesKept(const DatesKept&) = delete;
    DatesKept& operator=(const DatesKept&) = delete;

private:
    Session& s_;
    DateSettings saved_;
};

// Takes the text up to the first blank, so a time after the date is dropped: "01/02/24 08:00" is
// parsed as "01/02/24".
QDate mpxDate(const QString& text, const DateSettings& d) {
    return parseDate(text.trimmed().section(QLatin1Char(' '), 0, 0), d);
}

// A date as the store keeps it ("" when empty).
QVariant isoDate(const QDate& d) { return FieldDef{QStringLiteral("d"), 'D', 8, 0}.toStored(d); }

// One usable row of imp_det. The members stand in the order of the query's columns after use_me,
// because the row is filled by position; split is the number of leading characters of a task code
// that form the activity code.
struct FileRow {
    QString path, clt, prj, dateType, actField, milestone;
    int split = 0;
};

} // namespace

// ---- reading ----------------------------------------------------------------------------

QByteArray MpxReader::firstRecord(int record, bool* found) const {
    // The first line of the wanted kind counts and later ones are ignored. The flag tells a record
    // that is absent from a line that was found.
    for (const QByteArray& l : lines_)
        if (mpx::recordOf(l) == record) {
            *found = true;
            return l;
        }
    *found = false;
    return {};
}

// Finds a column by the start of its heading, without regard to case. In "60,Unique ID,ID,Name"
// the name "ID" gives 2, since "Unique ID" only contains it. A name that begins no heading gives
// position 1 with missing set, so a caller that must know the difference has to pass the flag.
int MpxReader::getpos(const QByteArray& listLine, const QString& name, bool* missing) {
    if (missing) *missing = true;
    const QString line = mpx::text(listLine);
    if (name.isEmpty() || !line.contains(name, Qt::CaseInsensitive)) return 1;
    const QList<QByteArray> fields = mpx::plainFields(listLine);
    // Starts at 1 because index 0 is the record number, not a heading.
    for (int n = 1; n < fields.size(); ++n)
        if (mpx::text(fields.at(n)).startsWith(name, Qt::CaseInsensitive)) {
            if (missing) *missing = false;
            return n;
        }
    return 1;
}

// Reads the date order from the first character of field 1 in the date settings record. The codes
// 3 to 9 keep the order passed in, which in mpxtest is that of the file before: after a file with
// 1, a file with 5 is still read as British. An empty field, 0 or other text gives American;
// without the record there is no value at all.
std::optional<DateFormat> MpxReader::dateOrder(DateFormat previous) const {
    bool found = false;
    const QByteArray line = firstRecord(mpx::DateSettings, &found);
    if (!found) return std::nullopt;
    const QByteArray f = mpx::field(mpx::plainFields(line), 1).trimmed();
    const char c = f.isEmpty() ? ' ' : f.at(0);
    if (c == '1') return DateFormat::British;
    if (c == '2') return DateFormat::Japanese;
    if (c >= '3' && c <= '9') return previous;
    return DateFormat::American;
}

// Looks up the three columns in the resource field list, then reads the resource records by those
// positions. If a column is missing it returns false with out empty, having told the user through
// warn.
bool MpxReader::resources(QList<MpxResource>& out, const std::function<void(const QString&)>& warn) const {
    out.clear();
    bool found = false;
    const QByteArray list = firstRecord(mpx::ResourceFields, &found);
    bool missing = false;
    int pos[3] = {1, 1, 1};
    // The order here fixes the indexes used below: pos[0] is the id, pos[1] the name, pos[2] the
    // initials that become the employee code.
    const QStringList names = {QStringLiteral("ID"), QStringLiteral("NAME"), QStringLiteral("INITIALS")};
    for (int i = 0; i < 3; ++i) {
        if (!found) {
            warn(QStringLiteral("No resources have been defined"));
            missing = true;
            continue;
        }
        bool m = false;
        pos[i] = getpos(list, names.at(i), &m);
        missing = missing || m;
    }
    if (missing) {
        warn(QStringLiteral("Invalid or missing resources"));
        return false;
    }
    for (const QByteArray& l : lines_) {
        if (mpx::recordOf(l) != mpx::Resource) continue;
        const QList<QByteArray> f = mpx::plainFields(l);
        MpxResource r;
        r.id = int(mpx::numericValue(mpx::field(f, pos[0])));
        // Trimmed before the cut, so leading blanks do not use up the seven characters.
        // noDuplicates keeps to the same width.
        r.code = mpx::text(mpx::field(f, pos[2])).trimmed().toUpper().left(7);
        r.name = mpx::text(mpx::field(f, pos[1])).trimmed().left(50);
        out << r;
    }
    return true;
}

// Gives each repeated code a new last letter, in list order, while the first holder keeps its own.
// Three times "SMITH" become "SMITH", "SMITHA" and "SMITHB"; a second "JOHNSON" is already seven
// wide and becomes "JOHNSOA". The loop tests the new code again, because it may belong to an
// earlier resource.
void MpxReader::noDuplicates(QList<MpxResource>& resources) {
    QSet<QString> taken;
    QHash<QString, int> repeats;
    for (MpxResource& r : resources) {
        QString code = r.code;
        while (taken.contains(code)) {
            // a repeat takes its earlier code and the next letter, within the width
            int& n = repeats[code];
            // The count belongs to the code that clashed, so the next clash on that code goes on
            // with the following letter; after Z it returns to A.
            const QChar letter(QLatin1Char(char('A' + n % 26)));
            ++n;
            code = code.trimmed().left(6) + letter;
        }
        // The code as finally given is recorded, so that later resources are tested against it
        // too.
        taken << code;
        r.code = code;
    }
}

// Rounds to the nearest hour, halves away from zero: "7.5h" gives 8 and "7.4h" gives 7. The unit
// is ignored.
int MpxReader::workHours(const QByteArray& field) { return int(std::llround(mpx::numericValue(field))); }

namespace {
// A task field; the last field of the line, with no comma after it, is cut at limit.
QString taskField(const QList<QByteArray>& fields, int n, int limit) {
    // Index 0 is turned away as well, so the record number is never taken for a field.
    if (n < 1 || n >= fields.size()) return {};
    QString f = mpx::text(fields.at(n));
    if (n == fields.size() - 1) f = f.left(limit);
    return f;
}
} // namespace

// Reads tasks and their assignments in one walk through the lines. An assignment carries no task
// number here; it belongs to the task record last seen, whose index is in current. Its hours are
// added to that task, and the task's dates are copied into it. Returns false only when the file
// has no task field list.
bool MpxReader::tasks(const MpxOptions& o, const QList<MpxResource>& resources, const DateSettings& dates,
                      QList<MpxTask>& tasks, QList<MpxAssignment>& assignments) const {
    tasks.clear();
    assignments.clear();
    bool found = false;
    const QByteArray list = firstRecord(mpx::TaskFields, &found);
    if (!found) return false;
    QString start = QStringLiteral("START"), finish = QStringLiteral("FINISH");
    // An empty type counts as Early. Text other than Early or Late leaves the plain START and
    // FINISH columns in use.
    const QString type = o.dateType.trimmed();
    if (type.isEmpty() || type.compare(QLatin1String("Early"), Qt::CaseInsensitive) == 0) {
        start = QStringLiteral("EARLY START");
        finish = QStringLiteral("EARLY FINISH");
    } else if (type.compare(QLatin1String("Late"), Qt::CaseInsensitive) == 0) {
        start = QStringLiteral("LATE START");
        finish = QStringLiteral("LATE FINISH");
    }
    const QString codeName = o.actField.trimmed().isEmpty() ? QStringLiteral("ID") : o.actField.trimmed();
    // The missing flag is not asked for here, so a heading that is not in the list is read from
    // field 1.
    const int pCode = getpos(list, codeName);
    const int pName = getpos(list, QStringLiteral("NAME"));
    const int pStart = getpos(list, start);
    const int pFinish = getpos(list, finish);
    const int pMile = getpos(list, QStringLiteral("Milestone"));
    // Holds pointers into resources, which must not change while the map is in use. When an id is
    // repeated, the last resource with it is the one found.
    QHash<int, const MpxResource*> byId;
    for (const MpxResource& r : resources) byId.insert(r.id, &r);

    int current = -1;
    for (const QByteArray& l : lines_) {
        const int rec = mpx::recordOf(l);
        if (rec == mpx::Task) {
            // Task records are split with regard to quotes, because a comma inside a quoted title
            // would move the fields after it.
            const QList<QByteArray> f = mpx::quotedFields(l);
            const QString code = taskField(f, pCode, 11).trimmed();
            if (code.isEmpty()) {
                // Without this the assignments of a task that has no code would be added to the
                // task before it.
                current = -1;
                continue;
            }
            MpxTask t;
            QString title = taskField(f, pName, 51);
            // Takes off the opening and closing quote. The size tested is the one before the cut,
            // so a title of a single quote has nothing more taken from its end.
            if (title.startsWith(QLatin1Char('"'))) title = title.mid(1).chopped(title.size() > 1 ? 1 : 0);
            t.desc = title.trimmed();
            t.from = mpxDate(taskField(f, pStart, 11), dates);
            t.to = mpxDate(taskField(f, pFinish, 11), dates);
            t.milestone = taskField(f, pMile, 11).trimmed().startsWith(QLatin1String("Yes"));
            // With a split of 3, "ABC012" gives activity "ABC" and sub-activity "012". Without a
            // split the whole code is the activity and sub stays empty.
            if (o.split > 0) {
                t.act = code.left(o.split);
                t.sub = code.mid(o.split).left(10);
            } else {
                t.act = code;
            }
            // Cut to the width of act_code after the split. Codes that become equal here, such as
            // "10015" and "10016" at width 4, are summed as one activity later.
            t.act = t.act.left(o.actWidth);
            tasks << t;
            // An index is kept and not a pointer, since the list may move its items as it grows.
            current = int(tasks.size()) - 1;
        } else if (rec == mpx::Assignment && current >= 0) {
            const QList<QByteArray> f = mpx::plainFields(l);
            const MpxResource* r = byId.value(int(mpx::numericValue(mpx::field(f, 1))));
            // An assignment to an unknown resource is left out, and its hours do not count for the
            // task either.
            if (!r) continue;
            const int hours = workHours(mpx::field(f, 3));
            MpxTask& t = tasks[current];
            // The resource's code is copied as it is now, so noDuplicates must have run before.
            assignments.append({current, r->code, r->name.left(40), hours, t.from, t.to});
            t.hours += hours;
        }
    }
    return true;
}

// ---- the run -------------------------------------------------------------------------------

void mpxtest(Session& s, const QString& title, const std::function<void()>& showForm) {
    // Set before the form opens, so that a false left by an earlier run does not end this one;
    // afterwards the flag alone decides whether the import goes on.
    s.bContinue = true;
    if (showForm) showForm();
    if (!s.bContinue) return;
    Database& db = s.db();
    DatesKept kept(s);
    // Each file starts from this copy with just the format replaced, so nothing else carries over
    // from one file to the next.
    const DateSettings base = s.dates;

    QList<FileRow> files;
    {
        // The title is compared without regard to case or outer blanks. Record order matters,
        // because a file may take its date order from the one before.
        QSqlQuery q = db.exec(QStringLiteral("SELECT use_me, trim(datapath), trim(clt_code), trim(prj_code), date_type, "
                                             "act_field, milestone, act_split FROM data.imp_det "
                                             "WHERE lower(trim(desc)) = lower(?) ORDER BY _recno"),
                              {title.trimmed()});
        while (q.next()) {
            FileRow r{q.value(1).toString(), q.value(2).toString().left(5), q.value(3).toString(),
                      q.value(4).toString().trimmed(), q.value(5).toString().trimmed(),
                      q.value(6).toString().trimmed(), q.value(7).toInt()};
            // A row needs its mark and a path, client and project; others are passed over without
            // a message.
            if (q.value(0).toBool() && !r.path.isEmpty() && !r.clt.isEmpty() && !r.prj.isEmpty()) files << r;
        }
    }
    // The width comes from the table definition, so activity codes are cut to what the column
    // holds; 4 is used when the field is not found.
    const int actWidth = [&] {
        const FieldDef* f = db.tableDef(QStringLiteral("activity")).field(QStringLiteral("act_code"));
        return f ? f->width : 4;
    }();

    DateFormat order = DateFormat::American;
    // Declared outside the loop: the answer given for the first file holds for the rest of the
    // run.
    bool asked = false, deleteUnused = false;
    for (const FileRow& row : files) {
        // 4
        QList<QByteArray> lines;
        try {
            lines = mpx::readLines(row.path, 1024);
        } catch (const StoreError&) {
            // Ends the whole run, not just this file. What earlier files brought in is already
            // committed and stays.
            stop(s, QStringLiteral("Unable to open file ") + row.path, QStringLiteral("Import Error"));
            return;
        }
        MpxReader file(lines);
        // 5
        const std::optional<DateFormat> o = file.dateOrder(order);
        // A file without a date settings record ends the run as well, before anything of it is
        // written.
        if (!o) return;
        order = *o;
        DateSettings dates = base;
        dates.format = order;
        // 7. Resources
        s.ui().waitWindow(QStringLiteral("Checking resources ....."));
        QList<MpxResource> resources;
        const bool read = file.resources(resources, [&](const QString& m) { stop(s, m, ErrorTitle); });
        if (read && resources.isEmpty()) {
            s.ui().clearWait();
            stop(s, QStringLiteral("No resources have been defined for this project"), QStringLiteral("Quorvella Error"));
            return;
        }
        // Must come before both the employee inserts and the reading of tasks, so that the two use
        // the same codes.
        MpxReader::noDuplicates(resources);
        {
            WriteTransaction tx(db);
            QSet<QString> done;
            for (const MpxResource& r : resources) {
                const QString key = r.code + QLatin1Char('\n') + r.name;
                if (done.contains(key)) continue;
                done << key;
                // Adds only codes that are not there yet; an existing employee keeps the stored
                // name. coalesce is needed because a null QString is bound as NULL.
                db.exec(QStringLiteral("INSERT INTO data.employee (emp_code, emp_lname) SELECT ?, coalesce(?, '') WHERE NOT EXISTS "
                                       "(SELECT 1 FROM data.employee WHERE emp_code = ?)"),
                        {r.code, r.name.left(30) + QString(), r.code});
            }
            tx.commit();
        }
        // 8. Tasks and assignments
        s.ui().waitWindow(QStringLiteral("Importing activities and resource assignments:\nClient  : %1\nProject : %2")
                              .arg(row.clt, row.prj));
        MpxOptions opt;
        opt.actField = row.actField;
        opt.dateType = row.dateType;
        opt.split = row.split;
        opt.actWidth = actWidth;
        QList<MpxTask> tasks;
        QList<MpxAssignment> assignments;
        if (!file.tasks(opt, resources, dates, tasks, assignments)) {
            s.ui().clearWait();
            stop(s, QStringLiteral("No task field list was found in the MPX file"), ErrorTitle);
            // Only this file is given up; the employees added from it stay, and the run goes on
            // with the next row.
            continue;
        }
        // Three cases follow from this text: "Milestones" keeps milestones alone, empty or "All
        // Activities" keeps both kinds, and other text keeps the tasks that are not milestones.
        const bool milestonesOnly = row.milestone.compare(QLatin1String("Milestones"), Qt::CaseInsensitive) == 0;
        const bool nonMilestones = !row.milestone.isEmpty() && !milestonesOnly &&
                                   row.milestone.compare(QLatin1String("All Activities"), Qt::CaseInsensitive) != 0;
        // the summary per activity code, of the kept tasks with work
        struct Sum {
            QString desc;
            int hours = 0;
            QDate from, to;
        };
        // QMap keeps its keys sorted, so new activities are inserted and numbered by activity code
        // and not in file order.
        QMap<QString, Sum> summary;
        for (const MpxTask& t : tasks) {
            if ((milestonesOnly && !t.milestone) || (nonMilestones && t.milestone) || t.hours == 0) continue;
            auto it = summary.find(t.act);
            if (it == summary.end()) {
                // The first task with a code gives the description. Later ones add hours and widen
                // the dates: 8 hours from the 3rd to the 5th and 16 from the 4th to the 9th make
                // 24 hours from the 3rd to the 9th.
                summary.insert(t.act, {t.desc, t.hours, t.from, t.to});
                continue;
            }
            it->hours += t.hours;
            // The validity tests are needed because a null QDate compares as earlier than a real
            // date and would take its place.
            if (t.from.isValid() && (!it->from.isValid() || t.from < it->from)) it->from = t.from;
            if (t.to.isValid() && (!it->to.isValid() || t.to > it->to)) it->to = t.to;
        }
        // 5. Clients and projects
        if (!summary.isEmpty()) {
            // Client and project are created only when there is an activity to put under them;
            // rows already there are not changed.
            WriteTransaction tx(db);
            db.exec(QStringLiteral("INSERT INTO data.client (clt_code) SELECT ? WHERE NOT EXISTS "
                                   "(SELECT 1 FROM data.client WHERE clt_code = ?)"),
                    {row.clt, row.clt});
            db.exec(QStringLiteral("INSERT INTO data.project (clt_code, prj_code) SELECT ?, ? WHERE NOT EXISTS "
                                   "(SELECT 1 FROM data.project WHERE clt_code = ? AND prj_code = ?)"),
                    {row.clt, row.prj, row.clt, row.prj});
            tx.commit();
        }
        s.ui().clearWait();
        // 6. Unused activities, asked once a run
        if (!asked) {
            // Asked at the first file that gets this far, after the wait window is cleared. No is
            // the default button, so deleting takes a deliberate choice.
            asked = true;
            deleteUnused = s.ui().messageBox(QStringLiteral("Delete all existing unused activities during the import?"),
                                             Buttons::YesNo, Icon::Question, Button::No,
                                             QStringLiteral("Quorvella")) == Button::Yes;
        }
        if (deleteUnused) {
            WriteTransaction tx(db);
            // Unused means without a booking in time_sec. This has to run before the inserts
            // below, since the new activities have no bookings yet and would be deleted too.
            db.exec(QStringLiteral("DELETE FROM data.activity WHERE clt_code = ? AND prj_code = ? AND NOT EXISTS "
                                   "(SELECT 1 FROM data.time_sec t WHERE t.clt_code = activity.clt_code AND "
                                   "t.prj_code = activity.prj_code AND t.act_code = activity.act_code)"),
                    {row.clt, row.prj});
            tx.commit();
        }
        // 7. New activities, numbered as the data layer numbers them
        {
            WriteTransaction tx(db);
            for (auto it = summary.cbegin(); it != summary.cend(); ++it) {
                const bool have = db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM data.activity WHERE "
                                                           "clt_code = ? AND prj_code = ? AND act_code = ?)"),
                                            {row.clt, row.prj, it.key()})
                                      .toBool();
                // An existing activity keeps its description and reference; its hours and dates
                // are set in the next step along with those of the new ones.
                if (have) continue;
                // nextActRef is called anew for each row, inside the transaction, when the rows
                // before it are already inserted.
                db.exec(QStringLiteral("INSERT INTO data.activity (clt_code, prj_code, act_code, act_desc, act_ref, "
                                       "act_rated, act_charbl) VALUES (?, ?, ?, coalesce(?, ''), ?, 'R', 'C')"),
                        {row.clt, row.prj, it.key(), it->desc.left(40), nextActRef(s)});
            }
            fillActRefs(s);
            tx.commit();
        }
        // 8. Hours and dates of the summary's activities
        {
            WriteTransaction tx(db);
            for (auto it = summary.cbegin(); it != summary.cend(); ++it)
                db.exec(QStringLiteral("UPDATE data.activity SET act_hours = ?, act_from = ?, act_to = ? WHERE "
                                       "clt_code = ? AND prj_code = ? AND act_code = ?"),
                        {it->hours, isoDate(it->from), isoDate(it->to), row.clt, row.prj, it.key()});
            tx.commit();
        }
        // 9. Allocations, unless milestones only
        if (!milestonesOnly) {
            WriteTransaction tx(db);
            const QString prjDesc = db.scalar(QStringLiteral("SELECT prj_desc FROM data.project WHERE clt_code = ? "
                                                             "AND prj_code = ?"),
                                              {row.clt, row.prj})
                                        .toString();
            // The project's allocations are replaced as a whole. Deletion and inserts share one
            // transaction, so that they are committed together.
            db.exec(QStringLiteral("DELETE FROM data.actstaff WHERE clt_code = ? AND prj_code = ?"), {row.clt, row.prj});
            // Writes a row for each assignment and not for each activity, so tasks that share an
            // act_code keep their own description, sub-activity and dates.
            for (const MpxAssignment& a : assignments) {
                // a.task is an index into tasks, so that list must not be filtered or sorted
                // between reading and this point.
                const MpxTask& t = tasks.at(a.task);
                db.exec(QStringLiteral("INSERT INTO data.actstaff (clt_code, prj_code, prj_desc, act_code, act_desc, "
                                       "sub_act, emp_code, emp_lname, emp_hours, emp_from, emp_to) VALUES (?, ?, coalesce(?, ''), "
                                       "coalesce(?, ''), coalesce(?, ''), coalesce(?, ''), ?, coalesce(?, ''), ?, ?, ?)"),
                        {row.clt, row.prj, prjDesc, t.act, t.desc.left(40), t.sub, a.emp, a.name.left(30), a.hours,
                         isoDate(a.from), isoDate(a.to)});
            }
            // Runs after the activities have been inserted and numbered, as it copies their
            // act_ref. If several match, the lowest _recno wins; where none does, coalesce keeps
            // the value the row has.
            db.exec(QStringLiteral("UPDATE data.actstaff SET act_ref = coalesce((SELECT a.act_ref FROM data.activity a "
                                   "WHERE a.clt_code = actstaff.clt_code AND a.prj_code = actstaff.prj_code AND "
                                   "a.act_code = actstaff.act_code ORDER BY a._recno LIMIT 1), act_ref) "
                                   "WHERE clt_code = ? AND prj_code = ?"),
                    {row.clt, row.prj});
            tx.commit();
        }
    }
    // Reached when the loop ends without a return, which includes a definition with no usable row.
    s.ui().clearWait();
    s.ui().messageBox(QStringLiteral("The data import is complete"), Buttons::Ok, Icon::Information, Button::Ok,
                      QStringLiteral("Quorvella Import Message"));
}

} // namespace qv
