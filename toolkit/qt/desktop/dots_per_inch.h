#pragma once

// The dots per inch the window is scaled by, where a setting may name one no
// screen has.

namespace vcl {

// QT_FONT_DPI, which Qt puts before every other dpi setting, is replaced by
// 96 where no screen has the dpi it names; before Qt starts.
void CheckFontDpiSetting();
// The primary screen's dots per inch as the scale can use them; a dpi no
// screen has is told once and counts as 96, for Qt's own style too. Once Qt
// has started.
double UsableScreenDotsPerInch();

} // namespace vcl
