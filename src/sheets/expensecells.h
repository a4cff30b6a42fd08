#pragma once
// The standard expense sheet's six code cells without a widget: the check that
// runs as a cell is left (accept with what it fills in on the line, or refuse with
// its message) and the look-up of F2 and double-click. Typed codes are checked
// alike for every user; the look-ups narrow their lists by the access rule.
#include "sheets/codecells.h"

#include <QDate>
#include <QString>
#include <QVariantMap>

namespace qv {

class Alias;
class Session;

// What the checks read of the line.
struct ExpenseLine {
    QString emp;
    QDate period;
    QString client;
    QString project;
    static ExpenseLine fromAlias(const Alias& line);
};

struct ExpenseCodeCheck {
    bool accepted = true;
    bool skipped = false;   // accepted without a test: nothing is written
    QString message;        // the refusal's text
    QVariantMap fills;      // fields of the line written besides the cell's own
};

// The expn_sec field of a code column: dep_code ... exp_ccode.
QString expenseCodeField(CodeColumn c);

// The check of a code typed or chosen in the cell, as the cell is left; skipped for
// an empty cell or while pbOK_To_Search is set. Matches are exact. subActivityTerm
// names the sub-activity column in its message. Shows nothing and writes nothing.
ExpenseCodeCheck checkExpenseCode(Session& s, CodeColumn c, const ExpenseLine& line, const QString& code,
                                  const QString& subActivityTerm);

// The whole leave of a cell over the line the alias stands on: check, message on a
// refusal ("Harnwick Data Entry Error"), the code and its fills written in one write
// on acceptance. True when the cell may be left.
bool leaveExpenseCode(Session& s, Alias& line, CodeColumn c, const QString& code, const QString& subActivityTerm);

// F2 or double-click: nothing on an authorised sheet; otherwise the look-up with the
// cell's trimmed value, captioned with the column heading (the charge's own caption),
// over the line's employee, period and codes. True when the look-up ran.
bool lookupExpenseCode(Session& s, Alias& line, CodeColumn c, const QString& value, const QString& heading,
                       bool authorised);

// The VAT % look-up: over vat_rate, "VAT Rates", given the percentage as five
// characters. The chosen rate, or none (false).
bool lookupVatRate(Session& s, double current, double& chosen);

} // namespace qv
