#pragma once
// The access rule: with the configuration's cfg_alloc on, a user who is not an
// administrator may book time and expenses only to work granted to them in
// self_add, or to projects open to all (auto_add). One piece of code for the
// look-up lists and the timesheet's code checks.
#include "platform/store/alias.h"

#include <QDate>
#include <QString>

namespace qv {

class Session;

// The line a look-up or a code check is for.
struct LineContext {
    QString emp;        // the line's employee
    QDate period;       // the line's period date
    QString client;
    QString project;
    QString source;     // time_sec, expn_sec, or another alias (empty for none)
};

// A logical field of the configuration (false when no configuration is open).
bool configFlag(Session& s, const QString& field);

// The rule applies to timesheet and expense lines of users who are not administrators.
bool accessRuleInForce(Session& s, const QString& source);

// The condition, over the self_add columns qualified by the given table alias, that a
// grant is the employee's and in force for the period date: no from_date, or the date
// within from_date - 7 days .. to_date + 7 days, both ends included. A grant with a
// from_date and no to_date is in force from from_date - 7 days on, without end.
Predicate grantInForce(const QString& emp, const QDate& period, const QString& g = QStringLiteral("g"));

// Work open to the line under the rule, as conditions over the client, project or
// activity columns qualified by the given table alias (the grant's own alias is g):
// a client with a project open to all (whatever its status) or named by a grant in
// force at any level; a project open to all, granted itself or through its whole
// client; an activity of a project open to all, or granted through its client, its
// project or itself.
Predicate clientOpenByRule(Database& db, const LineContext& line, const QString& c = QStringLiteral("c"));
Predicate projectOpenByRule(Database& db, const LineContext& line, const QString& p = QStringLiteral("p"));
Predicate activityOpenByRule(Database& db, const LineContext& line, const QString& a = QStringLiteral("a"));

// The activity kinds (act_expcod) a line of the source may book: T/B for time lines,
// E/B for expense lines, any kind (blank too) elsewhere.
QStringList activityKinds(const QString& source);

} // namespace qv
