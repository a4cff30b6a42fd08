#pragma once
// The help: HTML topic pages in the program folder's help/ folder, shown in a
// modeless viewer with a contents list, a search over the pages, back and forward.
// A program folder without help/index.html has no help: every way in does nothing.
//
// Topics: a page answers to its <title>. help/topics.txt names further topics for
// pages whose title differs (a screen's caption, a Help button's wording), one a
// line "Topic = page.html"; blank lines and lines starting with # are skipped. A
// topic is matched exactly first, then ignoring case and surrounding blanks; an
// unknown topic shows the contents page index.html.
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QListWidget;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTextBrowser;
class QUrl;

namespace qv {

class Session;

struct HelpPage {
    QString file;    // the file name inside the help folder
    QString title;
};

// The pages of one help folder; reads the folder afresh on each call.
class HelpFolder {
public:
    explicit HelpFolder(const QString& dir);
    static HelpFolder ofProgram(const QString& programFolder);

    QString dir() const { return dir_; }
    bool exists() const;                 // the contents page is there
    QString contentsFile() const;        // absolute path of index.html

    // Every page: the contents page first, then by title.
    QList<HelpPage> pages() const;
    // The absolute path of the topic's page; the contents page for an unknown topic,
    // empty when the folder has no help.
    QString pageFor(const QString& topic) const;
    // The pages (in the order of pages()) whose text holds every word of words,
    // ignoring case; none for no words.
    QList<HelpPage> search(const QString& words) const;

private:
    QString dir_;
};

// The topic F1 opens for a control: the nearest helpTopic given to it or a
// container, otherwise the caption of its screen (the window or workspace screen
// it sits in).
void setHelpTopic(QWidget* w, const QString& topic);
QString helpTopicOf(const QWidget* w);

class HelpViewer : public QWidget {
    Q_OBJECT
public:
    explicit HelpViewer(const QString& helpDir, QWidget* parent = nullptr);

    void showTopic(const QString& topic);
    void showContents();
    // The search page, its box filled with words and searched when words are given.
    void showSearch(const QString& words = {});

    QString helpDir() const { return folder_.dir(); }
    // The file name of the page shown, inside the help folder.
    QString currentFile() const;
    // Links that leave the help folder (web, mail) go here; openHelp hands them to
    // the desktop.
    void setExternalOpener(std::function<void(const QUrl&)> fn) { openExternal_ = std::move(fn); }

private:
    void showFile(const QString& path);
    void fillContents();
    void runSearch();
    void followLink(const QUrl& url);
    void updateButtons();

    HelpFolder folder_;
    std::function<void(const QUrl&)> openExternal_;
    QTabWidget* tabs_ = nullptr;
    QListWidget* lstContents_ = nullptr;
    QLineEdit* txtSearch_ = nullptr;
    QListWidget* lstFound_ = nullptr;
    QLabel* lblFound_ = nullptr;
    QTextBrowser* txtPage_ = nullptr;
    QPushButton* cmdBack_ = nullptr;
    QPushButton* cmdForward_ = nullptr;
};

// Shows the topic's page in the session's viewer, opening the viewer when needed;
// an empty topic shows the contents. Returns the viewer, null when there is no help.
HelpViewer* openHelp(Session& s, const QString& topic);
HelpViewer* openHelpSearch(Session& s);

// Connects a screen's helpRequested(QString) signal, when it has one, to openHelp;
// once only.
void connectHelp(Session& s, QObject* screen);

// F1 anywhere in the program opens the topic of the control that has the focus
// (helpTopicOf), unless a control or its window takes the key itself. The filter
// lives as long as owner and is installed on the application.
void installHelpKey(Session& s, QObject* owner);

} // namespace qv
