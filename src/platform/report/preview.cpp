/*
 * Shows a laid-out report in a dialog, one page at a time, as a picture. previewReport paginates
 * the report and then runs the dialog, whose constructor already draws page 1. Buttons, zoom box
 * and navigation keys end in showPage or setZoom, which clamp page_ or zoom_ and call refresh to
 * bring label, buttons and picture into line with them. Zooming repaints the page at another
 * resolution and leaves the page breaks alone.
 */
#include "platform/report/preview.h"

#include "platform/desktop/helpviewer.h"
#include "platform/report/renderer.h"
#include "platform/ui/ui.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

namespace qv {

namespace {
constexpr double kScreenDpi = 96;
constexpr double kZooms[] = {0.5, 0.75, 1.0, 1.5, 2.0};

QImage renderImage(const ReportRenderer& report, int n, double dpi) {
    const QSizeF pt = report.pageSize();
    // Points become pixels at dpi / 72, so 612 points at 96 dpi give 816 pixels. Rounding up keeps
    // a fractional last pixel of the sheet.
    QImage img(QSize(int(std::ceil(pt.width() * dpi / 72)), int(std::ceil(pt.height() * dpi / 72))),
               QImage::Format_RGB32);
    // renderPage takes its scale from the image's own resolution, so this must be set before the
    // painter starts. 96 dpi becomes 3780 dots per metre.
    const int dpm = int(std::lround(dpi / 0.0254));
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    img.fill(Qt::white);
    QPainter p(&img);
    report.renderPage(p, n);
    return img;
}
} // namespace

ReportPreview::ReportPreview(const ReportRenderer& report, const QString& title, QWidget* parent)
    : QDialog(parent), report_(report) {
    setObjectName(QStringLiteral("frmPreview"));
    setWindowTitle(title.isEmpty() ? QStringLiteral("Print Preview") : title);
    setHelpTopic(this, QStringLiteral("Print Preview"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    auto* bar = new QHBoxLayout;
    auto button = [&](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        // Without this, Enter in the dialog could press one of these buttons.
        b->setAutoDefault(false);
        bar->addWidget(b);
        return b;
    };
    cmdFirst_ = button("cmdFirst", QStringLiteral("|<"));
    cmdPrev_ = button("cmdPrev", QStringLiteral("<"));
    lblPage_ = new QLabel(this);
    lblPage_->setObjectName(QStringLiteral("lblPage"));
    bar->addWidget(lblPage_);
    cmdNext_ = button("cmdNext", QStringLiteral(">"));
    cmdLast_ = button("cmdLast", QStringLiteral(">|"));
    cboZoom_ = new QComboBox(this);
    cboZoom_->setObjectName(QStringLiteral("cboZoom"));
    for (double z : kZooms) cboZoom_->addItem(QStringLiteral("%1%").arg(int(z * 100)), z);
    // Entry 2 is 100%, which matches the initial zoom_. It is chosen before the signal is
    // connected, because the handler would reach view_ before it is created.
    cboZoom_->setCurrentIndex(2);
    bar->addWidget(cboZoom_);
    bar->addStretch();
    QPushButton* close = button("cmdClose", QStringLiteral("Close"));

    view_ = new QLabel(this);
    view_->setObjectName(QStringLiteral("imgPage"));
    view_->setAlignment(Qt::AlignCenter);
    scroll_ = new QScrollArea(this);
    scroll_->setWidget(view_);
    scroll_->setWidgetResizable(true);
    scroll_->setBackgroundRole(QPalette::Dark);

    auto* v = new QVBoxLayout(this);
    v->addLayout(bar);
    v->addWidget(scroll_, 1);
    resize(900, 1000);

    connect(cmdFirst_, &QPushButton::clicked, this, [this] { showPage(1); });
    connect(cmdPrev_, &QPushButton::clicked, this, [this] { showPage(page_ - 1); });
    connect(cmdNext_, &QPushButton::clicked, this, [this] { showPage(page_ + 1); });
    connect(cmdLast_, &QPushButton::clicked, this, [this] { showPage(report_.pageCount()); });
    connect(cboZoom_, &QComboBox::currentIndexChanged, this,
            [this](int i) { setZoom(cboZoom_->itemData(i).toDouble()); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    refresh();
}

void ReportPreview::showPage(int n) {
    // With no pages the upper bound is still 1, as std::clamp needs a range that is not reversed.
    // Callers may therefore pass page_ - 1 or page_ + 1 unchecked.
    page_ = std::clamp(n, 1, std::max(1, report_.pageCount()));
    refresh();
}

void ReportPreview::setZoom(double factor) {
    zoom_ = std::clamp(factor, 0.25, 4.0);
    const int i = cboZoom_->findData(zoom_);
    // Changing the index signals back into setZoom. The nested call finds the index already right
    // and only refreshes, so the recursion ends there.
    if (i >= 0 && i != cboZoom_->currentIndex()) cboZoom_->setCurrentIndex(i);
    refresh();
}

void ReportPreview::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_PageDown: showPage(page_ + 1); break;
    case Qt::Key_PageUp: showPage(page_ - 1); break;
    case Qt::Key_Home: showPage(1); break;
    case Qt::Key_End: showPage(report_.pageCount()); break;
    default: QDialog::keyPressEvent(e); return;
    }
    e->accept();
}

QImage ReportPreview::pageImage() const {
    // page_ is 1 even when there are no pages, so asking for that page would be out of range.
    if (report_.pageCount() == 0) return {};
    return renderImage(report_, page_, kScreenDpi * zoom_);
}

void ReportPreview::refresh() {
    const int count = report_.pageCount();
    lblPage_->setText(QStringLiteral("Page %1 of %2").arg(count ? page_ : 0).arg(count));
    cmdFirst_->setEnabled(page_ > 1);
    cmdPrev_->setEnabled(page_ > 1);
    cmdNext_->setEnabled(page_ < count);
    cmdLast_->setEnabled(page_ < count);
    view_->setPixmap(QPixmap::fromImage(pageImage()));
}

void previewReport(Ui& ui, ReportRenderer& report, const QString& title) {
    // Laid out at a fine resolution so the pages break where a printer breaks them.
    QImage reference(1, 1, QImage::Format_RGB32);
    // Text is measured at 600 dpi, or 23622 dots per metre. The image is never painted on, so one
    // pixel is enough. Pagination must come before the dialog is built, since its constructor
    // reads the page count.
    const int dpm = int(std::lround(600 / 0.0254));
    reference.setDotsPerMeterX(dpm);
    reference.setDotsPerMeterY(dpm);
    report.paginate(reference);
    ReportPreview dlg(report, title.isEmpty() ? report.layout().name : title);
    ui.execDialog(dlg);
}

} // namespace qv
