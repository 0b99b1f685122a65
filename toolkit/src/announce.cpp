#include "backend.h"
#include "graphic_controls.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace vcl {

namespace {

enum class Tell : bool { No, Yes };

void Settle(TForm& form, Tell tell) {
    GraphicControls& graphics = form.Backend().graphics;
    for (std::size_t i = 0; i < graphics.labels.size(); ++i) {
        TLabel::Impl& label = *graphics.labels[i];
        // A name changed and put back within one handler compares equal and is not told.
        if (label.accessibleName != label.announcedName) {
            label.announcedName = label.accessibleName;
            if (tell == Tell::Yes) {
                backend::NotifyNameChange(form, i);
            }
        }
    }
    // Emptied before telling, so a button queued meanwhile waits for the next call and cannot
    // disturb the loop.
    const std::vector<TButton*> described = std::exchange(graphics.describedButtons, {});
    if (tell == Tell::Yes) {
        for (TButton* button : described) {
            backend::NotifyDescriptionChange(*button);
        }
    }
}

} // namespace

void AnnounceChanges(TForm& form) {
    Settle(form, Tell::Yes);
}

void TakeAsAnnounced(TForm& form) {
    Settle(form, Tell::No);
}

void AnnounceDescription(GraphicControls& graphics, TButton& button) {
    auto& described = graphics.describedButtons;
    if (std::find(described.begin(), described.end(), &button) == described.end()) {
        described.push_back(&button);
    }
}

std::string DescriptionToHold(std::string_view held, std::string_view words) {
    std::string text(words);
    if (held == words) {
        text += ' ';
    }
    return text;
}

void ClickButton(TButton& button, TForm& form) {
    if (button.OnClick) {
        button.OnClick(&button);
    }
    AnnounceChanges(form);
}

} // namespace vcl
