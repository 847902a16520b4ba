// Small shared utilities: a linked stack of untyped elements, numbers with
// thousands commas, an in-place selection sort of pointers, and two tests
// on executable files (16-bit "NE" programs, self-extracting archives).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

// ------------------------------------------------------------ linked stack

struct lnklist_node {
  void* info_rec;      // the element; the stack does not own it
  lnklist_node* next;  // the node below
};

struct st_stack {
  int num;             // number of elements
  lnklist_node* top;   // newest node, null when empty
};
using STACK_TYPE = st_stack;

// Links a new node holding in_node on top.
void stack_push(void* in_node, st_stack* stack);
// Removes the top node and returns its element (null when empty).
void* stack_pop(st_stack* stack);
// The top element without removing it (null when empty).
void* stack_peek(st_stack* stack);

// ---------------------------------------------------------------- numbers

// num as decimal text with a comma between groups of three digits
// ("1,000,123"), in a static buffer that the next call overwrites.
const char* comma_num(int64_t num);

// ------------------------------------------------------- index entry names

// The name column of an index head line for a file name: the name, in
// double quotes when it holds a character that would end it (a blank, a
// control character, "{", "|", "}", "~", 127), padded to `width`.  A name
// wider than that stands whole on its own line, followed by a line feed
// and `width` blanks, so the rest of the entry goes on a continuation line.
std::string index_name_field(const std::string& name, size_t width);

// ------------------------------------------------------------------ sort

// Sorts the num pointers of void_arry into ascending order by cmp, which
// receives the stored pointers themselves.
void slct_sort(void** void_arry, int num, int (*cmp)(const void*, const void*));

// ----------------------------------------------------- executable tests

// One signature of a self-extracting archive: the text sig at the absolute
// byte offset from the start of the file.
struct SFX_SIG {
  long offset;
  const char* sig;
};
constexpr int SFX_COUNT = 8;
extern const SFX_SIG SFXlist[SFX_COUNT];

// TRUE when the file is a 16-bit "NE" executable.
int winexe_check(const char* filename);

// TRUE when the name ends in ".exe" and the file carries one of the
// SFXlist signatures.
int SFXexe_check(const char* fname);

// ------------------------------------------------------------ help screens

// The program's version as the help screens show it.
constexpr double VIEW_VERSION = 2.32;

// A help screen on the plain console, bright white on black: help_head
// clears it and writes the version line and the maker notice; help_lines
// writes each text through tr; help_end writes "Press any key to
// continue..." on the last row, waits for a key and repaints the display.
void help_head();
void help_lines(std::initializer_list<const char*> lines);
void help_end();

// After an outside program has used the terminal: `text` (may be empty)
// and "Press any key to return" on the last row, then one key.  Only that
// row is drawn, so what the program left on the terminal stays readable
// above it.
void wait_key_after_program(const std::string& text);
