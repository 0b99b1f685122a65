#include "toolkit/components.h"

namespace vcl {

TComponent::TComponent(TComponent* AOwner)
    : owner_(AOwner) {}

TComponent::~TComponent() {
    DestroyComponents();
}

void TComponent::DestroyComponents() {
    while (!components_.empty()) {
        components_.pop_back();
    }
}

TApplication& Application() {
    static TApplication application;
    return application;
}

} // namespace vcl
