#pragma once

// An IAccessible that answers as the system's standard object for a window's
// client area does; a derived object answers otherwise where it knows better.
// Reference counted as COM wants: it deletes itself with its last reference.

#include "com_ptr.h"

#include <windows.h>

#include <oleacc.h>

#include <atomic>
#include <optional>
#include <string_view>
#include <utility>

namespace vcl {

class StandardAccessible : public IAccessible {
public:
    StandardAccessible(const StandardAccessible&) = delete;
    StandardAccessible& operator=(const StandardAccessible&) = delete;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IDispatch: clients call IAccessible through its vtable; no type library.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override;

    // IAccessible
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override;
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override;
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override;
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override;
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override;
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override;
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override;
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override;
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override;
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override;
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override;
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focused) override;
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selected) override;
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override;
    HRESULT STDMETHODCALLTYPE accSelect(long how, VARIANT child) override;
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                          VARIANT child) override;
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override;
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* hit) override;
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override;
    // Setting a name or value is long deprecated in MSAA.
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override;
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override;

protected:
    explicit StandardAccessible(ComPtr<IAccessible> standard);
    virtual ~StandardAccessible() = default;

    IAccessible& Standard() const { return *standard_; }

private:
    std::atomic<ULONG> references_{1};
    ComPtr<IAccessible> standard_;
};

// The system's own object for window's client area; empty if it has none.
ComPtr<IAccessible> StandardClientObject(HWND window);

// A new T over window's standard client object, or nothing if it has none.
template <class T, class... Args> ComPtr<IAccessible> MakeAccessible(HWND window, Args&&... args) {
    ComPtr<IAccessible> standard = StandardClientObject(window);
    if (!standard) {
        return {};
    }
    // COM objects own themselves: the first reference goes straight to the holder.
    return ComPtr<IAccessible>::Adopt(
        new T(window, std::move(standard), std::forward<Args>(args)...));
}

// CHILDID_SELF as a VARIANT, the child id of an object itself.
VARIANT SelfId();
// The child id a client named: VT_EMPTY names the object itself, as the
// system's own objects take it; nothing for a VARIANT that names no child.
std::optional<long> ChildIdOf(const VARIANT& child);
// A string for an out-parameter: a new BSTR, or S_FALSE with none if empty.
HRESULT AnswerText(std::wstring_view text, BSTR* out);
// A number for an out-parameter VARIANT.
HRESULT AnswerNumber(long number, VARIANT* out);

} // namespace vcl

namespace vcl {

// WM_GETOBJECT's answer that hands object to the client that asked, in this
// thread's COM apartment; nothing if it cannot be handed over.
std::optional<LRESULT> HandOver(const ComPtr<IAccessible>& object, WPARAM flags);

// The one object window answers WM_GETOBJECT with: made by make at the first
// request and kept with the window, so that every request, answered or not,
// hands out the same object; nothing if make makes none.
std::optional<LRESULT> HandOverKept(HWND window, WPARAM flags, ComPtr<IAccessible> (*make)(HWND));
// Lets go of window's kept object, as the window goes (WM_NCDESTROY).
void ReleaseKept(HWND window);

} // namespace vcl
