#pragma once

// The window system platform Qt opens, chosen from what answers.

namespace vcl {

// Points Qt at a window system platform that can answer, or ends the program.
void ChoosePlatform();
// Whether Qt will start on its X11 platform, once the platform is chosen.
bool QtOpensX11();
// libwayland's complaints go to Qt's message handler, as its Wayland plugin's.
void PassWaylandComplaintsToQt();

// Where Qt could not start its platform: one line naming the platform, or the
// display it could not open, in words a user can act on; exit code 1.
[[noreturn]] void EndForFailedPlatform();

} // namespace vcl
