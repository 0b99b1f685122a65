#pragma once

// One reference to a COM interface, released when the holder goes.

#include <unknwn.h>

#include <utility>

namespace vcl {

template <class T> class ComPtr {
public:
    ComPtr() = default;
    ComPtr(const ComPtr& other)
        : interface_(other.interface_) {
        if (interface_ != nullptr) {
            interface_->AddRef();
        }
    }
    ComPtr(ComPtr&& other) noexcept
        : interface_(std::exchange(other.interface_, nullptr)) {}
    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(interface_, other.interface_);
        return *this;
    }
    ~ComPtr() {
        if (interface_ != nullptr) {
            interface_->Release();
        }
    }

    // Takes over a reference the caller already holds.
    static ComPtr Adopt(T* held) {
        ComPtr pointer;
        pointer.interface_ = held;
        return pointer;
    }

    T* operator->() const { return interface_; }
    T& operator*() const { return *interface_; }
    T* Get() const { return interface_; }
    explicit operator bool() const { return interface_ != nullptr; }

    // The empty slot an API that hands out a reference fills.
    void** Put() {
        *this = ComPtr();
        return reinterpret_cast<void**>(&interface_);
    }

    // Hands the reference on to the caller.
    T* Detach() { return std::exchange(interface_, nullptr); }

private:
    T* interface_ = nullptr;
};

} // namespace vcl
