/*
 * Keeps the program's shared aliases, its clock and the listeners for reopened data. Aliases are
 * filed under their lower-cased names, and closing one leaves its object in place, so openAlias
 * can reopen it and references already handed out stay good. The lookups treat a closed alias as
 * absent.
 */
#include "platform/session.h"

namespace qv {

Session::Session(Ui& ui) : db_(std::make_unique<Database>()), ui_(&ui) {
    const QDate t = QDate::currentDate();
    mFromDate = t;
    mToDate = t;
}

Session::~Session() {
    // Aliases work over the database, so they are released before it closes.
    aliases_.clear();
    db_->close();
}

Alias& Session::openAlias(const QString& name, const QString& table) {
    const QString key = name.toLower();
    const QString t = table.isEmpty() ? name : table;
    auto it = aliases_.find(key);
    if (it != aliases_.end()) {
        it.value()->reopen(t);
        return *it.value();
    }
    auto a = std::make_shared<Alias>(*db_, t, name);
    aliases_.insert(key, a);
    return *a;
}

bool Session::hasAlias(const QString& name) const {
    auto it = aliases_.find(name.toLower());
    return it != aliases_.end() && it.value()->isOpen();
}

Alias& Session::alias(const QString& name) {
    auto it = aliases_.find(name.toLower());
    if (it == aliases_.end() || !it.value()->isOpen())
        throw StoreError(err::FileDoesNotExist, QStringLiteral("Alias '%1' is not found").arg(name));
    return *it.value();
}

void Session::closeAlias(const QString& name) {
    auto it = aliases_.find(name.toLower());
    if (it != aliases_.end()) it.value()->close();
}

void Session::closeAllAliases() {
    for (auto& a : aliases_) a->close();
}

QStringList Session::aliasNames() const {
    QStringList names;
    for (auto it = aliases_.begin(); it != aliases_.end(); ++it)
        if (it.value()->isOpen()) names << it.value()->name();
    return names;
}

int Session::onReopened(std::function<void()> fn) {
    // Ids count up from 1 and the map is sorted by them, so listeners run in the order they were
    // registered.
    reopened_.insert(++nextReopened_, std::move(fn));
    return nextReopened_;
}

void Session::dropReopened(int id) { reopened_.remove(id); }

void Session::notifyReopened() {
    // a copy: a listener may drop itself
    const auto listeners = reopened_;
    for (const auto& fn : listeners) fn();
}

QDate Session::today() const { return now().date(); }

QDateTime Session::now() const { return clock_ ? clock_() : QDateTime::currentDateTime(); }

void Session::setClock(std::function<QDateTime()> localNow) {
    // The same clock also drives the store, which is given its time in UTC; an empty function puts
    // both back to their defaults.
    clock_ = localNow;
    if (localNow)
        db_->setClock([localNow] { return localNow().toUTC(); });
    else
        db_->setClock({});
}

QString Session::vocabTerm(int n) const {
    // With three terms, 3 gives vocab.at(2), while 0 and 4 give an empty string.
    return n >= 1 && n <= vocab.size() ? vocab.at(n - 1) : QString();
}

} // namespace qv
