#include "backend.h"
#include "scale.h"

#include <QMetaObject>
#include <QRegion>

#include <algorithm>
#include <numeric>
#include <vector>

namespace vcl::backend {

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

} // namespace vcl::backend
