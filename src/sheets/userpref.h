#pragma once
// The pop-up userpref (frmUserPrefs, "User Preferences"): the default day hours and
// codes of a member of staff, from which a new sheet without allocations is seeded.
// Works on the shared employee alias, each box written as it is left.
#include "platform/ui/forms.h"

#include <QList>

class QLineEdit;

namespace qv {

class Alias;
class Bindings;
class Session;

class frmUserPrefs : public Dialog {
    Q_OBJECT
public:
    // Over the staff row the employee alias stands on.
    frmUserPrefs(Session& s, QWidget* parent = nullptr);
    static constexpr const char* HelpTopic = "User Preferences";

Q_SIGNALS:
    void helpRequested(const QString& topic);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void lookup(int box);

    Session& s_;
    Alias& staff_;
    Bindings* bindings_;
    QList<QLineEdit*> codeBoxes_;
};

// userpref: places the employee alias on the staff row of emp and shows the pop-up
// modally; nothing when no such member of staff exists.
void userpref(Session& s, const QString& emp, QWidget* parent = nullptr);

} // namespace qv
