// The one open text file: byte-exact random access by offset, read one
// character at a time forwards or backwards through a sliding window of
// 8 KB blocks; carriage returns are hidden and a mask can cut characters to
// 7 bits.  On top of it: word and line counts and positions, and the
// case-insensitive forward and reverse search.
//
// Offsets, sizes and counts are 64-bit, so files beyond 2 GB and 4 GB work.
#pragma once

#include <cstdint>
#include <string>

// One block of the window.
constexpr int BUF_SIZE = 8192;
// Number of block slots; the window holds at most one block less.
constexpr int BUF_SLOTS = 7;
// Largest window, 6 blocks (0xC000 bytes).
constexpr int64_t WINDOW_SIZE = (BUF_SLOTS - 1) * static_cast<int64_t>(BUF_SIZE);

// ------------------------------------------------------ buffered text file

// Opens the file (a DOS or host path) read-only, remembers its path and
// size and empties the window; the word and line totals are forgotten.  The
// current offset is left as it is: set it before reading.  Only a regular
// file is opened (a directory, FIFO, socket or device is refused without
// waiting).  When the file cannot be opened the program ends with
// "Cannot open `PATH': REASON" on the error output and status -1.
void open_file(const char* filename);

// The same, but a file that cannot be opened leaves no file open and
// returns false, with that message (ending in a line feed) in *why.
bool try_open_file(const char* filename, std::string* why);

// Closes the open file (if any) and forgets the word and line totals.
void close_file();

// Closes the open file and puts everything back as at the program's start:
// no path, offset 0, the 8-bit mask (for tests).
void file_reset();

// Path of the open file as given to open_file.
const char* get_filename();

// Length of the file in bytes, taken when it was opened.
int64_t get_filesize();

// Offset of the next byte get_next_char examines.
int64_t get_current_offset();

// Moves the current offset; 0 <= offset <= get_filesize().
void set_current_offset(int64_t offset);

// The next character that is not a carriage return, masked (0..255), or -1
// at the end of the file.
int get_next_char();

// The previous character that is not a carriage return, masked, or -1 at
// the start of the file.  Its offset becomes the current offset, so a
// following get_next_char returns it again.
int get_prev_char();

// True when the open file is a UTF-8 text: valid UTF-8 with multi-byte
// characters in its first 64 KB.  Any other file is code page 437.
bool file_is_utf8();

// The next character as the one screen cell that shows it, masked: in a
// UTF-8 file a whole character (its code page 437 glyph), in any other
// file one byte, as get_next_char.  A byte of a UTF-8 file that is no
// valid character shows as its code page 437 byte.  -1 at the end.
int get_next_glyph();

// A search pattern typed in code page 437, as the open file holds that
// text: its UTF-8 bytes in a UTF-8 file, else unchanged.
std::string pattern_for_file(const char* typed);

// 0xFF (8-bit, the initial value) or 0x7F (7-bit).
void set_char_mask(int mask);

// The window as it stands (for diagnostics and tests): file bytes
// [start, end) are held; reads counts the block reads since the file was
// opened.
struct FileWindow {
  int64_t start = 0;
  int64_t end = 0;
  int64_t reads = 0;
};
FileWindow get_file_window();

// ------------------------------------------- word and line positions, search

// Where a place of the file lies in words and lines.
struct WordPosition {
  int64_t word;   // 1 + the word starts before the place
  int64_t words;  // the file's words
  int64_t line;   // 1 + the line feeds before the place
  int64_t lines;  // the file's lines
};

// The position report for cur_pos; the totals are counted once per open
// file.  Moves the current offset.
WordPosition word_position(int64_t cur_pos);

// An offset on the line holding word number n_word (from 1): -1 for
// n_word <= 0, the last byte's offset for n_word >= the total.
int64_t get_word_offset(int64_t n_word);

// Offset of the first character of line n_line (from 1): -1 for
// n_line <= 0, the last byte's offset for n_line >= the total.
int64_t get_line_offset(int64_t n_line);

// Called every 16383 start positions with the percentage done; a non-zero
// answer aborts the search.
using poll_func_t = int (*)(int);

// Forward search without regard to the case of A-Z, from offset
// (0 <= offset < size): the offset of the first match, -1 when there is
// none, or offset itself when poll_func aborted.
int64_t search_file(int64_t offset, const char* string, poll_func_t poll_func);

// Backward search from offset (or from the last place the pattern fits):
// the offset of the nearest match starting at or before it, -1 when there
// is none, or offset itself when poll_func aborted.
int64_t reverse_search_file(int64_t offset, const char* string,
                            poll_func_t poll_func);
