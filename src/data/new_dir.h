#pragma once
// The form new_dir, "Create Empty Database": the folder and whether the new
// database becomes the configured one, then newdata.
#include "platform/ui/forms.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace qv {

class Session;

class NewDir : public Dialog {
    Q_OBJECT
public:
    static constexpr const char* HelpTopic = "Creating an Empty Database";

    explicit NewDir(Session& s, QWidget* parent = nullptr);
    ~NewDir() override;

Q_SIGNALS:
    // The Help button: whoever opened the form shows the topic.
    void helpRequested(const QString& topic);

private:
    void chooseFolder();
    void create();

    Session& s_;
    QLineEdit* txtNewPath_;
    QCheckBox* chkUseAsDefault_;
};

} // namespace qv
