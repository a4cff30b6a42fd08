#pragma once
// Table definitions shared by the expression tests.
#include "platform/expr/expression.h"

#include <QDebug>
#include <ostream>

// Readable values in failure messages.
inline void PrintTo(const QVariant& v, std::ostream* os) {
    QString s;
    QDebug(&s) << v;
    *os << s.toStdString();
}

namespace qv::test {

inline FieldDef fld(const char* name, char type, int width = 0, int decimals = 0) {
    FieldDef f;
    f.name = QString::fromLatin1(name);
    f.type = type;
    f.width = width;
    f.decimals = decimals;
    return f;
}

// A time-line-like table with a field of every kind.
inline TableDef exprTable() {
    TableDef t;
    t.name = QStringLiteral("t");
    t.fields = {fld("id", 'N', 4),           fld("clt_code", 'C', 10),  fld("prj_code", 'C', 10),
                fld("emp_code", 'C', 10),    fld("clt_name", 'C', 30),  fld("emp_init", 'C', 4),
                fld("emp_lname", 'C', 20),   fld("tim_wedate", 'D', 8), fld("tim_hours", 'N', 6, 2),
                fld("bud_seq", 'N', 10),     fld("act_global", 'L', 1), fld("notes", 'M')};
    return t;
}

inline TableDef clientTable() {
    TableDef t;
    t.name = QStringLiteral("client");
    t.fields = {fld("clt_code", 'C', 10), fld("clt_name", 'C', 30)};
    return t;
}

// The default table, the client alias and two named values.
inline Scope exprScope() {
    Scope s(exprTable());
    s.addTable(clientTable());
    s.addNamed({{QStringLiteral("memp"), QStringLiteral("JS")}, {QStringLiteral("mfrom"), QDate(2026, 12, 21)}});
    return s;
}

} // namespace qv::test
