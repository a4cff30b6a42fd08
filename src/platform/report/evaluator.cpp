#include "platform/report/evaluator.h"

#include <QStringList>
#include <stdexcept>

namespace qv {

namespace {

// Splits on '+' outside quotes.
QStringList terms(const QString& e) {
    QStringList out;
    QString cur;
    QChar quote;
    for (QChar c : e) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            cur += c;
        } else if (c == '"' || c == '\'') {
            quote = c;
            cur += c;
        } else if (c == '+') {
            out << cur.trimmed();
            cur.clear();
        } else {
            cur += c;
        }
    }
    out << cur.trimmed();
    return out;
}

bool quoted(const QString& t) {
    return t.size() >= 2 && (t.front() == '"' || t.front() == '\'') && t.back() == t.front();
}

bool validName(const QString& t) {
    if (t.isEmpty() || !(t[0].isLetter() || t[0] == '_')) return false;
    for (QChar c : t)
        if (!(c.isLetterOrNumber() || c == '_' || c == '.')) return false;
    return true;
}

QString termError(const QString& t) {
    if (t.isEmpty()) return QStringLiteral("Missing operand");
    if (quoted(t)) return {};
    if (t.count('"') || t.count('\'')) return QStringLiteral("Unterminated string");
    bool num = false;
    t.toDouble(&num);
    if (num || t.compare(QLatin1String(".T."), Qt::CaseInsensitive) == 0 ||
        t.compare(QLatin1String(".F."), Qt::CaseInsensitive) == 0)
        return {};
    return validName(t) ? QString() : QStringLiteral("Syntax error: %1").arg(t);
}

} // namespace

QString NameEvaluator::check(const QString& expression) {
    for (const auto& t : terms(expression)) {
        const QString e = termError(t);
        if (!e.isEmpty()) return e;
    }
    return {};
}

QVariant NameEvaluator::evaluate(const QString& expression, const ReportScope& scope) {
    QVariant acc;
    for (const auto& t : terms(expression)) {
        if (const QString e = termError(t); !e.isEmpty()) throw std::runtime_error(e.toStdString());
        QVariant v;
        bool num = false;
        const double d = t.toDouble(&num);
        if (quoted(t)) v = t.mid(1, t.size() - 2);
        else if (num) v = d;
        else if (t.compare(QLatin1String(".T."), Qt::CaseInsensitive) == 0) v = true;
        else if (t.compare(QLatin1String(".F."), Qt::CaseInsensitive) == 0) v = false;
        else if (scope.has(t)) v = scope.value(t);
        else throw std::runtime_error(QStringLiteral("Variable '%1' is not found").arg(t).toStdString());
        if (!acc.isValid()) acc = v;
        else if (acc.typeId() == QMetaType::QString || v.typeId() == QMetaType::QString)
            acc = acc.toString() + v.toString();
        else acc = acc.toDouble() + v.toDouble();
    }
    return acc;
}

bool isTrue(const QVariant& v) {
    if (!v.isValid()) return false;
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    if (v.typeId() == QMetaType::QString) return !v.toString().trimmed().isEmpty();
    return v.toDouble() != 0;
}

} // namespace qv
