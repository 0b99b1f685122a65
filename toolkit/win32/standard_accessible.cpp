/*
 * Answers accessibility requests for a window by forwarding them to the system's standard client
 * object, so a derived class overrides only what it knows better. HandOverKept finds or makes the
 * window's object, keeps it as a window property and passes it to HandOver, which joins COM and
 * produces the LRESULT for WM_GETOBJECT. Clients then call the IAccessible methods, where Named
 * normalises child ids before the forward. The window's reference lasts until ReleaseKept; clients
 * may hold others.
 */
#include "standard_accessible.h"
#include "ole_calls.h"

namespace vcl {

// The pointer must not be empty, because the forwarding methods dereference it unchecked;
// MakeAccessible returns early when there is none.
StandardAccessible::StandardAccessible(ComPtr<IAccessible> standard)
    : standard_(std::move(standard)) {}

ComPtr<IAccessible> StandardClientObject(HWND window) {
    ComPtr<IAccessible> standard;
    if (FAILED(ole::CreateStdAccessibleObject(window, OBJID_CLIENT, IID_IAccessible,
                                              standard.Put()))) {
        return {};
    }
    return standard;
}

VARIANT SelfId() {
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    return self;
}

std::optional<long> ChildIdOf(const VARIANT& child) {
    if (child.vt == VT_EMPTY) {
        return CHILDID_SELF;
    }
    if (child.vt == VT_I4) {
        return child.lVal;
    }
    // Other types, such as VT_DISPATCH, give nothing rather than 0, which would mean the object
    // itself.
    return std::nullopt;
}

// The caller owns the BSTR and frees it. The length is passed explicitly, so the view needs no
// terminating null. S_FALSE passes SUCCEEDED, so clients must expect a null string.
HRESULT AnswerText(std::wstring_view text, BSTR* out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    if (text.empty()) {
        *out = nullptr;
        return S_FALSE;
    }
    *out = ole::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT AnswerNumber(long number, VARIANT* out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    // Initialised, not cleared: the caller's VARIANT may hold garbage, which clearing would try to
    // free.
    ole::VariantInit(out);
    out->vt = VT_I4;
    out->lVal = number;
    return S_OK;
}

HRESULT StandardAccessible::QueryInterface(REFIID id, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    // One pointer serves all three ids, as IAccessible derives from IDispatch and that from
    // IUnknown. The reference added here belongs to the caller.
    if (id == IID_IUnknown || id == IID_IDispatch || id == IID_IAccessible) {
        *object = static_cast<IAccessible*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG StandardAccessible::AddRef() {
    return ++references_;
}

ULONG StandardAccessible::Release() {
    // Kept in a local because delete destroys references_: from a count of 1, the object goes and
    // 0 is returned.
    const ULONG left = --references_;
    if (left == 0) {
        delete this;
    }
    return left;
}

HRESULT StandardAccessible::GetTypeInfoCount(UINT* count) {
    if (count == nullptr) {
        return E_POINTER;
    }
    *count = 0;
    return S_OK;
}

HRESULT StandardAccessible::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
    if (info != nullptr) {
        *info = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT StandardAccessible::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) {
    return E_NOTIMPL;
}

HRESULT StandardAccessible::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) {
    return E_NOTIMPL;
}

namespace {

// The child as the standard object takes it: VT_EMPTY as CHILDID_SELF.
VARIANT Named(const VARIANT& child) {
    // Other types pass unchanged, even those ChildIdOf would reject, and the standard object
    // decides on them.
    return child.vt == VT_EMPTY ? SelfId() : child;
}

} // namespace

HRESULT StandardAccessible::get_accParent(IDispatch** parent) {
    if (parent == nullptr) {
        return E_POINTER;
    }
    return standard_->get_accParent(parent);
}

HRESULT StandardAccessible::get_accChildCount(long* count) {
    if (count == nullptr) {
        return E_POINTER;
    }
    return standard_->get_accChildCount(count);
}

HRESULT StandardAccessible::get_accChild(VARIANT child, IDispatch** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    return standard_->get_accChild(Named(child), object);
}

HRESULT StandardAccessible::get_accName(VARIANT child, BSTR* name) {
    if (name == nullptr) {
        return E_POINTER;
    }
    return standard_->get_accName(Named(child), name);
}

HRESULT StandardAccessible::get_accValue(VARIANT child, BSTR* value) {
    if (value == nullptr) {
        return E_POINTER;
    }
    return standard_->get_accValue(Named(child), value);
}

HRESULT StandardAccessible::get_accDescription(VARIANT child, BSTR* description) {
    if (description == nullptr) {
        return E_POINTER;
    }
    return standard_->get_accDescription(Named(child), description);
}

HRESULT StandardAccessible::get_accRole(VARIANT child, VARIANT* role) {
    if (role == nullptr) {
        return E_POINTER;
    }
    return standard_->get_accRole(Named(child), role);
}

HRESULT StandardAccessible::get_accState(VARIANT child, VARIANT* state) {
    if (state == nullptr) {
        return E_POINTER;
    }
    return standard_->get_accState(Named(child), state);
}

HRESULT StandardAccessible::get_accHelp(VARIANT child, BSTR* help) {
    if (help == nullptr) {
        return E_POINTER;
    }
    return standard_->get_accHelp(Named(child), help);
}

HRESULT StandardAccessible::get_accHelpTopic(BSTR* file, VARIANT child, long* topic) {
    if (file == nullptr || topic == nullptr) {
        return E_POINTER;
    }
    return standard_->get_accHelpTopic(file, Named(child), topic);
}

HRESULT StandardAccessible::get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) {
    if (shortcut == nullptr) {
        return E_POINTER;
    }
    return standard_->get_accKeyboardShortcut(Named(child), shortcut);
}

HRESULT StandardAccessible::get_accFocus(VARIANT* focused) {
    if (focused == nullptr) {
        return E_POINTER;
    }
    return standard_->get_accFocus(focused);
}

HRESULT StandardAccessible::get_accSelection(VARIANT* selected) {
    if (selected == nullptr) {
        return E_POINTER;
    }
    return standard_->get_accSelection(selected);
}

HRESULT StandardAccessible::get_accDefaultAction(VARIANT child, BSTR* action) {
    if (action == nullptr) {
        return E_POINTER;
    }
    return standard_->get_accDefaultAction(Named(child), action);
}

HRESULT StandardAccessible::accSelect(long how, VARIANT child) {
    return standard_->accSelect(how, Named(child));
}

HRESULT StandardAccessible::accLocation(long* left, long* top, long* width, long* height,
                                        VARIANT child) {
    if (left == nullptr || top == nullptr || width == nullptr || height == nullptr) {
        return E_POINTER;
    }
    return standard_->accLocation(left, top, width, height, Named(child));
}

HRESULT StandardAccessible::accNavigate(long direction, VARIANT start, VARIANT* end) {
    if (end == nullptr) {
        return E_POINTER;
    }
    // Both bounds are exclusive: NAVDIR_MIN is 0 and NAVDIR_MAX is 9, so only 1 to 8 are
    // forwarded.
    if (direction <= NAVDIR_MIN || direction >= NAVDIR_MAX) {
        return E_INVALIDARG;
    }
    return standard_->accNavigate(direction, Named(start), end);
}

HRESULT StandardAccessible::accHitTest(long x, long y, VARIANT* hit) {
    if (hit == nullptr) {
        return E_POINTER;
    }
    return standard_->accHitTest(x, y, hit);
}

HRESULT StandardAccessible::accDoDefaultAction(VARIANT child) {
    return standard_->accDoDefaultAction(Named(child));
}

HRESULT StandardAccessible::put_accName(VARIANT, BSTR) {
    return E_NOTIMPL;
}

HRESULT StandardAccessible::put_accValue(VARIANT, BSTR) {
    return E_NOTIMPL;
}

} // namespace vcl

namespace vcl {

namespace {

// Calls from other processes reach objects of this thread through its
// message loop; the thread joins an apartment the first time it hands one out.
class ComApartment {
public:
    // S_FALSE, for a thread already in such an apartment, counts as joined and needs its own
    // CoUninitialize. RPC_E_CHANGED_MODE, for a multithreaded one, leaves joined_ false and
    // nothing to undo.
    ComApartment()
        : joined_(SUCCEEDED(ole::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    ~ComApartment() {
        if (joined_) {
            ole::CoUninitialize();
        }
    }

private:
    bool joined_;
};

} // namespace

std::optional<LRESULT> HandOver(const ComPtr<IAccessible>& object, WPARAM flags) {
    // Made on the first call, even for an empty object, and kept until the program ends; it joins
    // only the thread that makes that call.
    static const ComApartment apartment;
    if (!object) {
        return std::nullopt;
    }
    const LRESULT answer = ole::LresultFromObject(IID_IAccessible, flags, object.Get());
    // The answer is either a value for the client or an HRESULT error such as 0x8007000E;
    // narrowing to 32 bits puts the error's sign bit where FAILED tests it.
    if (FAILED(static_cast<HRESULT>(answer))) {
        return std::nullopt;
    }
    return answer;
}

namespace {

// The window property that holds the kept object's reference.
constexpr wchar_t kKeptObject[] = L"DuelAccessibleObject";

} // namespace

std::optional<LRESULT> HandOverKept(HWND window, WPARAM flags, ComPtr<IAccessible> (*make)(HWND)) {
    auto* kept = static_cast<IAccessible*>(GetPropW(window, kKeptObject));
    if (kept == nullptr) {
        ComPtr<IAccessible> made = make(window);
        // The property stores a bare pointer and takes no reference. If it cannot be set, made
        // still answers this request, then drops its reference, and the next request makes
        // another.
        if (!made || !SetPropW(window, kKeptObject, made.Get())) {
            return HandOver(made, flags);
        }
        // Detach leaves made's reference to the property.
        kept = made.Detach();
    }
    // A reference for this request: a new object's count goes from 1 to 2, and the adopted
    // temporary brings it back down. Without it, the temporary would release the window's own
    // reference.
    kept->AddRef();
    return HandOver(ComPtr<IAccessible>::Adopt(kept), flags);
}

void ReleaseKept(HWND window) {
    // Removing the property first means a second call finds null and does nothing. Clients may
    // still hold references, so the object can outlive the window.
    if (auto* kept = static_cast<IAccessible*>(RemovePropW(window, kKeptObject))) {
        kept->Release();
    }
}

} // namespace vcl
