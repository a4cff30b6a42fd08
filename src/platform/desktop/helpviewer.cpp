/*
 * Shows a folder of HTML pages in a window with a contents list, a word search and a page browser.
 * A request arrives from F1, from a screen's helpRequested signal or from a direct call, and
 * openHelp or openHelpSearch gets the one viewer from shownViewer, which finds, creates or
 * reparents it. The viewer then asks HelpFolder for a page, and HelpFolder reads the files again
 * at each call. ViewerHome moves the viewer between the main window and a modal screen, so that it
 * outlives that screen.
 */
#include "platform/desktop/helpviewer.h"

#include "platform/desktop/desktop.h"
#include "platform/session.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMetaMethod>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace qv {

namespace {

const QString ContentsFile = QStringLiteral("index.html");
// Holds lines of the form topic=page.html; blank lines and lines starting with # are skipped.
const QString TopicsFile = QStringLiteral("topics.txt");
const char* const TopicProperty = "helpTopic";

QString readText(const QString& path) {
    QFile f(path);
    // An unreadable file gives the same empty text as an empty one, so a help folder without
    // topics.txt simply has no extra topics.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

QString plainText(const QString& html) { return QTextDocumentFragment::fromHtml(html).toPlainText(); }

QString titleOf(const QString& html, const QString& path) {
    static const QRegularExpression title(QStringLiteral("<title[^>]*>(.*?)</title>"),
                                          QRegularExpression::CaseInsensitiveOption |
                                              QRegularExpression::DotMatchesEverythingOption);
    // Going through plainText decodes entities, so "Stock &amp; Orders" becomes "Stock & Orders".
    // Without a title, or with a blank one, the file name less its extension stands in.
    const QString t = plainText(title.match(html).captured(1)).simplified();
    return t.isEmpty() ? QFileInfo(path).completeBaseName() : t;
}

// The source is kept beside the page so that a search need not read the file a second time.
struct PageText {
    HelpPage page;
    QString html;
};

// The folder's pages, the contents page first and the rest by title, each read once.
QList<PageText> readPages(const QString& dir) {
    QList<PageText> list;
    const QStringList files =
        QDir(dir).entryList({QStringLiteral("*.html")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QString& f : files) {
        const QString path = QDir(dir).filePath(f);
        const QString html = readText(path);
        list.append({{f, titleOf(html, path)}, html});
    }
    // The files arrive in name order and the sort is stable, so pages with equal titles stay in
    // name order.
    std::stable_sort(list.begin(), list.end(), [](const PageText& a, const PageText& b) {
        const bool ai = a.page.file == ContentsFile, bi = b.page.file == ContentsFile;
        if (ai != bi) return ai;
        return a.page.title.compare(b.page.title, Qt::CaseInsensitive) < 0;
    });
    return list;
}

// Makes topics comparable whatever their case and spacing: "  Print   Labels " becomes "print
// labels".
QString normalised(const QString& topic) { return topic.simplified().toCaseFolded(); }

// A page named by topics.txt must be a plain file of the help folder itself.
bool isPlainPageName(const QString& name) {
    // Refusing both kinds of slash keeps an entry from pointing into another folder, whichever
    // separator the platform uses.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           name != QLatin1String("..") && name.endsWith(QLatin1String(".html"), Qt::CaseInsensitive);
}

} // namespace

// ---- HelpFolder -----------------------------------------------------------------

HelpFolder::HelpFolder(const QString& dir) : dir_(QDir(dir).absolutePath()) {}

HelpFolder HelpFolder::ofProgram(const QString& programFolder) {
    return HelpFolder(QDir(programFolder).filePath(QStringLiteral("help")));
}

// The contents page stands for the whole folder: without it pages, pageFor and search return
// nothing, even if other pages are there.
bool HelpFolder::exists() const { return QFileInfo(contentsFile()).isFile(); }

QString HelpFolder::contentsFile() const { return QDir(dir_).filePath(ContentsFile); }

QList<HelpPage> HelpFolder::pages() const {
    QList<HelpPage> list;
    if (!exists()) return list;
    for (const PageText& p : readPages(dir_)) list.append(p.page);
    return list;
}

// Tries an exact match over all names first, then one that ignores case and spacing. An unknown
// topic falls back to the contents page, so the result is empty only when the help folder does not
// exist.
QString HelpFolder::pageFor(const QString& topic) const {
    if (!exists()) return {};
    QList<HelpPage> named;   // topics.txt first, so that it can redirect a title
    const QStringList lines = readText(QDir(dir_).filePath(TopicsFile)).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QString l = line.trimmed();
        // The last equals sign divides the line, so a topic may contain one: "A=B=c.html" gives
        // topic "A=B" and page "c.html".
        const qsizetype eq = l.lastIndexOf(QLatin1Char('='));
        if (l.isEmpty() || l.startsWith(QLatin1Char('#')) || eq < 0) continue;
        const QString file = l.mid(eq + 1).trimmed();
        if (isPlainPageName(file)) named.append({file, l.left(eq).trimmed()});
    }
    named += pages();

    // Points into named, so the list must not change from here on.
    const HelpPage* hit = nullptr;
    // The exact pass runs to its end before the looser one, so two topics that differ only in case
    // can lead to different pages.
    for (const HelpPage& p : named)
        if (p.title == topic) {
            hit = &p;
            break;
        }
    if (!hit)
        for (const HelpPage& p : named)
            if (normalised(p.title) == normalised(topic)) {
                hit = &p;
                break;
            }
    const QString path = hit ? QDir(dir_).filePath(hit->file) : QString();
    // A topic whose page file is missing leads to the contents page; later entries of the same
    // name are not tried.
    return hit && QFileInfo(path).isFile() ? path : contentsFile();
}

// A page is found when its title and text together contain every word, in any order and also
// inside longer words: "print label" finds a page with "Printing" and "labels".
QList<HelpPage> HelpFolder::search(const QString& words) const {
    const QStringList wanted = words.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    QList<HelpPage> found;
    // std::all_of is true for an empty list, so without this a blank search would find every page.
    if (wanted.isEmpty()) return found;
    if (!exists()) return found;
    for (const PageText& p : readPages(dir_)) {
        // The line break keeps the end of the title and the start of the text from joining into a
        // false match.
        const QString text = p.page.title + QLatin1Char('\n') + plainText(p.html);
        if (std::all_of(wanted.begin(), wanted.end(),
                        [&](const QString& w) { return text.contains(w, Qt::CaseInsensitive); }))
            found.append(p.page);
    }
    return found;
}

// ---- topics of controls ---------------------------------------------------------

void setHelpTopic(QWidget* w, const QString& topic) { w->setProperty(TopicProperty, topic); }

// Walks from the widget up through its parents and takes the nearest topic set on the way. If none
// is set, the title of the screen or window serves as the topic, which pageFor can match against
// page titles.
QString helpTopicOf(const QWidget* w) {
    // a window with nothing focused in it: the active screen of its workspace, if any
    if (w && w->isWindow() && !w->property(TopicProperty).isValid())
        if (const auto* mdi = w->findChild<QMdiArea*>(); mdi && mdi->activeSubWindow() && mdi->activeSubWindow()->widget())
            return helpTopicOf(mdi->activeSubWindow()->widget());
    for (const QWidget* c = w; c; c = c->parentWidget()) {
        const QVariant t = c->property(TopicProperty);
        // A topic set to empty text is still valid and ends the walk; openHelp then shows the
        // contents page.
        if (t.isValid()) return t.toString();
        // A screen inside an MDI subwindow is no window of its own, so the walk has to stop there
        // or it would end with the main window's title.
        if (c->isWindow() || qobject_cast<const QMdiSubWindow*>(c->parentWidget())) return c->windowTitle();
    }
    return {};
}

// ---- the viewer -----------------------------------------------------------------

HelpViewer::HelpViewer(const QString& helpDir, QWidget* parent) : QWidget(parent, Qt::Window), folder_(helpDir) {
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(QStringLiteral("Quorvella Help"));
    // Closing deletes the viewer, and its ViewerHome child with it, so a pointer from openHelp
    // must not be kept past the close.
    setAttribute(Qt::WA_DeleteOnClose);
    // Marks the viewer with an empty topic, so that helpTopicOf does not take its window title for
    // one.
    setHelpTopic(this, {});

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("pgfHelp"));
    lstContents_ = new QListWidget;
    lstContents_->setObjectName(QStringLiteral("lstContents"));
    tabs_->addTab(lstContents_, QStringLiteral("&Contents"));

    auto* searchPage = new QWidget;
    txtSearch_ = new QLineEdit;
    txtSearch_->setObjectName(QStringLiteral("txtSearch"));
    txtSearch_->setPlaceholderText(QStringLiteral("Words to find"));
    auto* cmdSearch = new QPushButton(QStringLiteral("&Find"));
    cmdSearch->setObjectName(QStringLiteral("cmdSearch"));
    lblFound_ = new QLabel;
    lblFound_->setObjectName(QStringLiteral("lblFound"));
    lstFound_ = new QListWidget;
    lstFound_->setObjectName(QStringLiteral("lstFound"));
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(txtSearch_, 1);
    searchRow->addWidget(cmdSearch);
    auto* searchLay = new QVBoxLayout(searchPage);
    searchLay->addLayout(searchRow);
    searchLay->addWidget(lblFound_);
    searchLay->addWidget(lstFound_, 1);
    tabs_->addTab(searchPage, QStringLiteral("&Search"));

    cmdBack_ = new QPushButton(QStringLiteral("&Back"));
    cmdBack_->setObjectName(QStringLiteral("cmdBack"));
    cmdForward_ = new QPushButton(QStringLiteral("F&orward"));
    cmdForward_->setObjectName(QStringLiteral("cmdForward"));
    auto* cmdHome = new QPushButton(QStringLiteral("Co&ntents Page"));
    cmdHome->setObjectName(QStringLiteral("cmdContents"));
    txtPage_ = new QTextBrowser;
    txtPage_->setObjectName(QStringLiteral("txtPage"));
    // The browser must not follow links by itself; each click goes to followLink, which decides
    // what may be shown.
    txtPage_->setOpenLinks(false);
    txtPage_->setSearchPaths({folder_.dir()});

    auto* pageSide = new QWidget;
    auto* nav = new QHBoxLayout;
    for (QPushButton* b : {cmdBack_, cmdForward_, cmdHome}) {
        b->setAutoDefault(false);
        nav->addWidget(b);
    }
    nav->addStretch(1);
    auto* pageLay = new QVBoxLayout(pageSide);
    pageLay->setContentsMargins(0, 0, 0, 0);
    pageLay->addLayout(nav);
    pageLay->addWidget(txtPage_, 1);

    auto* split = new QSplitter(this);
    split->addWidget(tabs_);
    split->addWidget(pageSide);
    split->setStretchFactor(1, 3);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(split);
    resize(900, 600);

    // The items carry only a file name, which is joined to the help folder here.
    const auto openItem = [this](QListWidgetItem* item) {
        if (item) showFile(QDir(folder_.dir()).filePath(item->data(Qt::UserRole).toString()));
    };
    // One click can raise both signals where the desktop activates on a single click; showFile
    // leaves a page that is already showing alone, so the second call does no harm.
    connect(lstContents_, &QListWidget::itemActivated, this, openItem);
    connect(lstContents_, &QListWidget::itemClicked, this, openItem);
    connect(lstFound_, &QListWidget::itemActivated, this, openItem);
    connect(lstFound_, &QListWidget::itemClicked, this, openItem);
    connect(txtSearch_, &QLineEdit::returnPressed, this, &HelpViewer::runSearch);
    connect(cmdSearch, &QPushButton::clicked, this, &HelpViewer::runSearch);
    connect(cmdBack_, &QPushButton::clicked, txtPage_, &QTextBrowser::backward);
    connect(cmdForward_, &QPushButton::clicked, txtPage_, &QTextBrowser::forward);
    connect(cmdHome, &QPushButton::clicked, this, &HelpViewer::showContents);
    connect(txtPage_, &QTextBrowser::anchorClicked, this, &HelpViewer::followLink);
    // Back and Forward depend on the browser's history, so they are set again whenever it changes.
    connect(txtPage_, &QTextBrowser::historyChanged, this, &HelpViewer::updateButtons);

    fillContents();
    // No page has been loaded yet, so this first call disables both buttons.
    updateButtons();
}

// Runs from the constructor, so pages added to the folder later are not listed until the viewer is
// opened anew.
void HelpViewer::fillContents() {
    lstContents_->clear();
    for (const HelpPage& p : folder_.pages()) {
        auto* item = new QListWidgetItem(p.title, lstContents_);
        item->setData(Qt::UserRole, p.file);
    }
}

void HelpViewer::showFile(const QString& path) {
    const QUrl url = QUrl::fromLocalFile(path);
    // Skipping a page that is already showing keeps its scroll position.
    if (txtPage_->source() != url) txtPage_->setSource(url);
    // Comes after setSource, which loads the page at once, so the title is that of the page now
    // showing.
    setWindowTitle(QStringLiteral("Quorvella Help - %1").arg(txtPage_->documentTitle()));
}

void HelpViewer::showTopic(const QString& topic) {
    tabs_->setCurrentIndex(0);
    // An empty topic goes straight to the contents page without reading topics.txt or the other
    // pages.
    showFile(topic.isEmpty() ? folder_.contentsFile() : folder_.pageFor(topic));
}

void HelpViewer::showContents() { showTopic({}); }

void HelpViewer::showSearch(const QString& words) {
    tabs_->setCurrentIndex(1);
    // Only an empty browser gets the contents page; a page being read stays beside the search.
    if (txtPage_->source().isEmpty()) showFile(folder_.contentsFile());
    if (!words.isEmpty()) {
        txtSearch_->setText(words);
        runSearch();
    }
    txtSearch_->setFocus();
    // The old words are selected so that typing replaces them.
    txtSearch_->selectAll();
}

// Empty while no page is loaded; a fragment such as "#top" is not part of the name.
QString HelpViewer::currentFile() const { return QFileInfo(txtPage_->source().toLocalFile()).fileName(); }

void HelpViewer::runSearch() {
    lstFound_->clear();
    const QList<HelpPage> found = folder_.search(txtSearch_->text());
    for (const HelpPage& p : found) {
        auto* item = new QListWidgetItem(p.title, lstFound_);
        item->setData(Qt::UserRole, p.file);
    }
    lblFound_->setText(found.isEmpty() ? QStringLiteral("No topics found")
                                       : QStringLiteral("%1 topic(s) found").arg(found.size()));
    // This only selects the first hit; a page opens on a click or on activation, which Enter in
    // the list can give.
    if (!found.isEmpty()) lstFound_->setCurrentRow(0);
}

void HelpViewer::followLink(const QUrl& url) {
    // Links in a page are mostly relative: "#top" within a.html becomes the full address of a.html
    // with that fragment.
    const QUrl target = txtPage_->source().resolved(url);
    if (target.isLocalFile() || target.scheme().isEmpty()) {
        // only pages of the help folder itself are shown; a fragment stays on the page
        const QString path = QFileInfo(target.toLocalFile()).absoluteFilePath();
        // absolutePath is the file's folder, and HelpFolder made its own path absolute, so the two
        // can be compared as text. A link such as "../other/x.html" fails here.
        if (QFileInfo(path).absolutePath() == folder_.dir() && QFileInfo(path).isFile()) {
            txtPage_->setSource(target);
            setWindowTitle(QStringLiteral("Quorvella Help - %1").arg(txtPage_->documentTitle()));
        }
        // A local link that is not shown ends here and does not reach the external opener.
        return;
    }
    // Web and mail links come this far; without an opener they do nothing.
    if (openExternal_) openExternal_(url);
}

void HelpViewer::updateButtons() {
    cmdBack_->setEnabled(txtPage_->isBackwardAvailable());
    cmdForward_->setEnabled(txtPage_->isForwardAvailable());
}

// ---- opening the help -------------------------------------------------------------

namespace {

// One viewer, a window of the main window's, never modal: it neither hides nor
// blocks the screen that asked for it. Over a modal screen it becomes a window of
// that screen's, the one way to stay usable beside it without blocking it; when
// that screen goes, it returns to the main window.
class ViewerHome : public QObject {
public:
    static constexpr const char* Name = "qvViewerHome";
    // Being a child of the viewer, this object is deleted with it and needs no other owner.
    ViewerHome(HelpViewer* v, QWidget* home) : QObject(v), v_(v), home_(home) {
        setObjectName(QLatin1String(Name));
        v->installEventFilter(this);
    }
    // The class has no Q_OBJECT macro, so it is found by name and cast statically; no other direct
    // child of the viewer may carry that name.
    static ViewerHome* of(HelpViewer* v) {
        return static_cast<ViewerHome*>(
            v->findChild<QObject*>(QLatin1String(Name), Qt::FindDirectChildrenOnly));
    }
    // Watches at most one modal screen; null ends the watch.
    void watch(QWidget* modal) {
        if (watched_) watched_->removeEventFilter(this);
        watched_ = modal;
        if (modal) modal->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == v_ && e->type() == QEvent::Close && v_->parentWidget()) {
            // closing the viewer gives the focus back to the window it was opened over
            QPointer<QWidget> back = v_->parentWidget()->window();
            QTimer::singleShot(0, back, [back] {
                if (back && back->isVisible()) back->activateWindow();
            });
        }
        if (o == watched_ && e->type() == QEvent::Hide) {
            // Read before setParent, which hides a widget as it moves it.
            const bool shown = v_->isVisible();
            watch(nullptr);
            // Qt deletes children with their parent, so the viewer has to leave the modal screen
            // before that screen is destroyed. If the main window is gone, home_ is null and the
            // viewer becomes a window without a parent.
            v_->setParent(home_, Qt::Window);
            if (shown) v_->show();
        }
        // Events are only observed; the viewer and the modal screen still receive them.
        return false;
    }

private:
    HelpViewer* v_;
    QPointer<QWidget> home_;
    QPointer<QWidget> watched_;
};

// Looks for the viewer among the open windows instead of keeping a pointer, because the viewer
// deletes itself on closing. Returns null when there is no help folder, and both openers pass that
// on.
HelpViewer* shownViewer(Session& s) {
    const HelpFolder folder = HelpFolder::ofProgram(s.programFolder);
    if (!folder.exists()) return nullptr;
    HelpViewer* v = nullptr;
    QWidget* main = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* h = qobject_cast<HelpViewer*>(w); h && !v) v = h;
        if (qobject_cast<QMainWindow*>(w) && !main) main = w;
    }
    if (v && QFileInfo(v->helpDir()).absoluteFilePath() != QFileInfo(folder.dir()).absoluteFilePath()) {
        v->close();   // the program folder changed
        v = nullptr;
    }
    if (!v) {
        v = new HelpViewer(folder.dir(), main);
        // The session is held by reference and must outlive the viewer.
        v->setExternalOpener([&s](const QUrl& url) { desktopOpen(s, url.toString()); });
        new ViewerHome(v, main);
    }
    ViewerHome* home = ViewerHome::of(v);
    QWidget* modal = QApplication::activeModalWidget();
    // The viewer cannot become its own parent.
    if (modal == v) modal = nullptr;
    QWidget* parent = modal ? modal : main;
    if (v->parentWidget() != parent) {
        v->hide();
        // Qt::Window has to be given again, or the viewer would be embedded in its new parent
        // instead of staying a window.
        v->setParent(parent, Qt::Window);
    }
    if (v->windowModality() != Qt::NonModal) v->setWindowModality(Qt::NonModal);
    // Without a modal screen this passes null and so ends an earlier watch.
    if (home) home->watch(modal);
    v->show();
    // A viewer already open may lie behind other windows, where show alone would not bring it
    // forward.
    v->raise();
    v->activateWindow();
    return v;
}

// Gives connectHelp a slot to reach through the meta-object, so a screen needs only the signal and
// no common base class.
class HelpLink : public QObject {
    Q_OBJECT
public:
    HelpLink(Session& s, QObject* screen) : QObject(screen), s_(s) {}
public Q_SLOTS:
    void open(const QString& topic) { openHelp(s_, topic); }

private:
    Session& s_;
};

class HelpKey : public QObject {
public:
    HelpKey(Session& s, QObject* owner) : QObject(owner), s_(s) {}

protected:
    // F1 that has climbed to the window unaccepted: the window's own handling goes
    // first, so a screen that gives F1 a meaning of its own keeps it.
    bool eventFilter(QObject* obj, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        const auto* k = static_cast<QKeyEvent*>(e);
        auto* w = qobject_cast<QWidget*>(obj);
        // Only plain F1 arriving at a top-level window counts; at a child widget it is left to
        // climb further. The viewer's own window is passed over.
        if (k->key() != Qt::Key_F1 || k->modifiers() != Qt::NoModifier || !w || !w->isWindow() ||
            qobject_cast<HelpViewer*>(w))
            return false;
        // QWidget's default key handler ignores the event, so an event still accepted afterwards
        // was handled by the window.
        e->accept();
        // The cast is needed because event is protected in QWidget but public in QObject. Calling
        // it directly goes round the event filters, so this filter is not entered again.
        static_cast<QObject*>(w)->event(e);
        if (e->isAccepted()) return true;
        // A focused widget in another window says nothing about this one, so the window itself is
        // asked instead.
        QWidget* focus = QApplication::focusWidget();
        openHelp(s_, helpTopicOf(focus && focus->window() == w ? focus : w));
        e->accept();
        // Returning true keeps the window from receiving the key a second time.
        return true;
    }

private:
    Session& s_;
};

} // namespace

// Creates the viewer if needed and returns null without a help folder, so callers must check the
// result.
HelpViewer* openHelp(Session& s, const QString& topic) {
    HelpViewer* v = shownViewer(s);
    if (v) v->showTopic(topic);
    return v;
}

HelpViewer* openHelpSearch(Session& s) {
    HelpViewer* v = shownViewer(s);
    if (v) v->showSearch();
    return v;
}

void connectHelp(Session& s, QObject* screen) {
    const QMetaObject* mo = screen->metaObject();
    const int signal = mo->indexOfSignal("helpRequested(QString)");
    // A screen without the signal is left alone. A HelpLink child shows that the screen is already
    // connected, so a repeated call does not open the help twice per request.
    if (signal < 0 || screen->findChild<HelpLink*>(QString(), Qt::FindDirectChildrenOnly)) return;
    // The screen owns the link, so the connection ends with it.
    auto* link = new HelpLink(s, screen);
    QObject::connect(screen, mo->method(signal), link,
                     link->metaObject()->method(link->metaObject()->indexOfSlot("open(QString)")));
}

// The filter sees the events of the whole application and ends when owner is destroyed; the
// session must live at least as long as owner.
void installHelpKey(Session& s, QObject* owner) { qApp->installEventFilter(new HelpKey(s, owner)); }

} // namespace qv

#include "helpviewer.moc"
