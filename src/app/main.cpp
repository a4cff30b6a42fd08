// The desktop program: started in its program folder, without arguments.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvella"));
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Quorvella"));
    auto* label = new QLabel(QStringLiteral("No database is open yet."), &w);
    label->setAlignment(Qt::AlignCenter);
    w.setCentralWidget(label);
    w.showMaximized();
    return app.exec();
}
