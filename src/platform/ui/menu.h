#pragma once
// The menu builder: pads on the main window's menu bar, pop-ups of numbered bars
// (separators count), hot keys, status messages, and conditions under which a
// bar is disabled. Bars are never hidden; a disabled bar is greyed and its hot
// key does nothing.
#include "platform/errors.h"

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace qv {

// True while the bar is to be disabled (the bar's "skip" condition).
using SkipCondition = std::function<bool()>;

// The platform's edit functions, done on the control that has the focus.
enum class EditFunction { None, Undo, Redo, Cut, Copy, Paste, Clear };

struct BarDef {
    QString prompt = {};            // empty: a separator. "\<" or "&" marks the access letter
    QKeySequence hotKey = {};
    QString status = {};
    std::function<void()> action = {};
    SkipCondition skip = {};        // none: always enabled
    QString subPopup = {};          // opens this second-level pop-up instead of an action
    EditFunction edit = EditFunction::None;
};

// Turns "\<Exit" into "&Exit" and escapes other ampersands; a prompt that already
// carries "&" is kept as it is.
QString accessPrompt(const QString& prompt);
// Marks the first occurrence of letter in prompt as its access letter (case first as
// given, then either case): withAccess("Exit", 'x') is "E&xit".
QString withAccess(const QString& prompt, QChar letter);

class MenuBar : public QObject {
    Q_OBJECT
public:
    // Commands run through runGuarded on the given handler stack.
    MenuBar(QMenuBar& bar, ErrorHandlers& errors, QObject* parent = nullptr);
    ~MenuBar() override;

    // Removes every pad and pop-up (the toolkit's own included).
    void clear();

    // A pad opening the pop-up of that name (defined before or after).
    void addPad(const QString& name, const QString& prompt, const QString& status,
                const QString& popup);
    // A pad that runs its action at once and opens nothing.
    void addActionPad(const QString& name, const QString& prompt, const QString& status,
                      std::function<void()> action);

    // Defines (or redefines, emptying it) a pop-up; bars are added in order.
    void definePopup(const QString& name);
    // Returns the bar's number in its pop-up, counting from 1 with separators.
    int addBar(const QString& popup, BarDef bar);
    int addSeparator(const QString& popup);

    bool hasPopup(const QString& name) const;
    int barCount(const QString& popup) const;
    bool isSeparator(const QString& popup, int number) const;

    // The bar's action, null when absent (tests, status checks).
    QAction* action(const QString& popup, int number) const;
    QAction* padAction(const QString& name) const;
    QMenu* menu(const QString& popup) const;

    // Replaces a bar's condition (narrowing); a separator is left alone.
    void setSkip(const QString& popup, int number, SkipCondition skip);
    // Puts every bar's condition back as defined.
    void restoreDefined();
    // Holds a bar, or a whole pop-up with its pad, unavailable on top of its condition
    // while a screen is open. Holds are counted and outlive a rebuild of the menu.
    void hold(const QString& popup, int number);
    void release(const QString& popup, int number);
    void holdPopup(const QString& popup);
    void releasePopup(const QString& popup);
    bool isHeld(const QString& popup, int number = 0) const;
    // The bar's condition evaluated now.
    bool isEnabled(const QString& popup, int number) const;
    // Evaluates the conditions of a pop-up's bars and greys the disabled ones.
    void refresh(const QString& popup);

    // Chooses a bar as a click or its hot key would: nothing happens when it is disabled.
    // Returns true when its action ran.
    bool choose(const QString& popup, int number);

    QMenuBar& menuBar() { return bar_; }

private:
    struct Bar {
        BarDef def;
        SkipCondition current;
        QAction* action = nullptr;
        int number = 0;
    };
    struct Popup {
        QString name;
        QMenu* menu = nullptr;
        QList<std::shared_ptr<Bar>> bars;
    };
    Popup* popup(const QString& name) const;
    Popup& ensurePopup(const QString& name);
    Bar* bar(const QString& popup, int number) const;
    void run(const std::function<void()>& fn, const QString& module);
    void onShow(Popup& p);
    void onHide(Popup& p);
    void runBar(Bar& b, const QString& popup);
    QWidget* editTarget() const;

    QMenuBar& bar_;
    ErrorHandlers& errors_;
    QHash<QString, std::shared_ptr<Popup>> popups_;
    QHash<QString, QPointer<QAction>> pads_;
    QPointer<QWidget> lastFocus_;
    QHash<QString, int> holds_;   // "popup" or "popup:number", by how many holders
    void setHold(const QString& key, int by);
    void showPadHold(const QString& popup);
};

} // namespace qv
