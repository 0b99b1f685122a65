/*
 * Two compile-time constants give the form and its button their starting properties when TForm1 is
 * constructed.
 */
#pragma once

// The design-time description of TForm1, as the form designer stored it.

#include "toolkit/components.h"

inline constexpr vcl::TFormDescription kForm1Description{
    .left = 0,
    .top = 0,
    .caption = "Form1",
    .clientWidth = 563,
    .clientHeight = 306,
    .color = vcl::clBtnFace,
    .font = {.name = "Tahoma",
             .height = -11,
             .charset = vcl::DEFAULT_CHARSET,
             .color = vcl::clWindowText},
    .oldCreateOrder = false,
    .pixelsPerInch = 96,
    .textHeight = 13,
};

// Only a starting state: FormCreate sets position, size and caption anew, so the width of 561
// becomes 252.
inline constexpr vcl::TButtonDescription kButton1Description{
    .left = 0,
    .top = 0,
    .width = 561,
    .height = 305,
    .caption = "Button1",
    .tabOrder = 0,
};
