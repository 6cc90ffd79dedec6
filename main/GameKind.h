#pragma once

#include <cstdint>

// Which game of the engine family a folder holds; one byte.
enum TGameKind : uint8_t {
    gkKestrun = 0,
    gkFraymoor = 1,
    gkGrimmerdeep = 2, // the game this program serves
    gkVorgal = 3,
};
