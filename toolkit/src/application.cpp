/*
 * Runs the main form through the message loop, then releases everything.
 */
#include "backend.h"

namespace vcl {

TApplication::TApplication()
    : TComponent(nullptr)
    , impl_(std::make_unique<Impl>()) {}

TApplication::~TApplication() = default;

void TApplication::Initialize() {
    impl_->Start();
}

int TApplication::Run() {
    mainForm_->Show();
    const int exitCode = impl_->RunMessageLoop();
    Finalize();
    return exitCode;
}

void TApplication::Finalize() {
    // Windows must be destroyed while the platform still runs, so Stop comes last.
    DestroyComponents();
    mainForm_ = nullptr;
    impl_->Stop();
}

} // namespace vcl
