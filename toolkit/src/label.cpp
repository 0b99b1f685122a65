/*
 * Keeps a form's labels in a list and gathers what has to be painted again. SetParent enters a
 * label there; from then on changes mark it, and a move also records the rectangle it left. The
 * first change schedules one pass, in which RepaintChanged hands all those rectangles to a single
 * Invalidate call.
 */
#include "backend.h"
#include "graphic_controls.h"

#include <algorithm>
#include <utility>

namespace vcl {

namespace {

// A handler changes many labels; the platform hears of them once, after it.
void ScheduleRepaint(TForm& form) {
    GraphicControls& graphics = form.Backend().graphics;
    if (!graphics.repaintScheduled) {
        graphics.repaintScheduled = true;
        backend::ScheduleRepaint(form);
    }
}

// Without a parent there is nothing to paint on, and SetParent marks the label itself. A label
// already marked has its pass scheduled.
void MarkChanged(TLabel::Impl& label) {
    if (label.parent == nullptr || label.changed) {
        return;
    }
    label.changed = true;
    ScheduleRepaint(*label.parent);
}

// What the label covered there is background again.
void Uncover(TLabel::Impl& label, const TRect& bounds) {
    label.parent->Backend().graphics.uncovered.push_back(bounds);
    ScheduleRepaint(*label.parent);
}

// Repaints where the label was and where it is now.
template <class Change> void Relocate(TLabel::Impl& label, Change change) {
    // Runs even without a parent, so that SetParent later measures the label with the values set
    // so far.
    change();
    if (label.parent == nullptr) {
        return;
    }
    // Copied before measuring again: a label moved from left 10 to 30 needs both places painted,
    // the old through Uncover, the new through its mark.
    const TRect before = label.bounds;
    label.bounds = backend::LabelBounds(*label.parent, label);
    if (label.bounds != before) {
        Uncover(label, before);
    }
    MarkChanged(label);
}

} // namespace

TLabel::TLabel(TComponent* AOwner)
    : TComponent(AOwner)
    , impl_(std::make_unique<Impl>()) {}

// Once SetParent has run, the form must outlive the label, since this reaches into the form's
// lists.
TLabel::~TLabel() {
    if (impl_->parent == nullptr) {
        return;
    }
    auto& labels = impl_->parent->Backend().graphics.labels;
    labels.erase(std::find(labels.begin(), labels.end(), impl_.get()));
    Uncover(*impl_, impl_->bounds);
}

void TLabel::SetParent(TForm& parent) {
    impl_->parent = &parent;
    parent.Backend().graphics.labels.push_back(impl_.get());
    impl_->bounds = backend::LabelBounds(parent, *impl_);
    MarkChanged(*impl_);
}

void TLabel::SetLeft(int left) {
    Relocate(*impl_, [&] { impl_->left = left; });
}

void TLabel::SetTop(int top) {
    Relocate(*impl_, [&] { impl_->top = top; });
}

void TLabel::SetCaption(std::string_view caption) {
    if (impl_->caption == caption) {
        return;
    }
    Relocate(*impl_, [&] { impl_->caption = caption; });
}

// Told to assistive technology once the event handler has run.
void TLabel::SetAccessibleName(std::string_view name) {
    impl_->accessibleName = name;
}

void TLabel::SetFontColor(TColor color) {
    // Most of a reset's colours are already in place.
    if (impl_->color == color) {
        return;
    }
    impl_->color = color;
    MarkChanged(*impl_);
}

void RepaintChanged(TForm& form) {
    GraphicControls& graphics = form.Backend().graphics;
    graphics.repaintScheduled = false;
    std::vector<TRect> rects = std::move(graphics.uncovered);
    // A moved-from vector has no promised contents; clearing keeps old rectangles out of the next
    // pass.
    graphics.uncovered.clear();
    for (TLabel::Impl* label : graphics.labels) {
        if (label->changed) {
            label->changed = false;
            rects.push_back(label->bounds);
        }
    }
    if (!rects.empty()) {
        backend::Invalidate(form, rects);
    }
}

// Measures only and invalidates nothing; the caller repaints, as FitToDpi does with the whole
// window.
void RefitLabels(TForm& form) {
    for (TLabel::Impl* label : form.Backend().graphics.labels) {
        label->bounds = backend::LabelBounds(form, *label);
    }
}

} // namespace vcl
