/*
 * Moves an alias's current row for a bar of four buttons and then redraws the form. A click goes
 * to press by button name, which runs a replacement action if one was set, or else asks the screen
 * for its table at that moment and moves there. The redraw follows the built-in moves alone, so a
 * replacement must do its own.
 */
#include "screens/nav_btn.h"

#include "platform/store/alias.h"
#include "platform/ui/forms.h"

#include <QDir>
#include <QHBoxLayout>
#include <QPushButton>

namespace qv {

void navFirst(Alias& a) { a.goTop(); }

void navPrev(Alias& a) {
    // Without a row before the first there is nothing to step back from.
    if (a.bof()) return;   // also an empty view
    a.skip(-1);
    // Stepping back from the first row runs off the start; goTop brings the position back to that
    // row.
    if (a.bof()) a.goTop();
}

void navNext(Alias& a) {
    if (a.eof()) return;
    a.skip(1);
    // Likewise, stepping on from the last row ends on the last row again.
    if (a.eof()) a.goBottom();
}

void navLast(Alias& a) { a.goBottom(); }

NavBtn::NavBtn(ErrorHandlers& errors, const QString& programFolder, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("nav_btn"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    const QDir folder(programFolder);
    const struct {
        const char* name;
        const char* picture;
        const char* tip;
    } defs[] = {{"First", "frsrec_s.bmp", "First record"},
                {"Prev", "prvrec_s.bmp", "Previous record"},
                {"Next", "nxtrec_s.bmp", "Next record"},
                {"Last", "lstrec_s.bmp", "Last record"}};
    for (const auto& d : defs) {
        const QString name = QString::fromLatin1(d.name);
        QPushButton* b = pictureButton(name, {}, folder.filePath(QString::fromLatin1(d.picture)), this);
        b->setToolTip(QString::fromLatin1(d.tip));
        b->setAutoDefault(false);
        row->addWidget(b);
        buttons_.insert(name, b);
        onSignal(b, &QPushButton::clicked, errors, [this, name](bool) { press(name); }, QStringLiteral("nav_btn"));
    }
}

void NavBtn::setAction(const QString& name, std::function<void()> action) { replaced_.insert(name, std::move(action)); }

void NavBtn::setButtonsEnabled(bool on) {
    for (QPushButton* b : std::as_const(buttons_)) b->setEnabled(on);
}

void NavBtn::press(const QString& name) {
    if (auto it = replaced_.find(name); it != replaced_.end() && *it) {
        (*it)();
        return;
    }
    Alias* a = selected_ ? selected_() : nullptr;
    // With no table selected the click does nothing, not even a redraw.
    if (!a) return;
    if (name == QLatin1String("First")) navFirst(*a);
    else if (name == QLatin1String("Prev")) navPrev(*a);
    else if (name == QLatin1String("Next")) navNext(*a);
    else navLast(*a);
    if (redraw_) redraw_();
}

} // namespace qv
