#pragma once
// The MPX import mpxtest: the files of an MPX import definition read into staff,
// the project's activities and its allocations. The reading is plain code over the
// file's lines; each numbered writing step is one transaction.
#include "platform/dates.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace qv {

class Session;

struct MpxResource {
    int id = 0;
    QString code;   // initials in capitals, at most 7 characters
    QString name;
};

struct MpxTask {
    QString act, sub, desc;
    QDate from, to;
    bool milestone = false;
    int hours = 0;
};

struct MpxAssignment {
    int task = 0;   // index into the tasks
    QString emp, name;
    int hours = 0;
    QDate from, to;
};

// How a file's tasks are read, from its definition row.
struct MpxOptions {
    QString actField = QStringLiteral("ID");
    QString dateType;          // "Early" or empty, "Late", or anything else (scheduled)
    int split = 0;
    int actWidth = 4;          // the activity code's width
};

// Reading of one file's lines, without the store.
class MpxReader {
public:
    // The file's lines as read, cut at 1,024 bytes.
    explicit MpxReader(QList<QByteArray> lines) : lines_(std::move(lines)) {}
    // The date order of record 12 ("0" m/d/y, "1" d/m/y, "2" y/m/d; "3".."9" previous);
    // empty when the file has no record 12.
    std::optional<DateFormat> dateOrder(DateFormat previous) const;
    // Resources of record 50 by the field list of record 40. Messages through warn:
    // "No resources have been defined" per missing list lookup, then "Invalid or
    // missing resources". False when the resources could not be read.
    bool resources(QList<MpxResource>& out, const std::function<void(const QString&)>& warn) const;
    // Tasks and assignments of records 70 and 75; false when there is no record 60.
    bool tasks(const MpxOptions& o, const QList<MpxResource>& resources, const DateSettings& dates,
               QList<MpxTask>& tasks, QList<MpxAssignment>& assignments) const;

    // Unique codes: a repeat takes the earlier code and a letter, A on, within 7 characters.
    static void noDuplicates(QList<MpxResource>& resources);
    // Whole hours of an assignment's work field ("7.5h" -> 8, "2d" -> 2).
    static int workHours(const QByteArray& field);
    // getpos: the smallest n whose field of the list line begins with name, case aside;
    // 1, and missing set, when the name stands nowhere in the line or begins no field.
    static int getpos(const QByteArray& listLine, const QString& name, bool* missing = nullptr);

private:
    QByteArray firstRecord(int record, bool* found) const;
    QList<QByteArray> lines_;
};

// The run's steps 1 to 9 over the current definition's rows. showForm opens the
// locations screen in "Import" mode (bContinue false after it: nothing imported).
void mpxtest(Session& s, const QString& title, const std::function<void()>& showForm = {});

} // namespace qv
