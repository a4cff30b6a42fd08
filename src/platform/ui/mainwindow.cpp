#include "platform/ui/mainwindow.h"

#include "platform/ui/forms.h"
#include "platform/ui/menu.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStatusBar>
#include <QTimer>

namespace qv {

namespace {

// The workspace paints the background picture centred, scaled down to fit.
class Workspace : public QMdiArea {
public:
    explicit Workspace(QWidget* parent) : QMdiArea(parent) {}
    QPixmap picture;
    QColor colour = QColor(0x80, 0x80, 0x80);

protected:
    void paintEvent(QPaintEvent* e) override {
        QPainter p(viewport());
        p.fillRect(viewport()->rect(), colour);
        if (!picture.isNull()) {
            QSize s = picture.size();
            if (s.width() > viewport()->width() || s.height() > viewport()->height())
                s.scale(viewport()->size(), Qt::KeepAspectRatio);
            QRect r(QPoint(0, 0), s);
            r.moveCenter(viewport()->rect().center());
            p.drawPixmap(r, picture);
        }
        p.end();
        QMdiArea::paintEvent(e);
    }
};

} // namespace

MainWindow::MainWindow(ErrorHandlers& errors, QWidget* parent)
    : QMainWindow(parent), errors_(errors) {
    setObjectName(QStringLiteral("_screen"));
    mdi_ = new Workspace(this);
    mdi_->setObjectName(QStringLiteral("workspace"));
    mdi_->setBackground(Qt::NoBrush);
    setCentralWidget(mdi_);
    statusBar()->setObjectName(QStringLiteral("statusBar"));
    menuBar()->setNativeMenuBar(false);
    menus_ = new MenuBar(*menuBar(), errors_, this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && !now->statusTip().isEmpty()) showStatus(now->statusTip());
    });
}

MainWindow::~MainWindow() = default;

void MainWindow::setPictures(const QString& iconFile, const QString& backgroundFile) {
    if (!iconFile.isEmpty()) {
        QIcon icon(iconFile);
        if (!icon.isNull()) setWindowIcon(icon);
    }
    background_ = backgroundFile.isEmpty() ? QPixmap() : QPixmap(backgroundFile);
    static_cast<Workspace*>(mdi_)->picture = background_;
    mdi_->viewport()->update();
}

void MainWindow::setBackgroundColor(const QColor& c) {
    static_cast<Workspace*>(mdi_)->colour = c;
    mdi_->viewport()->update();
}

void MainWindow::start() { showMaximized(); }

QMdiSubWindow* MainWindow::addScreen(QWidget* screen) {
    QMdiSubWindow* opener = mdi_->activeSubWindow();
    screen->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow* sub = mdi_->addSubWindow(screen);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(screen->windowTitle());
    sub->setWindowIcon(screen->windowIcon().isNull() ? windowIcon() : screen->windowIcon());
    // A screen closed by its own button takes its frame with it; the frame would
    // otherwise stay behind empty, without a close box.
    QPointer<QMdiSubWindow> frame(sub);
    connect(screen, &QObject::destroyed, sub, [frame] {
        if (frame) frame->close();
    }, Qt::QueuedConnection);
    screen->show();
    sub->show();
    placeSubWindow(sub, opener && opener != sub && opener->isVisible() ? opener : nullptr);
    mdi_->setActiveSubWindow(sub);
    return sub;
}

void MainWindow::placeSubWindow(QMdiSubWindow* sub, QMdiSubWindow* opener) const {
    const QRect area = mdi_->viewport()->rect();
    if (area.isEmpty()) return;
    sub->resize(sub->sizeHint().expandedTo(sub->minimumSizeHint()).boundedTo(area.size()));
    QRect r(QPoint(0, 0), sub->size());
    if (opener) {
        // cascaded from the screen it was opened over
        const int step = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub) + 4;
        r.moveTopLeft(opener->geometry().topLeft() + QPoint(step, step));
    } else {
        r.moveCenter(area.center());
    }
    sub->move(clampedInto(r, area).topLeft());
}

QWidget* MainWindow::screen(const QString& objectName) const {
    for (QMdiSubWindow* sub : mdi_->subWindowList()) {
        QWidget* w = sub->widget();
        // a screen that has closed (and waits to be deleted) is no longer open
        if (w && w->objectName() == objectName && w->testAttribute(Qt::WA_DeleteOnClose)) return w;
    }
    return nullptr;
}

void MainWindow::showStatus(const QString& text) {
    if (text.isEmpty()) statusBar()->clearMessage();
    else statusBar()->showMessage(text);
}

QString MainWindow::statusText() const { return statusBar()->currentMessage(); }

void MainWindow::closeEvent(QCloseEvent* e) {
    if (!exitHook_ || exiting_) {
        e->accept();
        return;
    }
    // The exit routine decides how the program ends; the window stays until it does.
    // It runs once the close event is over, so that it may close the window itself.
    e->ignore();
    QTimer::singleShot(0, this, [this] {
        if (exiting_) return;
        exiting_ = true;
        runGuarded(errors_, exitHook_, QStringLiteral("exit"));
        exiting_ = false;
    });
}

} // namespace qv
