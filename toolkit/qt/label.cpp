#include "backend.h"
#include "scale.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QStaticText>

#include <algorithm>
#include <numeric>
#include <vector>

namespace vcl {

const CaptionLayout& FormWindow::Layout(const std::string& caption) {
    auto cached = captions_.find(caption);
    if (cached == captions_.end()) {
        const QString text = ToQString(caption);
        QStaticText laidOut(text);
        laidOut.setTextFormat(Qt::PlainText);
        laidOut.prepare(QTransform(), font());
        const QSize size =
            QFontMetrics(font()).boundingRect(QRect(), Qt::AlignLeft | Qt::AlignTop, text).size();
        cached = captions_.emplace(caption, CaptionLayout{laidOut, size}).first;
    }
    return cached->second;
}

void FormWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        captions_.clear();
    }
    QWidget::changeEvent(event);
}

void FormWindow::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRegion& dirty = event->region();
    PaintLabels(
        graphics_, [&](const TRect& bounds) { return dirty.intersects(ToQRect(bounds)); },
        [&](const TLabel::Impl& label) {
            painter.setPen(ToQColor(label.color, palette()));
            painter.drawStaticText(label.bounds.left, label.bounds.top, Layout(label.caption).text);
        });
}

namespace backend {

// The signature is every backend's (graphic_controls.h).
// cppcheck-suppress [constParameter, constParameterReference]
TRect LabelBounds(TForm& form, const TLabel::Impl& label) {
    TForm::Impl& impl = form.Backend();
    const QSize size = impl.window.Layout(label.caption).size;
    return {Scaled(label.left, impl.scale), Scaled(label.top, impl.scale), size.width(),
            size.height()};
}

// In reading order, each rectangle joins the region at its end, which is cheap.
// The signature is every backend's (graphic_controls.h).
// cppcheck-suppress [constParameter, constParameterReference]
void Invalidate(TForm& form, const std::vector<TRect>& rects) {
    std::vector<TRect> sorted = rects;
    std::sort(sorted.begin(), sorted.end(), [](const TRect& a, const TRect& b) {
        return a.top != b.top ? a.top < b.top : a.left < b.left;
    });
    form.Backend().window.update(std::accumulate(sorted.begin(), sorted.end(), QRegion(),
                                                 [](QRegion region, const TRect& rect) {
                                                     region += ToQRect(rect);
                                                     return region;
                                                 }));
}

void ScheduleRepaint(TForm& form) {
    QMetaObject::invokeMethod(
        &form.Backend().window, [&form] { RepaintChanged(form); }, Qt::QueuedConnection);
}

} // namespace backend

} // namespace vcl
