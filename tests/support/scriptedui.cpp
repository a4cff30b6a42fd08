/*
 * Plays the user's part in a test by answering each box or dialog from a queue filled beforehand.
 * The expect functions append to the queue, and each display function takes the front entry
 * through next(), which fails the test if the kind is wrong or nothing is left. Order therefore
 * matters across all kinds, not just within one. Failures do not stop the test: the caller still
 * gets a fallback answer. What was shown is also kept in public lists for later checks.
 */
#include "support/scriptedui.h"

#include <QDialog>
#include <gtest/gtest.h>

namespace qv::test {

namespace {
// Indexed by the value of Kind, so the names must stay in the order of that enum and a new kind
// needs its name at the same place.
const char* names[] = {"message box", "folder dialog", "file dialog", "save dialog", "print dialog",
                       "dialog"};
}
const char* kindName(int k) { return names[k]; }

// A test that forgets to verify still fails on leftovers. After an explicit verify the queue is
// empty, so nothing is reported twice.
ScriptedUi::~ScriptedUi() { verify(); }

// Title, icon and default button are compared only when given. Left out, they may be anything.
ScriptedUi& ScriptedUi::expect(const QString& text, Button answer, std::optional<QString> title,
                               std::optional<Icon> icon, std::optional<Button> defaultButton) {
    Expectation e;
    e.kind = Kind::Message;
    e.text = text;
    e.answer = answer;
    e.title = std::move(title);
    e.icon = icon;
    e.defaultButton = defaultButton;
    queue_.push_back(std::move(e));
    return *this;
}

ScriptedUi& ScriptedUi::expectDir(const QString& answer) {
    Expectation e;
    e.kind = Kind::Dir;
    e.reply = answer;
    queue_.push_back(std::move(e));
    return *this;
}

ScriptedUi& ScriptedUi::expectFile(const QString& answer) {
    Expectation e;
    e.kind = Kind::File;
    e.reply = answer;
    queue_.push_back(std::move(e));
    return *this;
}

ScriptedUi& ScriptedUi::expectPutFile(const QString& answer) {
    Expectation e;
    e.kind = Kind::PutFile;
    e.reply = answer;
    queue_.push_back(std::move(e));
    return *this;
}

ScriptedUi& ScriptedUi::expectPrint(bool accept) {
    Expectation e;
    e.kind = Kind::Print;
    e.accept = accept;
    queue_.push_back(std::move(e));
    return *this;
}

ScriptedUi& ScriptedUi::expectDialog(std::function<int(QDialog&)> handler) {
    Expectation e;
    e.kind = Kind::Dialog;
    e.dialog = std::move(handler);
    queue_.push_back(std::move(e));
    return *this;
}

// Every leftover is reported, not just the first. Only message boxes carry a text, so the other
// kinds are named by kind alone.
void ScriptedUi::verify() {
    for (const auto& e : queue_) {
        ADD_FAILURE() << "expected " << kindName(int(e.kind)) << " not shown: "
                      << e.text.toStdString();
    }
    queue_.clear();
}

std::optional<ScriptedUi::Expectation> ScriptedUi::next(Kind kind, const QString& what) {
    // Only the front entry is looked at. On a mismatch it stays in the queue, so the display it
    // was meant for can still use it.
    if (queue_.empty() || queue_.front().kind != kind) {
        ADD_FAILURE() << "unexpected " << kindName(int(kind)) << ": " << what.toStdString()
                      << (queue_.empty() ? std::string(" (nothing expected)")
                                         : std::string(" (expected ") +
                                               kindName(int(queue_.front().kind)) + ": " +
                                               queue_.front().text.toStdString() + ")");
        return std::nullopt;
    }
    // The entry leaves the queue before it is acted on, so a box raised from within a dialog's
    // handler meets the next expectation.
    Expectation e = std::move(queue_.front());
    queue_.pop_front();
    return e;
}

Button ScriptedUi::messageBox(const QString& text, Buttons buttons, Icon icon, Button defaultButton,
                              const QString& title) {
    // Recorded before the queue is consulted, so unexpected boxes are listed too.
    messages.push_back({text, buttons, icon, defaultButton, title});
    auto e = next(Kind::Message, text);
    if (!e) {
        // An unexpected box gets a declining answer where its buttons offer one. With Yes, No and
        // Cancel that is No, not Cancel.
        switch (buttons) {
        case Buttons::YesNo:
        case Buttons::YesNoCancel: return Button::No;
        case Buttons::OkCancel:
        case Buttons::RetryCancel: return Button::Cancel;
        default: return Button::Ok;
        }
    }
    // A wrong text fails the test but still uses up the entry and returns its answer, so the code
    // under test carries on as scripted.
    EXPECT_EQ(text.toStdString(), e->text.toStdString());
    if (e->title) {
        EXPECT_EQ(title.toStdString(), e->title->toStdString()) << "title of: " << text.toStdString();
    }
    if (e->icon) {
        EXPECT_EQ(int(icon), int(*e->icon)) << "icon of: " << text.toStdString();
    }
    if (e->defaultButton) {
        EXPECT_EQ(int(defaultButton), int(*e->defaultButton)) << "default of: " << text.toStdString();
    }
    return e->answer;
}

// Wait windows need no expectation. The list keeps every text, while clearing empties only the
// current one.
void ScriptedUi::waitWindow(const QString& text) {
    waits.push_back(text);
    currentWait = text;
}

void ScriptedUi::clearWait() { currentWait.clear(); }

// The title is recorded but not compared with the expectation, so a test that cares about it must
// check dialogPrompts.
QString ScriptedUi::getDir(const QString&, const QString& title) {
    dialogPrompts.push_back(title);
    auto e = next(Kind::Dir, title);
    return e ? e->reply : QString();
}

QString ScriptedUi::getFile(const QString&, const QString& title, const QString&) {
    dialogPrompts.push_back(title);
    auto e = next(Kind::File, title);
    return e ? e->reply : QString();
}

QString ScriptedUi::putFile(const QString& prompt, const QString&, const QString&) {
    dialogPrompts.push_back(prompt);
    auto e = next(Kind::PutFile, prompt);
    return e ? e->reply : QString();
}

// An unexpected request counts as cancelled. The printer is left as it was passed in, and no
// prompt is recorded.
bool ScriptedUi::printDialog(QPrinter&) {
    auto e = next(Kind::Print, QStringLiteral("print"));
    return e ? e->accept : false;
}

int ScriptedUi::execDialog(QDialog& dialog) {
    dialogPrompts.push_back(dialog.windowTitle());
    auto e = next(Kind::Dialog, dialog.windowTitle());
    if (!e) return QDialog::Rejected;
    // The dialog is shown without blocking so the handler can work its widgets. The handler's
    // value is then stored as the dialog's result, replacing one set by a button it clicked.
    dialog.show();
    int r = e->dialog(dialog);
    dialog.hide();
    dialog.setResult(r);
    return r;
}

} // namespace qv::test
