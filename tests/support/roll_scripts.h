#pragma once

#include "scripted_random.h"

#include <vector>

// Whole rolls written draw by draw: four draws below 4, one per upper group,
// then per lower group one below 2000 and, from 730 on, one below 2.

// "0000/OOOO": every first draw is zero, so no second pair draw.
inline const std::vector<ScriptedDraw> kAllZero{{4, 0},    {4, 0},    {4, 0},    {4, 0},
                                                {2000, 0}, {2000, 0}, {2000, 0}, {2000, 0}};

// "3333/RRRR": every draw at its maximum, so all twelve draws.
inline const std::vector<ScriptedDraw> kAllMaximum{{4, 3},       {4, 3}, {4, 3},       {4, 3},
                                                   {2000, 1999}, {2, 1}, {2000, 1999}, {2, 1},
                                                   {2000, 1999}, {2, 1}, {2000, 1999}, {2, 1}};

// "0123/OLRO": each position crossed once and each kind of pair, with 729 and
// 730 either side of the outer pair's boundary.
inline const std::vector<ScriptedDraw> kMixed{{4, 0},      {4, 1},      {4, 2}, {4, 3},
                                              {2000, 729}, {2000, 730}, {2, 0}, {2000, 730},
                                              {2, 1},      {2000, 729}};
