// A screen reader's view of the Duel window, read through MSAA from another
// process, as JSON on standard output.
//
// usage: msaa_client tree          the window's accessible tree and focus
//        msaa_client events MS     prints "ready", then the name and
//                                  description changes told until the
//                                  description changed (and a little more),
//                                  or for at most MS milliseconds; each
//                                  description change with the description
//                                  read from its object as the event came

#include <windows.h>

#include <oleacc.h>

#include "com_ptr.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using vcl::ComPtr;

namespace {

// Reads another program's window through MSAA and prints what it learns as JSON. A run either
// walks the accessible tree once or listens for change events; main picks one after entering COM
// and finding the window by its title. In the tree walk the COM answers land in small owning
// wrappers, and each helper returns a finished piece of JSON text that Tree puts together. In the
// event run the hook's callback fills two globals while Listen pumps messages, and Events prints
// them after unhooking. The apartment has to outlive every interface pointer, so main holds it
// until the chosen run has returned.
class ComApartment {
public:
    ComApartment() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    ~ComApartment() { CoUninitialize(); }
};

// Owns one string handed out by a COM call. Put does not free what is already held, so each Bstr
// goes to one call only.
class Bstr {
public:
    Bstr() = default;
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    ~Bstr() { SysFreeString(text_); }
    BSTR* Put() { return &text_; }
    // A call that failed or had nothing to say leaves the pointer null, which reads as empty text.
    std::wstring_view View() const { return text_ == nullptr ? L"" : text_; }

private:
    BSTR text_ = nullptr;
};

// Owns a VARIANT together with whatever it refers to: clearing it releases an object's reference
// or frees a string. Code that takes pdispVal out through Get only borrows it.
class Variant {
public:
    Variant() { VariantInit(&value_); }
    explicit Variant(long number)
        : Variant() {
        value_.vt = VT_I4;
        value_.lVal = number;
    }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    ~Variant() { VariantClear(&value_); }
    VARIANT* Put() {
        // Drops the earlier value first, since the callee overwrites the VARIANT without releasing
        // what it held.
        VariantClear(&value_);
        return &value_;
    }
    const VARIANT& Get() const { return value_; }

private:
    VARIANT value_;
};

// Converts in two calls, the first only to learn the length in bytes. The size is passed
// explicitly, so no terminator is counted; empty text gives length 0 and an empty result.
std::string Utf8(std::wstring_view text) {
    const int size = static_cast<int>(text.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

std::string Quoted(std::wstring_view text) {
    std::string quoted = "\"";
    for (const char c : Utf8(text)) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            // The cast matters where char is signed: bytes of non-ASCII characters would be
            // negative there, and so be taken for control characters.
            quoted += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

// -1 stands for anything but a plain number, such as the VT_EMPTY left when a call gives no role
// or state.
long Number(const VARIANT& value) {
    return value.vt == VT_I4 ? value.lVal : -1;
}

// One object's (or one simple child's) properties, as JSON members.
std::string Members(IAccessible& object, long child) {
    // The results of the calls below are not checked: a property left unanswered shows as an empty
    // string, -1 or zeros, and the rest is still reported. No braces are added, so Child can
    // append members of its own.
    const Variant id(child);
    Bstr name;
    Bstr description;
    Variant role;
    Variant state;
    object.get_accName(id.Get(), name.Put());
    object.get_accDescription(id.Get(), description.Put());
    object.get_accRole(id.Get(), role.Put());
    object.get_accState(id.Get(), state.Put());
    long left = 0;
    long top = 0;
    long width = 0;
    long height = 0;
    object.accLocation(&left, &top, &width, &height, id.Get());
    return "\"name\": " + Quoted(name.View()) + ", \"description\": " + Quoted(description.View()) +
           ", \"role\": " + std::to_string(Number(role.Get())) +
           ", \"state\": " + std::to_string(Number(state.Get())) + ", \"location\": [" +
           std::to_string(left) + ", " + std::to_string(top) + ", " + std::to_string(width) + ", " +
           std::to_string(height) + "]";
}

std::string Describe(IAccessible& object, long child) {
    std::string text(1, '{');
    text += Members(object, child);
    text += '}';
    return text;
}

// A null window leaves the buffer zeroed and gives an empty name, which WindowAtCentre relies on
// when no window lies under the point.
std::wstring ClassOf(HWND window) {
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

// Text beyond 255 characters is cut. For a window of another process Windows gives the stored
// caption and does not ask the control itself.
std::wstring TextOf(HWND window) {
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
}

// What a person's click at the middle of a rectangle would land on: the
// window itself, or the class of another window.
std::string WindowAtCentre(HWND window, long left, long top, long width, long height) {
    // Screen coordinates, as accLocation gives them: left 100 and width 50 put the centre at x
    // 125.
    const POINT centre{left + width / 2, top + height / 2};
    // Child windows are found too, so a point covered by the form's button gives the button's
    // class and not "the window".
    HWND under = WindowFromPoint(centre);
    return under == window ? "\"the window\"" : Quoted(ClassOf(under));
}

BOOL CALLBACK Collect(HWND child, LPARAM found) {
    reinterpret_cast<std::vector<HWND>*>(found)->push_back(child);
    // TRUE keeps the enumeration going; FALSE would end it at this child.
    return TRUE;
}

std::string ChildWindows(HWND window) {
    std::vector<HWND> children;
    // Calls Collect before it returns, so passing a pointer to the local vector is sound. Nested
    // descendants are listed as well as direct children.
    EnumChildWindows(window, Collect, reinterpret_cast<LPARAM>(&children));
    std::string list = "[";
    for (HWND child : children) {
        // The list starts as "[", so a size above 1 means an entry is already there and a comma is
        // due.
        list += (list.size() > 1 ? ", " : "") + std::string("{\"class\": ") +
                Quoted(ClassOf(child)) + ", \"text\": " + Quoted(TextOf(child)) + "}";
    }
    return list + "]";
}

// A child as a navigation or hit test names it: its id, "object" for a child
// with an object of its own, null for none.
std::string Named(HRESULT answered, const Variant& named) {
    // Checked first, so that a failed call is told apart from a successful one that named nothing,
    // which gives null.
    if (FAILED(answered)) {
        return "\"error\"";
    }
    if (named.Get().vt == VT_I4) {
        return std::to_string(named.Get().lVal);
    }
    return named.Get().vt == VT_DISPATCH ? "\"object\"" : "null";
}

// Describes one child of the form by its id. Name, role and the like come from the child's own
// object if it has one, while location, navigation and hit test are always asked of the form,
// which shows whether the form's answers agree with each other.
std::string Child(HWND window, IAccessible& form, long id) {
    ComPtr<IDispatch> dispatch;
    const Variant child(id);
    const HRESULT found =
        form.get_accChild(child.Get(), reinterpret_cast<IDispatch**>(dispatch.Put()));
    ComPtr<IAccessible> own;
    // A simple child, one without an object of its own, is answered with S_FALSE and no pointer.
    // Then own stays null and the form is asked for the child's properties by id.
    if (found == S_OK && dispatch) {
        dispatch->QueryInterface(IID_IAccessible, own.Put());
    }
    std::string text = own ? Members(*own, CHILDID_SELF) : Members(form, id);
    long left = 0;
    long top = 0;
    long width = 0;
    long height = 0;
    // Members asks for the location too but returns only text; the numbers are needed here for the
    // centre.
    form.accLocation(&left, &top, &width, &height, child.Get());
    Variant next;
    const HRESULT navigated = form.accNavigate(NAVDIR_NEXT, child.Get(), next.Put());
    Variant hit;
    const HRESULT tested = form.accHitTest(left + width / 2, top + height / 2, hit.Put());
    return "{" + text + ", \"id\": " + std::to_string(id) +
           ", \"ownObject\": " + (own ? "true" : "false") +
           ", \"next\": " + Named(navigated, next) + ", \"hitAtCentre\": " + Named(tested, hit) +
           ", \"windowAtCentre\": " + WindowAtCentre(window, left, top, width, height) + "}";
}

std::string Focus(IAccessible& form) {
    Variant focus;
    // S_FALSE is a success code that means no focus, so a FAILED test would not catch it.
    if (form.get_accFocus(focus.Put()) != S_OK) {
        return "null";
    }
    if (focus.Get().vt == VT_I4) {
        // The number is either CHILDID_SELF, for the form itself, or the id of a simple child; the
        // form answers for both.
        return Describe(form, focus.Get().lVal);
    }
    ComPtr<IAccessible> focused;
    if (focus.Get().vt != VT_DISPATCH || focus.Get().pdispVal == nullptr ||
        FAILED(focus.Get().pdispVal->QueryInterface(IID_IAccessible, focused.Put()))) {
        return "null";
    }
    return Describe(*focused, CHILDID_SELF);
}

// What a screen reader gets when the focus event names the button's window.
std::string ButtonObject(HWND window) {
    // Finds only a direct child of the window, and the first one if there are several.
    HWND button = FindWindowExW(window, nullptr, L"Button", nullptr);
    ComPtr<IAccessible> object;
    if (button == nullptr ||
        FAILED(AccessibleObjectFromWindow(button, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                          object.Put()))) {
        return "null";
    }
    return Describe(*object, CHILDID_SELF);
}

int Tree(HWND window) {
    ComPtr<IAccessible> form;
    if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                          form.Put()))) {
        std::fputs("no accessible object for the window\n", stderr);
        return 1;
    }
    long count = 0;
    form->get_accChildCount(&count);
    std::string children = "[";
    // MSAA numbers simple children from 1, since 0 is CHILDID_SELF. If the count cannot be read it
    // stays 0 and the list is empty.
    for (long id = 1; id <= count; ++id) {
        children += (id > 1 ? ",\n  " : "") + Child(window, *form, id);
    }
    children += "]";
    const Variant self(CHILDID_SELF);
    Variant first;
    const HRESULT navigated = form->accNavigate(NAVDIR_FIRSTCHILD, self.Get(), first.Put());
    // The temporary strings behind the c_str calls live until the whole printf statement ends.
    std::printf("{\"window\": %s,\n \"childWindows\": %s,\n \"focus\": %s,\n"
                " \"buttonObject\": %s,\n \"foreground\": %s,\n \"firstChild\": %s,\n"
                " \"children\": %s}\n",
                Describe(*form, CHILDID_SELF).c_str(), ChildWindows(window).c_str(),
                Focus(*form).c_str(), ButtonObject(window).c_str(),
                GetForegroundWindow() == window ? "true" : "false", Named(navigated, first).c_str(),
                children.c_str());
    return 0;
}

// Globals because a WinEvent callback gets no pointer from its caller. They need no lock:
// out-of-context events arrive on the thread that set the hook, while it pumps messages.
std::vector<std::string> events;
bool descriptionChanged = false;

// The object an event names: the form's, or the button's own, by the class of
// the window it names.
const char* WindowKind(HWND window) {
    // A longer class name is cut to fit, which cannot turn it into "Button".
    std::array<wchar_t, 32> name{};
    GetClassNameW(window, name.data(), static_cast<int>(name.size()));
    return std::wstring_view(name.data()) == L"Button" ? "button" : "form";
}

// The description of the object an event names, read as a screen reader
// reads it once the event comes; null where there is no such object.
std::string DescriptionFromEvent(HWND window, LONG object, LONG child) {
    ComPtr<IAccessible> named;
    Variant id;
    if (FAILED(AccessibleObjectFromEvent(window, static_cast<DWORD>(object),
                                         static_cast<DWORD>(child),
                                         reinterpret_cast<IAccessible**>(named.Put()), id.Put())) ||
        !named) {
        return "null";
    }
    Bstr description;
    if (FAILED(named->get_accDescription(id.Get(), description.Put()))) {
        return "null";
    }
    return Quoted(description.View());
}

void CALLBACK Heard(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD,
                    DWORD) {
    if (object != OBJID_CLIENT) {
        return;
    }
    const bool described = event == EVENT_OBJECT_DESCRIPTIONCHANGE;
    descriptionChanged = descriptionChanged || described;
    std::string heard = "{\"event\": \"" + std::string(described ? "description" : "name") +
                        "\", \"window\": \"" + WindowKind(window) +
                        "\", \"child\": " + std::to_string(child);
    if (described) {
        heard += ", \"description\": " + DescriptionFromEvent(window, object, child);
    }
    events.push_back(heard + "}");
}

// Dispatches messages, the hook's events among them, until the time is up or
// the description has changed.
void Listen(DWORD milliseconds, bool untilDescribed) {
    const DWORD end = GetTickCount() + milliseconds;
    for (DWORD now = GetTickCount(); now < end && !(untilDescribed && descriptionChanged);
         now = GetTickCount()) {
        // Sleeps until a message arrives or the remaining time is up. The loop condition keeps end
        // - now above zero.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, end - now, QS_ALLINPUT);
        MSG message;
        // Empties the queue before waiting again, because the wait does not wake for messages that
        // were already there when the queue was last looked at.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
        }
    }
}

int Events(HWND window, DWORD milliseconds) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    // Limited to the window's process but to none of its threads. Out of context, the callback
    // runs in this program and nothing is loaded into the other.
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_DESCRIPTIONCHANGE,
                                         nullptr, Heard, process, 0, WINEVENT_OUTOFCONTEXT);
    if (hook == nullptr) {
        std::fputs("no event hook\n", stderr);
        return 1;
    }
    // Printed only once the hook is set, so whoever waits for this line can make changes without
    // losing their events. The flush is needed because output to a pipe is buffered.
    std::puts("ready");
    std::fflush(stdout);
    Listen(milliseconds, true);
    // The description is told last; anything told twice would come soon after.
    Listen(300, false);
    // No event is added after this, so the list can be read. With nothing heard it prints [] and
    // still succeeds.
    UnhookWinEvent(hook);
    std::string list = "[";
    for (const std::string& event : events) {
        list += (list.size() > 1 ? ", " : "") + event;
    }
    std::printf("%s]\n", list.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string_view command = argc > 1 ? argv[1] : "";
    if (command != "tree" && !(command == "events" && argc == 3)) {
        std::fputs("usage: msaa_client tree | events MILLISECONDS\n", stderr);
        // Exit codes: 2 for wrong usage, 1 when the window, its object or the hook cannot be had,
        // 0 otherwise.
        return 2;
    }
    const ComApartment apartment;
    HWND window = FindWindowW(nullptr, L"Duel");
    if (window == nullptr) {
        std::fputs("no window titled Duel\n", stderr);
        return 1;
    }
    if (command == "tree") {
        return Tree(window);
    }
    // Text that is no number reads as 0, which leaves only the closing 300 milliseconds of
    // listening.
    return Events(window, static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10)));
}
