/*
 * Forwards COM and accessibility calls to system libraries that are loaded at the first call
 * instead of at program start. Each wrapper keeps its pointer in a static local, so the lookup
 * runs once, even with several threads, and a failed lookup is not tried again.
 */
#include "ole_calls.h"

#include "late_bound.h"

namespace vcl::ole {

HRESULT CoInitializeEx(void* reserved, DWORD flags) {
    static const auto call =
        LateBound<HRESULT(WINAPI*)(void*, DWORD)>(L"ole32.dll", "CoInitializeEx");
    return call != nullptr ? call(reserved, flags) : E_FAIL;
}

void CoUninitialize() {
    static const auto call = LateBound<void(WINAPI*)()>(L"ole32.dll", "CoUninitialize");
    if (call != nullptr) {
        call();
    }
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
    static const auto call =
        LateBound<BSTR(WINAPI*)(const OLECHAR*, UINT)>(L"oleaut32.dll", "SysAllocStringLen");
    // Null is also what the real call returns when memory runs out, so callers need one test for
    // both.
    return call != nullptr ? call(text, length) : nullptr;
}

void VariantInit(VARIANTARG* variant) {
    static const auto call = LateBound<void(WINAPI*)(VARIANTARG*)>(L"oleaut32.dll", "VariantInit");
    // Without the library the variant is left as it was.
    if (call != nullptr) {
        call(variant);
    }
}

HRESULT AccessibleObjectFromWindow(HWND window, DWORD object, REFIID iid, void** out) {
    static const auto call = LateBound<HRESULT(WINAPI*)(HWND, DWORD, REFIID, void**)>(
        L"oleacc.dll", "AccessibleObjectFromWindow");
    return call != nullptr ? call(window, object, iid, out) : E_FAIL;
}

HRESULT CreateStdAccessibleObject(HWND window, LONG object, REFIID iid, void** out) {
    static const auto call = LateBound<HRESULT(WINAPI*)(HWND, LONG, REFIID, void**)>(
        L"oleacc.dll", "CreateStdAccessibleObject");
    return call != nullptr ? call(window, object, iid, out) : E_FAIL;
}

LRESULT LresultFromObject(REFIID iid, WPARAM wParam, IUnknown* object) {
    static const auto call =
        LateBound<LRESULT(WINAPI*)(REFIID, WPARAM, IUnknown*)>(L"oleacc.dll", "LresultFromObject");
    // Zero as the answer to WM_GETOBJECT means that no object is offered.
    return call != nullptr ? call(iid, wParam, object) : 0;
}

} // namespace vcl::ole
