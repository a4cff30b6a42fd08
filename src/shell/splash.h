#pragma once
// The splash form frmSplash: the picture qvllogo.jpg in a borderless window,
// centred on the screen. The start-up program shows it and takes it down.
#include <QWidget>

namespace qv {

class Splash : public QWidget {
    Q_OBJECT
public:
    explicit Splash(const QString& programFolder, QWidget* parent = nullptr);
    // Shows it centred on the primary screen, painted at once.
    void showCentred();
};

} // namespace qv
