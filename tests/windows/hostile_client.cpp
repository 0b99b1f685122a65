// Inside the program, in the window's own thread, it takes the window's and
// the button's accessible objects as an in-process client does (a proxy from
// another process refuses null out-pointers before the program sees them)
// and calls every method as a careless or hostile client would: null
// out-pointers, VT_EMPTY for the object itself, unknown navigation
// directions. It writes one line per case, "ok" or "FAIL", to the report.

#include "hostile_client.h"

#include "com_ptr.h"
#include "late_bound.h"

#include <oleacc.h>

#include <cstdio>
#include <string>
#include <vector>

using vcl::ComPtr;

namespace {

// MSAA's and OLE Automation's calls, looked up when the examination starts:
// imported, they would load into the program with the hook for every other
// request, before the program loads them itself.
namespace ole {

// The lookup runs once, on the first call, and its result is kept in the static. If it yields
// null, the caller gets E_NOTIMPL, which ObjectOf treats like any other failure and turns into an
// empty pointer.
HRESULT ObjectFromLresult(LRESULT answer, REFIID iid, WPARAM wParam, void** object) {
    using Call = HRESULT(WINAPI*)(LRESULT, REFIID, WPARAM, void**);
    static const auto call = vcl::LateBound<Call>(L"oleacc.dll", "ObjectFromLresult");
    return call != nullptr ? call(answer, iid, wParam, object) : E_NOTIMPL;
}

// A null BSTR may be passed, as SysFreeString ignores it; EmptyIsSelf relies on this when a method
// fails and leaves its text unset.
void SysFreeString(BSTR text) {
    using Call = void(WINAPI*)(BSTR);
    static const auto call = vcl::LateBound<Call>(L"oleaut32.dll", "SysFreeString");
    if (call != nullptr) {
        call(text);
    }
}

HRESULT VariantClear(VARIANT* variant) {
    using Call = HRESULT(WINAPI*)(VARIANT*);
    static const auto call = vcl::LateBound<Call>(L"oleaut32.dll", "VariantClear");
    return call != nullptr ? call(variant) : E_NOTIMPL;
}

} // namespace ole

// The window's expected children, numbered from 1: the labels are 1 to 40 and the button follows
// as 41, so 42 names no child. The expectations in Navigation and the ids given to NullOutPointers
// rest on this layout.
constexpr long kLabels = 40;
constexpr long kButtonId = kLabels + 1;

VARIANT Id(long id) {
    VARIANT child{};
    child.vt = VT_I4;
    child.lVal = id;
    return child;
}

// HRESULT is signed, so it is cast to match %lx. The text takes 10 characters and a terminator,
// within the 16 reserved; E_POINTER gives 0x80004003.
std::string Hex(HRESULT result) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(result));
    return text;
}

VARIANT Empty() {
    VARIANT child{};
    child.vt = VT_EMPTY;
    return child;
}

// Each case's line goes out before the next case starts, so a case that
// brings the program down is the last one started and never ended.
class Report {
public:
    // If the file cannot be opened, file_ stays null and the cases still run, with their lines
    // dropped. Mode "w" replaces an earlier report at the same path.
    explicit Report(const wchar_t* path)
        : file_(_wfopen(path, L"w")) {}
    // The destructor closes file_, so a copy would write "done" and close the same file a second
    // time.
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;
    // "done" is also written when Examine returns early, so it tells that the run came to its end,
    // not that the cases passed.
    ~Report() {
        if (file_ != nullptr) {
            std::fputs("done\n", file_);
            std::fclose(file_);
        }
    }

    // The case returns whether it passed and may fill detail either way, since detail is printed
    // only on failure. The "started" line must come before run is called, or a crash inside the
    // case would leave no trace of which one it was.
    template <class Case> void Run(const std::string& name, Case run) {
        Line("started " + name);
        std::string detail;
        const bool passed = run(detail);
        Line((passed ? "ok " : "FAIL ") + name + (passed || detail.empty() ? "" : ": " + detail));
    }
    // For a result already at hand: passed is worked out by the caller, before the "started" line
    // is written.
    void Check(const std::string& name, bool passed) {
        Run(name, [&](std::string&) { return passed; });
    }
    // The code must match exactly: S_FALSE does not pass for S_OK, nor one error for another. A
    // call answering E_INVALIDARG where E_POINTER is wanted fails with "0x80070057, not
    // 0x80004003".
    template <class Call> void Expect(const std::string& name, HRESULT wanted, Call call) {
        Run(name, [&](std::string& detail) {
            const HRESULT got = call();
            detail = Hex(got) + ", not " + Hex(wanted);
            return got == wanted;
        });
    }

private:
    void Line(const std::string& line) {
        if (file_ != nullptr) {
            std::fputs((line + "\n").c_str(), file_);
            // Flushing hands the line to the system, which keeps it even if the process dies in
            // the next call; left in the C library's buffer it would be lost.
            std::fflush(file_);
        }
    }

    FILE* file_;
};

// The object the window answers WM_GETOBJECT with, taken as a client in the
// window's own apartment takes it: the object itself, not a proxy.
ComPtr<IAccessible> ObjectOf(HWND window) {
    // The window belongs to the calling thread, so its procedure runs directly within this call. A
    // null window, as when no button was found, gives 0 and ends in the empty pointer below.
    const LRESULT answer = SendMessageW(window, WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT));
    ComPtr<IAccessible> object;
    // Zero means no object was offered and a negative answer is an error code, so neither may be
    // unpacked. An answer can be turned into an object just once, which is why each ObjectOf sends
    // a fresh request.
    if (answer <= 0 || FAILED(ole::ObjectFromLresult(answer, IID_IAccessible, 0, object.Put()))) {
        return {};
    }
    return object;
}

// COM promises equal pointers for one object only when both are asked for as IUnknown; two
// IAccessible pointers may differ and still belong to the same object. An empty object gives an
// empty identity, which cannot equal that of a live one.
ComPtr<IUnknown> Identity(const ComPtr<IAccessible>& object) {
    ComPtr<IUnknown> identity;
    if (object) {
        object->QueryInterface(IID_IUnknown, identity.Put());
    }
    return identity;
}

// Every method with a null out-pointer, for each of the given children.
void NullOutPointers(Report& report, const std::string& what, IAccessible& object,
                     const std::vector<long>& children) {
    // Each call here must notice the null and return E_POINTER before writing through it. These
    // methods take no child, so once per object is enough.
    report.Expect(what + " GetTypeInfoCount(null)", E_POINTER,
                  [&] { return object.GetTypeInfoCount(nullptr); });
    report.Expect(what + " get_accParent(null)", E_POINTER,
                  [&] { return object.get_accParent(nullptr); });
    report.Expect(what + " get_accChildCount(null)", E_POINTER,
                  [&] { return object.get_accChildCount(nullptr); });
    report.Expect(what + " get_accFocus(null)", E_POINTER,
                  [&] { return object.get_accFocus(nullptr); });
    report.Expect(what + " get_accSelection(null)", E_POINTER,
                  [&] { return object.get_accSelection(nullptr); });
    report.Expect(what + " accHitTest(null)", E_POINTER,
                  [&] { return object.accHitTest(0, 0, nullptr); });
    for (const long id : children) {
        const VARIANT child = Id(id);
        const std::string of = what + " child " + std::to_string(id) + " ";
        // A valid target for the other pointers of accLocation, so that the one null is the sole
        // reason to refuse. Its value is not read.
        long number = 0;
        report.Expect(of + "get_accChild(null)", E_POINTER,
                      [&] { return object.get_accChild(child, nullptr); });
        report.Expect(of + "get_accName(null)", E_POINTER,
                      [&] { return object.get_accName(child, nullptr); });
        report.Expect(of + "get_accValue(null)", E_POINTER,
                      [&] { return object.get_accValue(child, nullptr); });
        report.Expect(of + "get_accDescription(null)", E_POINTER,
                      [&] { return object.get_accDescription(child, nullptr); });
        report.Expect(of + "get_accRole(null)", E_POINTER,
                      [&] { return object.get_accRole(child, nullptr); });
        report.Expect(of + "get_accState(null)", E_POINTER,
                      [&] { return object.get_accState(child, nullptr); });
        report.Expect(of + "get_accHelp(null)", E_POINTER,
                      [&] { return object.get_accHelp(child, nullptr); });
        report.Expect(of + "get_accHelpTopic(null, null)", E_POINTER,
                      [&] { return object.get_accHelpTopic(nullptr, child, nullptr); });
        report.Expect(of + "get_accKeyboardShortcut(null)", E_POINTER,
                      [&] { return object.get_accKeyboardShortcut(child, nullptr); });
        report.Expect(of + "get_accDefaultAction(null)", E_POINTER,
                      [&] { return object.get_accDefaultAction(child, nullptr); });
        report.Expect(of + "accLocation(null, ...)", E_POINTER, [&] {
            return object.accLocation(nullptr, &number, &number, &number, child);
        });
        // The null is now last, with three good pointers before it, which catches a method that
        // checks just the first one.
        report.Expect(of + "accLocation(..., null)", E_POINTER, [&] {
            return object.accLocation(&number, &number, &number, nullptr, child);
        });
        report.Expect(of + "accNavigate(next, null)", E_POINTER,
                      [&] { return object.accNavigate(NAVDIR_NEXT, child, nullptr); });
    }
    // Asked from CHILDID_SELF alone and outside the loop, because first and last child are
    // directions that start from the object itself, not from one of its children.
    report.Expect(what + " accNavigate(first child, null)", E_POINTER,
                  [&] { return object.accNavigate(NAVDIR_FIRSTCHILD, Id(CHILDID_SELF), nullptr); });
}

// VT_EMPTY names the object itself, as CHILDID_SELF does.
void EmptyIsSelf(Report& report, const std::string& what, IAccessible& object) {
    report.Run(what + " get_accName(VT_EMPTY) is get_accName(CHILDID_SELF)", [&](std::string&) {
        BSTR self = nullptr;
        BSTR empty = nullptr;
        const HRESULT asSelf = object.get_accName(Id(CHILDID_SELF), &self);
        const HRESULT asEmpty = object.get_accName(Empty(), &empty);
        // Both the codes and the texts must agree. A null BSTR counts as an empty text, since a
        // null cannot be given to std::wstring. The result is worked out before the strings are
        // freed below.
        const bool same = asEmpty == asSelf && SUCCEEDED(asEmpty) &&
                          std::wstring(empty ? empty : L"") == std::wstring(self ? self : L"");
        ole::SysFreeString(self);
        ole::SysFreeString(empty);
        return same;
    });
    report.Run(what + " get_accRole(VT_EMPTY) is get_accRole(CHILDID_SELF)", [&](std::string&) {
        VARIANT self{};
        VARIANT empty{};
        const HRESULT asSelf = object.get_accRole(Id(CHILDID_SELF), &self);
        const HRESULT asEmpty = object.get_accRole(Empty(), &empty);
        // lVal holds the role only when vt is VT_I4, so both types are checked before the values
        // are compared.
        return asEmpty == asSelf && SUCCEEDED(asEmpty) && empty.vt == VT_I4 && self.vt == VT_I4 &&
               empty.lVal == self.lVal;
    });
    // Success is all that is asked, so S_FALSE with no description passes too.
    report.Run(what + " get_accDescription(VT_EMPTY) succeeds", [&](std::string&) {
        BSTR description = nullptr;
        const HRESULT answered = object.get_accDescription(Empty(), &description);
        ole::SysFreeString(description);
        return SUCCEEDED(answered);
    });
    report.Run(what + " accLocation(VT_EMPTY) succeeds", [&](std::string&) {
        long box[4] = {};
        return SUCCEEDED(object.accLocation(&box[0], &box[1], &box[2], &box[3], Empty()));
    });
}

// What a navigation answers: a child id, "object" with its role, or nothing.
std::string Navigated(IAccessible& object, long direction, const VARIANT& start, HRESULT& result) {
    // Starts as VT_EMPTY, so a call that refuses and leaves it alone is reported as "nothing".
    VARIANT end{};
    result = object.accNavigate(direction, start, &end);
    std::string named = "nothing";
    if (end.vt == VT_I4) {
        named = std::to_string(end.lVal);
    } else if (end.vt == VT_DISPATCH && end.pdispVal != nullptr) {
        ComPtr<IAccessible> child;
        VARIANT role{};
        // The object is named by its own role, asked of it as CHILDID_SELF. If it has no
        // IAccessible or no numeric role, the answer stays "nothing" and the case expecting the
        // button fails.
        if (SUCCEEDED(end.pdispVal->QueryInterface(IID_IAccessible, child.Put())) &&
            SUCCEEDED(child->get_accRole(Id(CHILDID_SELF), &role)) && role.vt == VT_I4) {
            named = "object of role " + std::to_string(role.lVal);
        }
    }
    // Releases the reference that accNavigate handed over in a VT_DISPATCH answer, so it must come
    // after the object's last use through end.
    ole::VariantClear(&end);
    return named;
}

// A case passes when both result and end match: S_OK with "nothing", or the right child with
// S_FALSE, is still a failure.
struct NavigationCase {
    const char* name;
    long direction;
    VARIANT start;
    HRESULT result;
    std::string end;
};

void Navigation(Report& report, IAccessible& form) {
    const std::string button = "object of role " + std::to_string(ROLE_SYSTEM_PUSHBUTTON);
    // Labels are expected as bare ids, the button as an object of its own. So next from 40 gives
    // "object of role 43", while previous from 41 gives "40". Past either end the answer is
    // S_FALSE, but an unknown start or direction is E_INVALIDARG. Valid directions run from 1 to
    // 8, so 0 and 9 sit just outside them.
    const NavigationCase cases[] = {
        {"first child", NAVDIR_FIRSTCHILD, Id(CHILDID_SELF), S_OK, "1"},
        {"last child is the button's object", NAVDIR_LASTCHILD, Id(CHILDID_SELF), S_OK, button},
        {"first child from VT_EMPTY", NAVDIR_FIRSTCHILD, Empty(), S_OK, "1"},
        {"last child from VT_EMPTY", NAVDIR_LASTCHILD, Empty(), S_OK, button},
        {"next after the last label", NAVDIR_NEXT, Id(kLabels), S_OK, button},
        {"previous before the button", NAVDIR_PREVIOUS, Id(kButtonId), S_OK,
         std::to_string(kLabels)},
        {"previous before the first label", NAVDIR_PREVIOUS, Id(1), S_FALSE, "nothing"},
        {"next after the button", NAVDIR_NEXT, Id(kButtonId), S_FALSE, "nothing"},
        {"direction 0", 0, Id(CHILDID_SELF), E_INVALIDARG, "nothing"},
        {"direction 9", 9, Id(1), E_INVALIDARG, "nothing"},
        {"direction -1", -1, Id(1), E_INVALIDARG, "nothing"},
        {"direction 0x7fffffff", 0x7fffffff, Id(CHILDID_SELF), E_INVALIDARG, "nothing"},
        {"from child 42, which is none", NAVDIR_NEXT, Id(kButtonId + 1), E_INVALIDARG, "nothing"},
    };
    for (const NavigationCase& navigation : cases) {
        report.Run(std::string("accNavigate: ") + navigation.name, [&](std::string& detail) {
            HRESULT result = S_OK;
            const std::string end = Navigated(form, navigation.direction, navigation.start, result);
            // Filled in before the comparison, as Run shows it only when the case fails.
            detail = "answered " + end + " with " + Hex(result) + ", not " + navigation.end +
                     " with " + Hex(navigation.result);
            return result == navigation.result && end == navigation.end;
        });
    }
}

void Examine(Report& report, HWND window) {
    const ComPtr<IAccessible> form = ObjectOf(window);
    report.Check("the window answers WM_GETOBJECT with an object", static_cast<bool>(form));
    // Finds the first direct child of class Button, whatever its caption.
    HWND buttonWindow = FindWindowExW(window, nullptr, L"Button", nullptr);
    const ComPtr<IAccessible> button = ObjectOf(buttonWindow);
    report.Check("the button answers WM_GETOBJECT with an object", static_cast<bool>(button));
    // The remaining cases dereference both objects, so without either one the run ends here, with
    // the failed check already in the report.
    if (!form || !button) {
        return;
    }
    // Any object of the window's would do for a client; one kept for the
    // window's life keeps unanswered requests from piling up objects.
    report.Check("the window answers every request with the same object",
                 Identity(ObjectOf(window)).Get() == Identity(form).Get());
    report.Check("the button answers every request with the same object",
                 Identity(ObjectOf(buttonWindow)).Get() == Identity(button).Get());
    EmptyIsSelf(report, "window", *form);
    EmptyIsSelf(report, "button", *button);
    Navigation(report, *form);
    // Last: where a null out-pointer brings the program down, nothing after it runs.
    NullOutPointers(report, "window", *form, {CHILDID_SELF, 1, kButtonId});
    NullOutPointers(report, "button", *button, {CHILDID_SELF});
}

} // namespace

// The report outlives the objects taken in Examine, so "done" is written only after they have been
// released; a crash during their release leaves it out.
void ExamineAsHostileClient(HWND window, const wchar_t* reportPath) {
    Report report(reportPath);
    Examine(report, window);
}
