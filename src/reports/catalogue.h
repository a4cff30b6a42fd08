#pragma once
// The report catalogue reports as the rules see it: the class of a definition,
// its relation list and sort fields, the sort choices of new definitions, and
// the one-row filter table rep_list.
#include "platform/expr/expression.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace qv {

class Alias;
class Database;

// How the engine's filter step treats a class: by the first word the class holds,
// tested in this order; a class holding none is a time report.
enum class FilterKind { List, Missing, Budg, ResSum, ResDet, Exp, Time };
// What the data step prepares: by the whole class value, an external report by its
// driving table; anything else selects the driving table (for a time report, the summary).
enum class DataKind { External, Clients, BudgDet, ResDet, Missing, Driving };

struct ReportClass {
    FilterKind filter = FilterKind::Time;
    DataKind data = DataKind::Driving;
    bool weeklyOnly = false;   // the reporting form's scale notice applies

    static ReportClass of(const QString& repClass, const QString& mainFile);
};

// One catalogue row, as the engine and the forms read it.
struct ReportDef {
    QString rep_name, rep_file, rep_class, main_file, relations, ref;
    QStringList order;   // order1 to order6 as stored (six entries, empty = not used)
    bool user_def = false;
    bool mdayscale = false;

    static ReportDef fromAlias(const Alias& reports);
    ReportClass kind() const { return ReportClass::of(rep_class, main_file); }
    // The non-empty sort fields, most significant first.
    QStringList sortFields() const;
    // The relation pairs; throws ExprError for a malformed list.
    QList<RelationSpec> relationList() const { return parseRelations(relations); }
};

// The report types of a new definition that take sort choices.
enum class SortType { Timesheet, Expenses };
// The sort choices in their order ("Charge Code", "Period End", ...).
QStringList sortChoices();
// The field a choice sorts on for the type; empty for an unknown choice.
QString sortChoiceField(SortType type, const QString& choice);

// Makes rep_list afresh as a TEMP table with one row of eight blank codes.
void makeRepList(Database& db);
// The eight fields of rep_list, in their order.
QStringList repListFields();

} // namespace qv
