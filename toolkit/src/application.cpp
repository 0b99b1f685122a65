#include "backend.h"

namespace vcl {

TApplication::TApplication()
    : TComponent(nullptr)
    , impl_(std::make_unique<Impl>()) {}

TApplication::~TApplication() = default;

void TApplication::Initialize() {
    impl_->Start();
}

void TApplication::Run() {
    mainForm_->Show();
    impl_->RunMessageLoop();
    Finalize();
}

void TApplication::Finalize() {
    DestroyComponents();
    mainForm_ = nullptr;
    impl_->Stop();
}

} // namespace vcl
