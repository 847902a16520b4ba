// UTF-8 text on a screen of code page 437 cells: telling a UTF-8 text from
// a code page 437 one, decoding a character into the one cell that shows
// it, and turning typed code page 437 text into the file's UTF-8 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// True when the bytes are valid UTF-8 and hold at least one multi-byte
// character; a character cut by the end of the bytes does not count
// against them (a sample may end inside one).
bool looks_utf8(const unsigned char* p, size_t n);

// Bytes of the character a lead byte starts: 1 for ASCII, 2-4 for a valid
// lead byte, 0 for a byte that cannot start one.
int utf8_length(unsigned char lead);

// True when a code point decoded from `len` bytes is a character: not an
// overlong form, a surrogate or beyond U+10FFFF.
bool utf8_valid(uint32_t code_point, int len);

// The code page 437 cell that shows a character: its code page 437 byte,
// an ASCII look-alike for common punctuation (quotes, dashes), else "?".
unsigned char cp437_cell(uint32_t code_point);

// A name or title for the screen: UTF-8 text as one cell per character,
// any other text unchanged.
std::string utf8_to_cells(const std::string& text);

// Code page 437 text (as typed) as UTF-8 bytes.
std::string cp437_to_utf8(const std::string& text);
