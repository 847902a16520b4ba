// Counted copy between two binary streams, with an optional CRC-16.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr size_t FCOPY_BUFFER = 16384;

// Copies `count` bytes from `src` to `dest` at their current positions.  When
// `crc` is given it is set to the CRC-16 of the bytes copied.  Prints
// "\nDisk full?\n" when fewer bytes were copied; 1 when no system error
// happened, 0 otherwise.
int fcopy_bytes(FILE* dest, FILE* src, uint32_t count, uint16_t* crc);
