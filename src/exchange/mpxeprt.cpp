/*
 * Puts the hours booked on one project into the assignment records of an MPX file. mpxeprt reads
 * all lines, refuses a file without the resource header, lists the resources and loads the
 * project's bookings with a single query. It then walks the lines in file order: a task record
 * sets the activity code, and the assignments after it are looked up by employee initials and that
 * code. The file is replaced only after the last line is done, so a refusal leaves it untouched.
 */
#include "exchange/mpxeprt.h"

#include "exchange/mpxfile.h"
#include "platform/convert/safefile.h"
#include "platform/session.h"

#include <QDir>
#include <QHash>
#include <QSaveFile>
#include <cmath>

namespace qv::exchange {

namespace {

const QString Title = QStringLiteral("Harnwick");
const QString Terminate = QStringLiteral("This procedure will now terminate");
// Compared byte for byte with the start of a line. It also fixes the field order that the resource
// loop relies on: ID in field 1, initials in field 2.
const QByteArray ResourceHeader = "40,ID,Initials,Name";

struct Resource {
    qint64 id = 0;
    QString initials;   // as written, cut to 7 characters
};

// Matches the UPPER(TRIM()) of the booking query; the two must change together or the lookups find
// nothing.
QString key(const QString& code) { return code.trimmed().toUpper(); }

void refuse(Session& s, const QString& first) {
    s.ui().clearWait();
    s.ui().messageBox(first + QLatin1Char('\n') + Terminate, Buttons::Ok, Icon::Stop, Button::Ok, Title);
}

// The file replaced whole or not at all, keeping its permissions.
void replaceFile(const QString& path, const QByteArray& bytes) {
    // QSaveFile writes to a temporary file and puts it in place at commit. When fail throws before
    // that, the temporary file is dropped and the old file remains.
    QSaveFile f(path);
    auto fail = [&] {
        throw StoreError(err::FileInUse, QStringLiteral("The file %1 could not be written: %2")
                                             .arg(QDir::toNativeSeparators(path), f.errorString()));
    };
    if (!f.open(QIODevice::WriteOnly)) fail();
    if (f.write(bytes) != bytes.size()) fail();
    if (!f.commit()) fail();
    convert::syncFolder(path);
}

} // namespace

QString mpxActivityCode(double taskNumber) {
    // Written as a negated test so that NaN also gives an empty code. Examples: 7 gives "0007",
    // 12345.7 gives "2345".
    if (!(taskNumber > 0)) return {};
    const QString digits = QString::number(qint64(std::floor(taskNumber))).rightJustified(4, QLatin1Char('0'));
    return digits.right(4);
}

QString mpxActualWork(double hours) {
    // The part hour is dropped before the multiplication: 7.75 becomes 7, then "420m".
    return QString::number(qint64(std::trunc(hours)) * 60) + QLatin1Char('m');
}

int mpxeprt(Session& s, const QString& file, const QString& client, const QString& project) {
    Ui& ui = s.ui();
    QList<QByteArray> lines;
    try {
        // No limit is passed: a line cut in two here would be written back as two lines.
        lines = mpx::readLines(file);
    } catch (const StoreError&) {
        refuse(s, QStringLiteral("An error occured opening the MPX file"));
        return -1;
    }
    bool header = false;
    for (const QByteArray& l : std::as_const(lines))
        if (l.startsWith(ResourceHeader)) header = true;
    if (!header) {
        refuse(s, QStringLiteral("There was no valid resource header record in the MPX file"));
        return -1;
    }

    // ResourceList: every resource record in file order, repeats kept
    QList<Resource> resources;
    for (const QByteArray& l : std::as_const(lines)) {
        if (mpx::recordOf(l) != mpx::Resource) continue;
        const QList<QByteArray> f = mpx::plainFields(l);
        // Repeats do no harm, since the search below takes the first resource with the id.
        resources.push_back({qint64(mpx::numericValue(mpx::field(f, 1))), mpx::text(mpx::field(f, 2)).left(7)});
    }

    ui.waitWindow(QStringLiteral("Exporting actual time ....."));
    // ActivityExport: every booking of the project at once, by employee and activity code
    Database& db = s.db();
    QHash<QString, double> booked;   // "EMP\nACT" -> hours
    {
        // Grouping by both codes gives one row for each pair, so no insert overwrites another. The
        // line feed in the key keeps "AB" with "1" apart from "A" with "B1".
        Statement st(db, QStringLiteral("SELECT UPPER(TRIM(emp_code)), UPPER(TRIM(act_code)), SUM(tim_tothrs) FROM %1 "
                                        "WHERE UPPER(TRIM(clt_code)) = ? AND UPPER(TRIM(prj_code)) = ? GROUP BY 1, 2")
                             .arg(db.qualified(QStringLiteral("time_sec"))),
                     {key(client), key(project)});
        while (st.next()) booked.insert(st.value(0).toString() + QLatin1Char('\n') + st.value(1).toString(), st.value(2).toDouble());
    }

    int rewritten = 0;
    // task and code carry over from a task record to the assignments below it; an assignment
    // before the first task is left as it is.
    double task = 0;
    QString code;
    for (QByteArray& l : lines) {
        const int rec = mpx::recordOf(l);
        if (rec == mpx::Task) {
            task = mpx::numericValue(mpx::field(mpx::plainFields(l), 1));
            code = mpxActivityCode(task);
        } else if (rec == mpx::Assignment && task > 0 && !code.isEmpty()) {
            const qint64 id = qint64(mpx::numericValue(mpx::field(mpx::plainFields(l), 1)));
            const auto r = std::find_if(resources.cbegin(), resources.cend(), [id](const Resource& x) { return x.id == id; });
            if (r == resources.cend()) continue;
            // A pair with no booking reads as 0 hours, so "0m" replaces whatever the field held.
            const QByteArray work =
                mpxActualWork(booked.value(key(r->initials) + QLatin1Char('\n') + code)).toLatin1();
            // the text up to and including the fifth comma, the work, the text from the sixth on
            qsizetype fifth = -1, sixth = -1;
            int commas = 0;
            for (qsizetype i = 0; i < l.size(); ++i)
                if (l[i] == ',' && ++commas == 5) {
                    fifth = i;
                    sixth = l.indexOf(',', i + 1);
                    break;
                }
            // A short line is filled up to its fifth comma: "75,3,1,8" has three, gets two more
            // and ends as "75,3,1,8,,420m".
            QByteArray head = fifth < 0 ? l + QByteArray(5 - commas, ',') : l.left(fifth + 1);
            l = head + work + (sixth < 0 ? QByteArray() : l.mid(sixth));
            ++rewritten;
        }
    }
    s.errors().run(QStringLiteral("Write the MPX file"), [&] { replaceFile(file, mpx::joinLines(lines)); },
                   QStringLiteral("mpxeprt"));
    ui.clearWait();
    return rewritten;
}

} // namespace qv::exchange
