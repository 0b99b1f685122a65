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
    // Never destroyed: Run() and Finalize() release what it holds, and when the
    // platform itself calls exit() (its display went away) tearing a half-stopped
    // toolkit down from an exit handler would crash.
    union NeverDestroyed {
        TApplication application;
        NeverDestroyed()
            : application() {}
        ~NeverDestroyed() {} // NOLINT(modernize-use-equals-default): = default would destroy it
    };
    static NeverDestroyed holder;
    return holder.application;
}

} // namespace vcl
