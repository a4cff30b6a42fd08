/*
 * Fits one picture edge to edge into a frameless window and puts it on screen before the event
 * loop runs.
 */
#include "shell/splash.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

namespace qv {

Splash::Splash(const QString& programFolder, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmSplash"));
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("imgLogo"));
    picture->setPixmap(QPixmap(QDir(programFolder).filePath(QStringLiteral("qvllogo.jpg"))));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(picture);
}

void Splash::showCentred() {
    // Sizes the window to the picture first; otherwise rect() below would centre the wrong size.
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r = rect();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
    show();
    raise();
    // Paints now, as start-up work may keep the event loop waiting.
    QApplication::processEvents();
}

} // namespace qv
