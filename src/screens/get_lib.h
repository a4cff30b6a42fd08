#pragma once
// get_lib: a pick list over an open table that writes the chosen code straight
// into a field of the caller's current row, and puts the table's order back.
#include <QString>

class QWidget;

namespace qv {

class Session;

// caption: the list's title; table: the alias listed; codeExpr and descExpr: the
// expressions of the "Code" and "Description" columns; field: the field of the
// caller's current row (of callerAlias) that receives the code on Select. Over the
// activity table, Select also gives the caller's tim_actref the activity's act_ref.
void get_lib(Session& s, const QString& caption, const QString& table, const QString& codeExpr,
             const QString& descExpr, const QString& field, const QString& callerAlias, QWidget* parent = nullptr);

} // namespace qv
