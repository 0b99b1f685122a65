#include "backend.h"
#include "scale.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

namespace vcl {

void FormWindow::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect dirty = event->rect();
    PaintLabels(graphics_, {dirty.x(), dirty.y(), dirty.width(), dirty.height()},
                [&](const TLabel::Impl& label) {
                    painter.setPen(ToQColor(label.color, palette()));
                    painter.drawText(ToQRect(label.bounds), Qt::AlignLeft | Qt::AlignTop,
                                     ToQString(label.caption));
                });
}

namespace backend {

TRect LabelBounds(TForm& form, const TLabel::Impl& label) {
    const TForm::Impl& impl = form.Backend();
    const QSize size =
        QFontMetrics(impl.window.font())
            .boundingRect(QRect(), Qt::AlignLeft | Qt::AlignTop, ToQString(label.caption))
            .size();
    return {Scaled(label.left, impl.scale), Scaled(label.top, impl.scale), size.width(),
            size.height()};
}

void Invalidate(TForm& form, const TRect& rect) {
    form.Backend().window.update(ToQRect(rect));
}

void NotifyNameChange(TForm& form, std::size_t labelIndex) {
    static_cast<void>(form);
    static_cast<void>(labelIndex);
}

// Qt tells of the change itself.
void NotifyDescriptionChange(TForm& form) {
    TForm::Impl& impl = form.Backend();
    impl.window.setAccessibleDescription(ToQString(impl.graphics.description));
}

} // namespace backend

} // namespace vcl
