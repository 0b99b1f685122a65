#pragma once

// Where the Win32 backend meets assistive technology: MSAA objects answered
// through WM_GETOBJECT.

#include "backend.h"

#include <optional>
#include <string>
#include <string_view>

namespace vcl {

// The form's answer to WM_GETOBJECT for its client area: an object whose
// children are its labels (simple children, in creation order), then its
// windowed controls. Nothing for any other object id.
std::optional<LRESULT> AnswerFormObject(HWND form, WPARAM flags, LPARAM objectId);

// The words a button's accessible object reads as its description; all its
// other answers are the system's own for the button.
class AccessibleDescription {
public:
    AccessibleDescription() = default;
    AccessibleDescription(const AccessibleDescription&) = delete;
    AccessibleDescription& operator=(const AccessibleDescription&) = delete;
    ~AccessibleDescription();

    void Set(HWND button, std::string_view description);
    const std::wstring& Text() const { return text_; }

private:
    HWND window_ = nullptr;
    std::wstring text_;
};

} // namespace vcl
