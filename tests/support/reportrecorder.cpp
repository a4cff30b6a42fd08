/*
 * Stores the text painted on a page and counts its lines, so that a test can read a report without
 * a printer. A painter opened on the device gets the recording engine, which appends each piece of
 * text to the device's runs and adds to its line count. When painting is done, lines() sorts the
 * runs into reading order.
 */
#include "support/reportrecorder.h"

#include <QPaintEngine>
#include <QTextItem>
#include <algorithm>
#include <cmath>
#include <map>

namespace qv::test {

namespace {

// Claiming all features makes the painter hand its drawing straight to this engine instead of
// emulating parts of it. Pixmaps and polygons are accepted but leave no record.
class RecordingEngine : public QPaintEngine {
public:
    explicit RecordingEngine(ReportRecorder& device) : QPaintEngine(AllFeatures), device_(device) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTextItem(const QPointF& p, const QTextItem& item) override {
        device_.runs.push_back({p, item.text()});
    }
    void drawLines(const QLineF*, int count) override { device_.lineCount += count; }
    // A box counts as its four edges, so two boxes add 8.
    void drawRects(const QRectF*, int count) override { device_.lineCount += 4 * count; }
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    Type type() const override { return User; }

private:
    ReportRecorder& device_;
};

} // namespace

ReportRecorder::ReportRecorder(QSizeF pagePoints, int dpi)
    : size_(pagePoints), dpi_(dpi), engine_(std::make_unique<RecordingEngine>(*this)) {}

// Defined here because deleting the engine needs its full type, which the header does not include.
ReportRecorder::~ReportRecorder() = default;

QPaintEngine* ReportRecorder::paintEngine() const { return engine_.get(); }

int ReportRecorder::metric(PaintDeviceMetric m) const {
    switch (m) {
    // Points become pixels at 72 to the inch: 612 points at 300 dpi give 2550. Part of a pixel is
    // rounded up so the page is not cut short.
    case PdmWidth: return int(std::ceil(size_.width() * dpi_ / 72));
    case PdmHeight: return int(std::ceil(size_.height() * dpi_ / 72));
    case PdmWidthMM: return int(size_.width() * 25.4 / 72);
    case PdmHeightMM: return int(size_.height() * 25.4 / 72);
    case PdmNumColors: return INT_MAX;
    case PdmDepth: return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY: return dpi_;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
    default: return QPaintDevice::metric(m);
    }
}

QStringList ReportRecorder::lines() const {
    // The map orders lines from top to bottom. Baselines of 99.8 and 100.2 both round to 100 and
    // share a line, while 100.4 and 100.6 are split.
    std::map<long, std::vector<const Run*>> byLine;
    for (const auto& r : runs) byLine[std::lround(r.pos.y())].push_back(&r);
    QStringList out;
    for (auto& [y, line] : byLine) {
        std::sort(line.begin(), line.end(), [](const Run* a, const Run* b) { return a->pos.x() < b->pos.x(); });
        QStringList words;
        for (const Run* r : line) words << r->text;
        out << words.join(' ');
    }
    return out;
}

} // namespace qv::test
