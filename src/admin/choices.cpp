/*
 * Shows stored codes as radio buttons, a tick box or a drop-down entry and reads the picked code
 * back. showCode sets a widget from a field without emitting chosen, while a click or pick by the
 * user emits chosen with the code, so showing a row does not write to it. The group and the list
 * rely on their buttons or entries having the same positions as their choices. tableChoices fills
 * such a list from a database table, and writeCurrent stores values in an alias's current row.
 */
#include "admin/choices.h"

#include "platform/session.h"
#include "platform/store/tabledef.h"

#include <QHBoxLayout>
#include <QRadioButton>
#include <QSqlQuery>

namespace qv {

ChoiceGroup::ChoiceGroup(const QString& objectName, const QList<Choice>& choices, int fallback, QWidget* parent)
    : QGroupBox(parent), choices_(choices), fallback_(fallback) {
    setObjectName(objectName);
    setFlat(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < choices.size(); ++i) {
        auto* b = new QRadioButton(choices.at(i).caption, this);
        b->setObjectName(QStringLiteral("Option%1").arg(i + 1));
        row->addWidget(b);
        buttons_ << b;
        // setChecked emits toggled but not clicked; with toggled, showing a row in showCode would
        // count as a choice.
        connect(b, &QRadioButton::clicked, this, [this, i] { Q_EMIT chosen(choices_.at(i).code); });
    }
    row->addStretch();
}

void ChoiceGroup::showCode(const QString& code) {
    // The fallback counts from 1, so 2 gives index 1 and 0 gives -1, which ticks no button.
    int shown = fallback_ - 1;
    for (int i = 0; i < choices_.size(); ++i)
        if (choices_.at(i).code == code) shown = i;
    for (int i = 0; i < buttons_.size(); ++i) {
        // Exclusive buttons cannot all be cleared: exclusivity is lifted while showing.
        buttons_.at(i)->setAutoExclusive(false);
        buttons_.at(i)->setChecked(i == shown);
        buttons_.at(i)->setAutoExclusive(true);
    }
}

QString ChoiceGroup::code() const {
    for (int i = 0; i < buttons_.size(); ++i)
        if (buttons_.at(i)->isChecked()) return choices_.at(i).code;
    return {};
}

ChoiceCheck::ChoiceCheck(const QString& objectName, const QString& caption, const QString& onCode,
                         const QString& offCode, QWidget* parent)
    : QCheckBox(caption, parent), on_(onCode), off_(offCode) {
    setObjectName(objectName);
    connect(this, &QCheckBox::clicked, this, [this] { Q_EMIT chosen(code()); });
}

ChoiceList::ChoiceList(const QString& objectName, const QList<Choice>& choices, QWidget* parent) : QComboBox(parent) {
    setObjectName(objectName);
    setChoices(choices);
    connect(this, &QComboBox::activated, this, [this](int i) {
        if (!showing_ && i >= 0 && i < choices_.size()) Q_EMIT chosen(choices_.at(i).code);
    });
}

void ChoiceList::setChoices(const QList<Choice>& choices) {
    showing_ = true;
    choices_ = choices;
    clear();
    for (const Choice& c : choices) addItem(c.caption);
    showing_ = false;
}

void ChoiceList::showCode(const QString& code) {
    // Stays -1 when no entry has the code, and setCurrentIndex(-1) then leaves the box blank; with
    // duplicate codes the first one is shown.
    int at = -1;
    if (match_) {
        at = match_(choices_, code);
    } else {
        for (int i = 0; i < choices_.size() && at < 0; ++i)
            if (choices_.at(i).code == code) at = i;
    }
    showing_ = true;
    setCurrentIndex(at);
    showing_ = false;
}

QString ChoiceList::code() const {
    const int i = currentIndex();
    return i >= 0 && i < choices_.size() ? choices_.at(i).code : QString();
}

void writeCurrent(Alias& a, const QVariantMap& values) {
    if (!a.eof()) a.replace(values);
}

QList<Choice> tableChoices(Session& s, const QString& table, const QString& codeField, const QStringList& fields,
                           const QString& orderField, bool withEmpty) {
    QList<Choice> out;
    if (withEmpty) out << Choice{};
    // A closed database or an unknown table gives at most the empty choice, not a failed query.
    if (!s.db().isOpen() || s.db().locate(table).isEmpty()) return out;
    QStringList cols{quoteIdent(codeField)};
    for (const QString& f : fields) cols << quoteIdent(f);
    QSqlQuery q = s.db().exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                                  .arg(cols.join(QLatin1Char(',')), s.db().qualified(table), quoteIdent(orderField)));
    while (q.next()) {
        QStringList parts;
        for (int i = 1; i < cols.size(); ++i) parts << q.value(i).toString().trimmed();
        // The caption joins trimmed parts, such as "A1  Smith", but the code is kept as stored
        // because showCode compares it exactly.
        out << Choice{q.value(0).toString().trimmed() + QStringLiteral("  ") + parts.join(QStringLiteral("  ")),
                      q.value(0).toString()};
    }
    return out;
}

} // namespace qv
