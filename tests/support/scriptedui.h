#pragma once
// A Ui for tests: answers from a queue and fails the test on any message or
// dialog it was not told to expect, so every text is asserted exactly.
#include "platform/ui/ui.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <deque>

namespace qv::test {

class ScriptedUi : public Ui {
public:
    struct Message {
        QString text;
        Buttons buttons;
        Icon icon;
        Button defaultButton;
        QString title;
    };

    ~ScriptedUi() override;

    // Expect a message box with exactly this text (lines joined by '\n') and answer it.
    ScriptedUi& expect(const QString& text, Button answer = Button::Ok,
                       std::optional<QString> title = std::nullopt,
                       std::optional<Icon> icon = std::nullopt,
                       std::optional<Button> defaultButton = std::nullopt);
    ScriptedUi& expectDir(const QString& answer);
    ScriptedUi& expectFile(const QString& answer);
    ScriptedUi& expectPutFile(const QString& answer);
    ScriptedUi& expectPrint(bool accept);
    // The handler gets the dialog (shown, not blocking) and returns its result.
    ScriptedUi& expectDialog(std::function<int(QDialog&)> handler);

    // Fails the test when expectations are left unanswered; clears them.
    void verify();
    bool pending() const { return !queue_.empty(); }

    // Everything shown, in order.
    QList<Message> messages;
    QStringList waits;        // wait-window texts
    QString currentWait;      // the wait window now shown (empty when cleared)

    Button messageBox(const QString& text, Buttons buttons, Icon icon, Button defaultButton,
                      const QString& title) override;
    void waitWindow(const QString& text) override;
    void clearWait() override;
    QString getDir(const QString& startFolder, const QString& title) override;
    QString getFile(const QString& filter, const QString& title, const QString& buttonCaption) override;
    QString putFile(const QString& prompt, const QString& defaultName, const QString& filter) override;
    bool printDialog(QPrinter& printer) override;
    int execDialog(QDialog& dialog) override;

    // Dialog titles and folder prompts seen, for assertions.
    QStringList dialogPrompts;

private:
    enum class Kind { Message, Dir, File, PutFile, Print, Dialog };
    struct Expectation {
        Kind kind = Kind::Message;
        QString text;
        Button answer = Button::Ok;
        std::optional<QString> title;
        std::optional<Icon> icon;
        std::optional<Button> defaultButton;
        QString reply;
        bool accept = true;
        std::function<int(QDialog&)> dialog;
    };
    std::optional<Expectation> next(Kind kind, const QString& what);
    std::deque<Expectation> queue_;
};

const char* kindName(int k);

} // namespace qv::test
