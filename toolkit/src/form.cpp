#include "backend.h"
#include "graphic_controls.h"

namespace vcl {

TForm::~TForm() {
    // The controls go first, while the window they sit on still exists.
    DestroyComponents();
}

// The same on every backend: construction, the description included, is done.
// What OnCreate named is the window's first state, not a change to announce.
void TForm::AfterConstruction() {
    if (OnCreate) {
        OnCreate(this);
    }
    TakeAsAnnounced(*this);
}

} // namespace vcl
