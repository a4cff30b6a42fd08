#pragma once
// The small informational boxes: About (aboutqvl), the older About (abouthw), the
// online-help box with its two links to the makers' pages (qvlonline), and the
// release notes (whatsnew) with its "Don't show me again" box.
#include "platform/ui/forms.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace qv {

class Session;

// The makers' web site, a setting of the program folder's quorvella.ini
// ([web] makersSite), ending in '/'.
QString makersSite(const QString& programFolder);
inline constexpr const char* DefaultMakersSite = "https://www.quorvella.example/";

class AboutQvl : public Dialog {
    Q_OBJECT
public:
    AboutQvl(Session& s, QWidget* parent = nullptr);
    QPushButton* okButton() const { return cmdOK_; }

private:
    QPushButton* cmdOK_;
};

class AboutHw : public Dialog {
    Q_OBJECT
public:
    AboutHw(Session& s, QWidget* parent = nullptr);
    QPushButton* okButton() const { return cmdOK_; }

private:
    QPushButton* cmdOK_;
};

class QvlOnline : public Dialog {
    Q_OBJECT
public:
    QvlOnline(Session& s, QWidget* parent = nullptr);
    QLabel* faqLink() const { return lblFaq_; }
    QLabel* latestLink() const { return lblLatest_; }
    QPushButton* okButton() const { return cmdOK_; }

private:
    QLabel* lblFaq_;
    QLabel* lblLatest_;
    QPushButton* cmdOK_;
};

class WhatsNew : public Dialog {
    Q_OBJECT
public:
    WhatsNew(Session& s, QWidget* parent = nullptr);
    QPlainTextEdit* notes() const { return edtNotes_; }
    QCheckBox* dontShow() const { return chkNoShow_; }
    QPushButton* closeButton() const { return cmdClose_; }

private:
    QPlainTextEdit* edtNotes_;
    QCheckBox* chkNoShow_;
    QPushButton* cmdClose_;
};

} // namespace qv
