#pragma once

// A form's labels are graphic controls: no widget or window of their own. The
// form keeps them in creation order, which is the order in which they are
// painted (beneath the form's windowed controls) and read by assistive
// technology. Their state lives here, shared by every backend; a backend only
// measures, paints and tells the platform what changed.
//
// What every backend provides (its backend.h, found on the include path):
// - struct TForm::Impl with a member `GraphicControls graphics;`
// - struct TApplication::Impl with Start(), RunMessageLoop() and Stop();
// - the functions in namespace vcl::backend below.

#include "toolkit/components.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {

// A rectangle in screen pixels of a form's client area.
struct TRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    friend constexpr bool operator==(const TRect&, const TRect&) = default;
};

struct TLabel::Impl {
    TForm* parent = nullptr;
    std::string caption;
    // Design pixels; the backend scales them.
    int left = 0;
    int top = 0;
    TColor color = clWindowText;
    // Where the caption stands on the screen, as the backend measured it.
    TRect bounds;
    std::string accessibleName;
    // The name assistive technology was last told of.
    std::string announcedName;
    // Changed since the last paint pass was asked for.
    bool changed = false;
};

struct GraphicControls {
    std::vector<TLabel::Impl*> labels;
    // What no label covers any more and must be repainted as background.
    std::vector<TRect> uncovered;
    bool repaintScheduled = false;
    // The buttons whose description the event being handled set, to be told
    // once it is done.
    std::vector<TButton*> describedButtons;
};

namespace backend {

// The caption's rectangle at the label's place, in the form's font and scale.
TRect LabelBounds(TForm& form, const TLabel::Impl& label);
// Marks these parts of the client area for the next paint pass, all at once.
void Invalidate(TForm& form, const std::vector<TRect>& rects);
// Has RepaintChanged(form) run once the event being handled is done.
void ScheduleRepaint(TForm& form);
// Tells assistive technology that a label's name (index in creation order), or
// a button's description, has changed; the description's event carries its
// words, which is what a screen reader speaks for the focused button.
void NotifyNameChange(TForm& form, std::size_t labelIndex);
void NotifyDescriptionChange(TButton& button);

} // namespace backend

// Hands the rectangles of every label changed since the last call, and of
// what labels no longer cover, to the platform's next paint pass at once.
void RepaintChanged(TForm& form);

// Measures every label again, after the form's font or scale has changed.
void RefitLabels(TForm& form);

// Tells assistive technology once what an event handler changed: one name
// change per label whose name differs from the one last told, one description
// change per button whose description the handler set, even to the same words,
// so that every roll is heard; the intermediate states a handler went through
// are never told.
void AnnounceChanges(TForm& form);
// Takes the current names and descriptions as known, telling nothing: for a
// window's first state, before it is shown.
void TakeAsAnnounced(TForm& form);

// Has button's new description told with the form's other changes.
void AnnounceDescription(GraphicControls& graphics, TButton& button);

// What a button's description is to hold for words, where it holds held: the
// words, or where it holds them already, the words with a space at their end
// put on or taken off. Screen readers pass over a description that did not
// change (Orca 48 by its text, NVDA by its value), and the player must hear
// a roll whose outcome is the one before; the space is never heard.
std::string DescriptionToHold(std::string_view held, std::string_view words);

// Fires the button's OnClick, then repaints and announces what it changed.
void ClickButton(TButton& button, TForm& form);

// Calls paint(label), in creation order, for every label whose bounds meet
// what is to be painted: meets(bounds) says.
template <class Meets, class Paint>
void PaintLabels(const GraphicControls& graphics, Meets meets, Paint paint) {
    for (const TLabel::Impl* label : graphics.labels) {
        if (meets(label->bounds)) {
            paint(*label);
        }
    }
}

} // namespace vcl
