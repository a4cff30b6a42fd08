#pragma once
// confirm_new: a tick and a cross shown while a new code is typed. Each puts the
// focus into its page's code box and feeds it Enter (Accept) or Esc (Cancel), so
// the code box's own handling decides. Hidden and disabled until a screen shows it.
#include <QPointer>
#include <QWidget>

class QPushButton;

namespace qv {

class ConfirmNew : public QWidget {
    Q_OBJECT
public:
    ConfirmNew(const QString& programFolder, QWidget* parent = nullptr);

    void setCodeBox(QWidget* codeBox) { codeBox_ = codeBox; }
    // Shows and enables the pair, or hides and disables it.
    void showPair(bool on);

    QPushButton* accept() const { return accept_; }
    QPushButton* cancel() const { return cancel_; }

private:
    void feed(int key);

    QPushButton* accept_;
    QPushButton* cancel_;
    QPointer<QWidget> codeBox_;
};

} // namespace qv
