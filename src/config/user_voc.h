#pragma once
// The form user_voc, "Screen Vocabulary": the terms of the vocabulary table in a
// grid whose Current column alone can be edited, and Reset to the defaults.
#include "platform/ui/forms.h"

namespace qv {

class Alias;
class Grid;
class Session;

// Puts every row's default term back as its current term, in one transaction.
void resetVocabulary(Session& s);

class UserVoc : public Dialog {
    Q_OBJECT
public:
    static constexpr const char* HelpTopic = "screen vocabulary";

    explicit UserVoc(Session& s, QWidget* parent = nullptr);
    Grid* grid() const { return grdVocab_; }
    void reset();

Q_SIGNALS:
    void helpRequested(const QString& topic);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    Session& s_;
    Alias& vocab_;
    Grid* grdVocab_ = nullptr;
};

// Configuration > Screen Vocabulary.
void openUserVoc(Session& s, QWidget* parent = nullptr);

} // namespace qv
