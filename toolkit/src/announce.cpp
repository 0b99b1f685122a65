#include "backend.h"
#include "graphic_controls.h"

namespace vcl {

namespace {

enum class Tell : bool { No, Yes };

void Settle(TForm& form, Tell tell) {
    GraphicControls& graphics = form.Backend().graphics;
    for (std::size_t i = 0; i < graphics.labels.size(); ++i) {
        TLabel::Impl& label = *graphics.labels[i];
        if (label.accessibleName != label.announcedName) {
            label.announcedName = label.accessibleName;
            if (tell == Tell::Yes) {
                backend::NotifyNameChange(form, i);
            }
        }
    }
    if (graphics.description != graphics.announcedDescription) {
        graphics.announcedDescription = graphics.description;
        if (tell == Tell::Yes) {
            backend::NotifyDescriptionChange(form);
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

void TForm::SetAccessibleDescription(std::string_view description) {
    impl_->graphics.description = description;
}

void ClickButton(TButton& button, TForm& form) {
    if (button.OnClick) {
        button.OnClick(&button);
    }
    RepaintChanged(form);
    AnnounceChanges(form);
}

} // namespace vcl
