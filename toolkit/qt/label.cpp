#include "backend.h"
#include "scale.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

namespace vcl {

// Qt gathers every rectangle invalidated since the last pass into one region;
// only the labels that meet it are drawn again.
void FormWindow::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRegion& dirty = event->region();
    const QRect bounds = dirty.boundingRect();
    PaintLabels(graphics_, {bounds.x(), bounds.y(), bounds.width(), bounds.height()},
                [&](const TLabel::Impl& label) {
                    const QRect rect = ToQRect(label.bounds);
                    if (!dirty.intersects(rect)) {
                        return;
                    }
                    painter.setPen(ToQColor(label.color, palette()));
                    painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop, ToQString(label.caption));
                });
}

namespace backend {

// The signature is every backend's (graphic_controls.h).
// cppcheck-suppress constParameter
TRect LabelBounds(TForm& form, const TLabel::Impl& label) {
    const TForm::Impl& impl = form.Backend();
    const QSize size =
        QFontMetrics(impl.window.font())
            .boundingRect(QRect(), Qt::AlignLeft | Qt::AlignTop, ToQString(label.caption))
            .size();
    return {Scaled(label.left, impl.scale), Scaled(label.top, impl.scale), size.width(),
            size.height()};
}

// The signature is every backend's (graphic_controls.h).
// cppcheck-suppress constParameter
void Invalidate(TForm& form, const TRect& rect) {
    form.Backend().window.update(ToQRect(rect));
}

} // namespace backend

} // namespace vcl
