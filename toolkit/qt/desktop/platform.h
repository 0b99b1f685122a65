#pragma once

// The window system platform Qt opens, chosen from what answers.

namespace vcl {

// Points Qt at a window system platform that can answer, or ends the program.
void ChoosePlatform();
// Whether Qt will start on its X11 platform, once the platform is chosen.
bool QtOpensX11();
// Loads the library of Qt's X11 platform, with the dozen X libraries it
// needs, where Qt will open X11: its plugin would load it while QApplication
// is made, which takes about 2 ms, and done while the buses are asked, the
// start spends that time, in place of waiting for their answer.
void LoadX11PlatformLibrary();
// libwayland's complaints go to Qt's message handler, as its Wayland plugin's.
void PassWaylandComplaintsToQt();

// Where Qt could not start its platform: one line naming the platform, or the
// display it could not open, in words a user can act on; exit code 1.
[[noreturn]] void EndForFailedPlatform();

} // namespace vcl
