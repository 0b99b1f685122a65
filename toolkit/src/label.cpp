#include "backend.h"
#include "graphic_controls.h"

#include <algorithm>
#include <utility>

namespace vcl {

namespace {

// Repaints where the label was and where it is now.
template <class Change> void Relocate(TLabel::Impl& label, Change change) {
    if (label.parent == nullptr) {
        change();
        return;
    }
    TForm& form = *label.parent;
    const TRect before = label.bounds;
    change();
    label.bounds = backend::LabelBounds(form, label);
    backend::Invalidate(form, before);
    if (label.bounds != before) {
        backend::Invalidate(form, label.bounds);
    }
}

} // namespace

TLabel::TLabel(TComponent* AOwner)
    : TComponent(AOwner)
    , impl_(std::make_unique<Impl>()) {}

TLabel::~TLabel() {
    if (impl_->parent == nullptr) {
        return;
    }
    TForm& form = *impl_->parent;
    auto& labels = form.Backend().graphics.labels;
    labels.erase(std::find(labels.begin(), labels.end(), impl_.get()));
    backend::Invalidate(form, impl_->bounds);
}

void TLabel::SetParent(TForm& parent) {
    impl_->parent = &parent;
    parent.Backend().graphics.labels.push_back(impl_.get());
    impl_->bounds = backend::LabelBounds(parent, *impl_);
    backend::Invalidate(parent, impl_->bounds);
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
    if (impl_->parent != nullptr) {
        backend::Invalidate(*impl_->parent, impl_->bounds);
    }
}

void RefitLabels(TForm& form) {
    for (TLabel::Impl* label : form.Backend().graphics.labels) {
        label->bounds = backend::LabelBounds(form, *label);
    }
}

} // namespace vcl
