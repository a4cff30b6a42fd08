#pragma once
// A paint device that keeps the text drawn on it, so tests read what a report
// really painted on a page.
#include <QList>
#include <QPaintDevice>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <memory>

namespace qv::test {

class ReportRecorder : public QPaintDevice {
public:
    struct Run {
        QPointF pos;   // device pixels, baseline start
        QString text;
    };
    explicit ReportRecorder(QSizeF pagePoints, int dpi = 72);
    ~ReportRecorder() override;

    QPaintEngine* paintEngine() const override;
    QList<Run> runs;
    // The runs joined line by line (by baseline), each line's runs left to right.
    QStringList lines() const;
    int lineCount = 0;   // lines and box edges drawn

protected:
    int metric(PaintDeviceMetric m) const override;

private:
    QSizeF size_;
    int dpi_;
    std::unique_ptr<QPaintEngine> engine_;
};

} // namespace qv::test
