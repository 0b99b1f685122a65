#include "toolkit/components.h"

namespace vcl {

// The same on every backend: construction, the description included, is done.
void TForm::AfterConstruction() {
    if (OnCreate) {
        OnCreate(this);
    }
}

} // namespace vcl
