#pragma once
// The on-screen preview: one page at a time, with zoom and page navigation.
// Run through Ui::execDialog; closing it returns to the caller.
#include <QDialog>

class QComboBox;
class QKeyEvent;
class QLabel;
class QPushButton;
class QScrollArea;

namespace qv {

class ReportRenderer;
class Ui;

class ReportPreview : public QDialog {
    Q_OBJECT
public:
    // The report must be laid out (paginate) before it is shown.
    ReportPreview(const ReportRenderer& report, const QString& title, QWidget* parent = nullptr);

    int currentPage() const { return page_; }
    double zoom() const { return zoom_; }
    void showPage(int n);
    void setZoom(double factor);
    // The page as shown, at the current zoom.
    QImage pageImage() const;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void refresh();
    const ReportRenderer& report_;
    int page_ = 1;
    double zoom_ = 1.0;
    QLabel* view_;
    QLabel* lblPage_;
    QComboBox* cboZoom_;
    QPushButton *cmdFirst_, *cmdPrev_, *cmdNext_, *cmdLast_;
    QScrollArea* scroll_;
};

// Lays the report out for the screen and shows the preview.
void previewReport(Ui& ui, ReportRenderer& report, const QString& title = {});

} // namespace qv
