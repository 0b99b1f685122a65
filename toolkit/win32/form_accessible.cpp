/*
 * Answers accessibility clients that ask about a form's client area. AnswerFormObject accepts the
 * client object id and hands over a FormAccessible; most of its methods pass two lambdas to
 * Answer, which turns a child id into the standard object, a painted label or a control's own
 * object and calls the matching lambda. The label and control lists are read afresh on each call,
 * so an id is good only while those lists stay as they are. NotifyNameChange must number labels as
 * Answer does, or clients would look up the wrong one.
 */
#include "accessibility.h"
#include "ole_calls.h"
#include "standard_accessible.h"

#include <cstddef>
#include <vector>

namespace vcl {

namespace {

// Only the low 32 bits count: OBJID_CLIENT is -4 as a LONG, and on 64-bit Windows the id may
// arrive as 0x00000000FFFFFFFC or sign-extended. Both match after the cut.
bool IsClientObject(LPARAM objectId) {
    return static_cast<LONG>(objectId) == OBJID_CLIENT;
}

// The form's windowed controls, in the order the system keeps them.
std::vector<HWND> ControlsOf(HWND form) {
    std::vector<HWND> controls;
    // This is the z-order, topmost first, and hidden controls are included. Raising a control
    // therefore changes the child ids of its siblings.
    for (HWND child = GetWindow(form, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        controls.push_back(child);
    }
    return controls;
}

// Gives an empty pointer on failure, so callers test it before use.
ComPtr<IAccessible> ObjectOf(HWND control) {
    ComPtr<IAccessible> object;
    if (FAILED(ole::AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT),
                                               IID_IAccessible, object.Put()))) {
        return {};
    }
    return object;
}

// The detached copy carries a reference that the caller of the interface must release, while
// object keeps its own. With an empty object, out is left untouched.
HRESULT AnswerObject(const ComPtr<IAccessible>& object, VARIANT* out) {
    if (!object) {
        return E_FAIL;
    }
    ole::VariantInit(out);
    out->vt = VT_DISPATCH;
    out->pdispVal = ComPtr<IAccessible>(object).Detach();
    return S_OK;
}

// S_FALSE still passes SUCCEEDED, so a client tells "nothing there" from an error by the VT_EMPTY
// left in out.
HRESULT AnswerNothing(VARIANT* out) {
    ole::VariantInit(out);
    return S_FALSE;
}

// The form's client area: the labels it paints are its simple children 1..n
// in creation order (reading order), its windowed controls the children
// after them, each through its own object.
class FormAccessible final : public StandardAccessible {
public:
    FormAccessible(HWND window, ComPtr<IAccessible> standard)
        : StandardAccessible(std::move(standard))
        , window_(window) {}

    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
        if (count == nullptr) {
            return E_POINTER;
        }
        const TForm::Impl* form = Form();
        if (form == nullptr) {
            return CO_E_OBJNOTCONNECTED;
        }
        *count = static_cast<long>(form->graphics.labels.size() + ControlsOf(window_).size());
        return S_OK;
    }

    // S_FALSE for a label tells the client that it has no object of its own and must be asked
    // about through the form with its child id.
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        *object = nullptr;
        return Answer(
            child, [](const TLabel::Impl&) { return S_FALSE; },
            [&](IAccessible& owner, VARIANT) {
                // Answer passes the standard object only for CHILDID_SELF, so this address test
                // detects a request for the form as its own child.
                if (&owner == &Standard()) {
                    return E_INVALIDARG;
                }
                // Answer's pointer to a control's object goes away when Answer returns; this
                // reference keeps the object alive for the client.
                owner.AddRef();
                *object = &owner;
                return S_OK;
            });
    }

    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        if (name == nullptr) {
            return E_POINTER;
        }
        return Answer(
            child,
            [&](const TLabel::Impl& label) {
                // The name comes from accessibleName, not from the caption that is painted.
                return AnswerText(ToWide(label.accessibleName), name);
            },
            [&](IAccessible& owner, VARIANT id) { return owner.get_accName(id, name); });
    }

    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        if (value == nullptr) {
            return E_POINTER;
        }
        return Answer(
            child, [&](const TLabel::Impl&) { return AnswerText({}, value); },
            [&](IAccessible& owner, VARIANT id) { return owner.get_accValue(id, value); });
    }

    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
        if (description == nullptr) {
            return E_POINTER;
        }
        return Answer(
            child, [&](const TLabel::Impl&) { return AnswerText({}, description); },
            [&](IAccessible& owner, VARIANT id) {
                return owner.get_accDescription(id, description);
            });
    }

    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        if (role == nullptr) {
            return E_POINTER;
        }
        return Answer(
            child, [&](const TLabel::Impl&) { return AnswerNumber(ROLE_SYSTEM_STATICTEXT, role); },
            [&](IAccessible& owner, VARIANT id) { return owner.get_accRole(id, role); });
    }

    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        if (state == nullptr) {
            return E_POINTER;
        }
        return Answer(
            child, [&](const TLabel::Impl&) { return AnswerNumber(STATE_SYSTEM_READONLY, state); },
            [&](IAccessible& owner, VARIANT id) { return owner.get_accState(id, state); });
    }

    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
        if (help == nullptr) {
            return E_POINTER;
        }
        return Answer(
            child, [&](const TLabel::Impl&) { return AnswerText({}, help); },
            [&](IAccessible& owner, VARIANT id) { return owner.get_accHelp(id, help); });
    }

    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
        if (file == nullptr || topic == nullptr) {
            return E_POINTER;
        }
        return Answer(
            child, [](const TLabel::Impl&) { return DISP_E_MEMBERNOTFOUND; },
            [&](IAccessible& owner, VARIANT id) {
                return owner.get_accHelpTopic(file, id, topic);
            });
    }

    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
        if (shortcut == nullptr) {
            return E_POINTER;
        }
        return Answer(
            child, [&](const TLabel::Impl&) { return AnswerText({}, shortcut); },
            [&](IAccessible& owner, VARIANT id) {
                return owner.get_accKeyboardShortcut(id, shortcut);
            });
    }

    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        if (action == nullptr) {
            return E_POINTER;
        }
        return Answer(
            child, [&](const TLabel::Impl&) { return AnswerText({}, action); },
            [&](IAccessible& owner, VARIANT id) { return owner.get_accDefaultAction(id, action); });
    }

    // The labels take no focus; a windowed control or the form itself may.
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focused) override {
        if (focused == nullptr) {
            return E_POINTER;
        }
        if (Form() == nullptr) {
            return CO_E_OBJNOTCONNECTED;
        }
        // GetFocus sees only windows of the calling thread's message queue, so the answer depends
        // on running in the form's own thread.
        HWND focus = GetFocus();
        if (focus == window_) {
            return AnswerNumber(CHILDID_SELF, focused);
        }
        // A direct child answers with its own object; focus held anywhere else falls through to
        // the empty answer.
        if (focus != nullptr && GetParent(focus) == window_) {
            return AnswerObject(ObjectOf(focus), focused);
        }
        return AnswerNothing(focused);
    }

    HRESULT STDMETHODCALLTYPE accSelect(long how, VARIANT child) override {
        return Answer(
            child, [](const TLabel::Impl&) { return DISP_E_MEMBERNOTFOUND; },
            [&](IAccessible& owner, VARIANT id) { return owner.accSelect(how, id); });
    }

    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                          VARIANT child) override {
        if (left == nullptr || top == nullptr || width == nullptr || height == nullptr) {
            return E_POINTER;
        }
        return Answer(
            child,
            [&](const TLabel::Impl& label) {
                // Label bounds are in client coordinates and the client wants screen ones. Only
                // the corner moves: with the client area at (300, 200), a label at (10, 20) is
                // reported at (310, 220), its width and height unchanged.
                POINT corner{label.bounds.left, label.bounds.top};
                ClientToScreen(window_, &corner);
                *left = corner.x;
                *top = corner.y;
                *width = label.bounds.width;
                *height = label.bounds.height;
                return S_OK;
            },
            [&](IAccessible& owner, VARIANT id) {
                return owner.accLocation(left, top, width, height, id);
            });
    }

    // First and last child from the form; next and previous among the children.
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
        if (end == nullptr) {
            return E_POINTER;
        }
        // Besides the count, this call establishes that the form still exists, which AnswerChild
        // relies on when it uses Form() untested.
        long count = 0;
        if (const HRESULT counted = get_accChildCount(&count); FAILED(counted)) {
            return counted;
        }
        const std::optional<long> id = ChildIdOf(start);
        // NAVDIR_MIN and NAVDIR_MAX are themselves no directions, so both ends are excluded.
        if (!id || *id < 0 || *id > count || direction <= NAVDIR_MIN || direction >= NAVDIR_MAX) {
            return E_INVALIDARG;
        }
        const long from = *id;
        // Zero means no target. Directions not handled below, such as up or left from a child,
        // leave it so and end in the empty answer.
        long to = 0;
        if (from == CHILDID_SELF && direction == NAVDIR_FIRSTCHILD) {
            to = 1;
        } else if (from == CHILDID_SELF && direction == NAVDIR_LASTCHILD) {
            to = count;
        } else if (from == CHILDID_SELF) {
            // What lies beside the form is outside its own list of children, so the standard
            // object answers.
            return Standard().accNavigate(direction, SelfId(), end);
        } else if (direction == NAVDIR_NEXT) {
            to = from + 1;
        } else if (direction == NAVDIR_PREVIOUS) {
            to = from - 1;
        }
        // Covers both ends and the empty form. With five children, next from 5 gives 6 and
        // previous from 1 gives 0; with none, first child gives 1 and last child gives 0. All four
        // answer nothing.
        if (to < 1 || to > count) {
            return AnswerNothing(end);
        }
        return AnswerChild(to, end);
    }

    // Windowed controls lie above the labels.
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* hit) override {
        if (hit == nullptr) {
            return E_POINTER;
        }
        const TForm::Impl* form = Form();
        if (form == nullptr) {
            return CO_E_OBJNOTCONNECTED;
        }
        POINT point{x, y};
        ScreenToClient(window_, &point);
        RECT client{};
        GetClientRect(window_, &client);
        if (!PtInRect(&client, point)) {
            return AnswerNothing(hit);
        }
        // Where no visible child covers the point, this returns the form's own window, hence the
        // second test below.
        HWND under = ChildWindowFromPointEx(window_, point, CWP_SKIPINVISIBLE);
        if (under != nullptr && under != window_) {
            return AnswerObject(ObjectOf(under), hit);
        }
        const auto& labels = form->graphics.labels;
        for (std::size_t i = 0; i < labels.size(); ++i) {
            const TRect& r = labels[i]->bounds;
            // Right and bottom edges are exclusive: a label at left 10 with width 50 covers x from
            // 10 to 59. Where labels overlap, the first created wins.
            if (point.x >= r.left && point.x < r.left + r.width && point.y >= r.top &&
                point.y < r.top + r.height) {
                // Child ids start at 1 because 0 is CHILDID_SELF, the form.
                return AnswerNumber(static_cast<long>(i) + 1, hit);
            }
        }
        return AnswerNumber(CHILDID_SELF, hit);
    }

    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        return Answer(
            child, [](const TLabel::Impl&) { return DISP_E_MEMBERNOTFOUND; },
            [&](IAccessible& owner, VARIANT id) { return owner.accDoDefaultAction(id); });
    }

private:
    // The form's state, or nothing once its window is gone.
    const TForm::Impl* Form() const {
        if (!IsWindow(window_)) {
            return nullptr;
        }
        // The pointer may also be null while the window exists, so callers test the result, not
        // just the window.
        return reinterpret_cast<const TForm::Impl*>(GetWindowLongPtrW(window_, GWLP_USERDATA));
    }

    // Calls onLabel for a label's child id; onObject with the standard object
    // for the form itself, or with a control's own object for its child id.
    template <class OnLabel, class OnObject>
    HRESULT Answer(const VARIANT& child, OnLabel onLabel, OnObject onObject) {
        const TForm::Impl* form = Form();
        if (form == nullptr) {
            return CO_E_OBJNOTCONNECTED;
        }
        const std::optional<long> id = ChildIdOf(child);
        if (!id || *id < 0) {
            return E_INVALIDARG;
        }
        if (*id == CHILDID_SELF) {
            return onObject(Standard(), SelfId());
        }
        // The id is at least 1 here, so the subtraction cannot wrap. With three labels and two
        // controls, id 2 gives index 1, the second label; id 5 gives index 4, and 4 - 3 = 1 is the
        // second control; id 6 gives 5 - 3 = 2, which is past the end and refused.
        const auto index = static_cast<std::size_t>(*id) - 1;
        const auto& labels = form->graphics.labels;
        if (index < labels.size()) {
            return onLabel(*labels[index]);
        }
        const std::vector<HWND> controls = ControlsOf(window_);
        if (index - labels.size() >= controls.size()) {
            return E_INVALIDARG;
        }
        // The lambda gets a bare reference, so this pointer must live until onObject returns.
        const ComPtr<IAccessible> object = ObjectOf(controls[index - labels.size()]);
        if (!object) {
            return E_FAIL;
        }
        // The form's child id means nothing to the control's object, which knows itself as
        // CHILDID_SELF.
        return onObject(*object, SelfId());
    }

    // A label as its child id, a control as its own object.
    HRESULT AnswerChild(long id, VARIANT* out) {
        // Expects an id from 1 to the child count and a form that still exists; accNavigate checks
        // both first.
        if (static_cast<std::size_t>(id) <= Form()->graphics.labels.size()) {
            return AnswerNumber(id, out);
        }
        ComPtr<IDispatch> object;
        VARIANT child{};
        child.vt = VT_I4;
        child.lVal = id;
        // On success get_accChild has already added the reference that Detach passes on below. On
        // failure out stays untouched.
        if (const HRESULT found = get_accChild(child, reinterpret_cast<IDispatch**>(object.Put()));
            FAILED(found)) {
            return found;
        }
        ole::VariantInit(out);
        out->vt = VT_DISPATCH;
        out->pdispVal = object.Detach();
        return S_OK;
    }

    // Clients may hold references to this object after the window is destroyed, so Form checks the
    // handle before reading the state behind it.
    HWND window_;
};

} // namespace

// An empty result means that the question concerns another part of the window, such as its title
// bar, and is not answered here.
std::optional<LRESULT> AnswerFormObject(HWND form, WPARAM flags, LPARAM objectId) {
    if (!IsClientObject(objectId)) {
        return std::nullopt;
    }
    return HandOverKept(form, flags, MakeAccessible<FormAccessible>);
}

namespace backend {

void NotifyNameChange(TForm& form, std::size_t labelIndex) {
    // labelIndex counts from 0 in the form's label list, so label 0 is announced as child 1, the
    // id under which Answer finds it.
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, form.Backend().window, OBJID_CLIENT,
                   static_cast<LONG>(labelIndex) + 1);
}

} // namespace backend

} // namespace vcl
