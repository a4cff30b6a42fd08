#include "platform/ui/mainwindow.h"

#include "platform/ui/menu.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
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
    screen->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow* sub = mdi_->addSubWindow(screen);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(screen->windowTitle());
    sub->setWindowIcon(screen->windowIcon().isNull() ? windowIcon() : screen->windowIcon());
    screen->show();
    sub->show();
    mdi_->setActiveSubWindow(sub);
    return sub;
}

QWidget* MainWindow::screen(const QString& objectName) const {
    for (QMdiSubWindow* sub : mdi_->subWindowList())
        if (sub->widget() && sub->widget()->objectName() == objectName) return sub->widget();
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
