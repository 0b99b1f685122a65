#include "accessibility.h"
#include "standard_accessible.h"

#include <commctrl.h>

namespace vcl {

namespace {

constexpr UINT_PTR kDescribedButton = 1;

LRESULT CALLBACK DescribedButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                     UINT_PTR, DWORD_PTR data);

// The button's description while it has one; nothing once its window is gone.
const AccessibleDescription* DescriptionOf(HWND button) {
    DWORD_PTR data = 0;
    if (!GetWindowSubclass(button, DescribedButtonProc, kDescribedButton, &data)) {
        return nullptr;
    }
    return reinterpret_cast<const AccessibleDescription*>(data);
}

// The system's object for a push button, which also reads the description
// given to it: what a screen reader says when the button has the focus.
class DescribedButtonAccessible final : public StandardAccessible {
public:
    DescribedButtonAccessible(HWND window, ComPtr<IAccessible> standard)
        : StandardAccessible(std::move(standard))
        , window_(window) {}

    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
        if (description == nullptr) {
            return E_POINTER;
        }
        if (ChildIdOf(child) != CHILDID_SELF) {
            return Standard().get_accDescription(child, description);
        }
        const AccessibleDescription* words = DescriptionOf(window_);
        if (words == nullptr) {
            return CO_E_OBJNOTCONNECTED;
        }
        return AnswerText(words->Text(), description);
    }

    // Not every system's standard object tells a push button from a plain window.
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        if (role == nullptr) {
            return E_POINTER;
        }
        if (ChildIdOf(child) != CHILDID_SELF) {
            return Standard().get_accRole(child, role);
        }
        return AnswerNumber(ROLE_SYSTEM_PUSHBUTTON, role);
    }

private:
    HWND window_;
};

LRESULT CALLBACK DescribedButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                     UINT_PTR, DWORD_PTR) {
    if (message == WM_GETOBJECT && static_cast<LONG>(lParam) == OBJID_CLIENT) {
        if (const auto answer =
                HandOverKept(window, wParam, MakeAccessible<DescribedButtonAccessible>)) {
            return *answer;
        }
    }
    if (message == WM_NCDESTROY) {
        ReleaseKept(window);
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

} // namespace

AccessibleDescription::~AccessibleDescription() {
    if (window_ != nullptr && IsWindow(window_)) {
        ReleaseKept(window_);
        RemoveWindowSubclass(window_, DescribedButtonProc, kDescribedButton);
    }
}

void AccessibleDescription::Set(HWND button, std::string_view description) {
    text_ = ToWide(description);
    if (window_ == nullptr) {
        window_ = button;
        SetWindowSubclass(button, DescribedButtonProc, kDescribedButton,
                          reinterpret_cast<DWORD_PTR>(this));
    }
}

} // namespace vcl
