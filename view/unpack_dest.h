// The destination dialogue of the copy and uncompress commands: an edit
// line for the destination directory offering up to five suggestions (Up
// and Down), with the directory browser below it (TAB).
#pragma once

#include <cstddef>
#include <string>

// The edit line of the destination: row 8, columns 20-59, scroll marks at
// columns 19 and 60; its text holds at most 78 characters.
constexpr int EDIT_ROW = 8;
constexpr int EDIT_COL = 20;
constexpr int EDIT_WIDTH = 40;
constexpr size_t EDIT_MAX = 78;
// Work buffer of a destination.
constexpr size_t DEST_LEN = 80;

// The dialogue on a drawn phase 0 or 2 screen: 1 with dest_dir (DEST_LEN
// characters) filled, 0 when the user gave up (Esc).
int dest_query(char* source, char* dest_dir);
// Builds the suggestions for the archive or file `source` ("X:\...") and
// makes the first one the next shown.
void make_suggestions(const char* source);
// Moves through the suggestions by `direction` (-1, 0, 1) and gives the
// one reached, its drive letter replaced by the browser's drive.
std::string suggest_menu(int direction);
// A path shortened for display to `gap` columns ("...\tail").
std::string trim_dir(const char* dir_name, int gap, int position);
// Draws the screen of a phase: 0 unzip query, 1 uncompressing, 2 copy
// query, 3 copying.
void init_scrn(int phase);
// Help of the destination edit line.
void help_scrn1();
// `text` in the edit line as an untouched suggestion (the browser shows
// its directory there).
void draw_edit_suggestion(const std::string& text);
