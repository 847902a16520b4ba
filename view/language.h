// Translation of the program's fixed texts, translated copies of the disc's
// text files, and the choice of language (menu and toggle).
#pragma once

#include <string>

// The translation of a program text while a language is on, else the text.
// The result is the argument or a text of the loaded table; it stays valid
// until the next table is loaded.  A text without a translation is shown as
// it is, after an "oops" line naming it.
const char* tr(const char* text);

// Name of the translated copy of a disc text file ("X.txt" -> "X.ger" when
// "00_index.txt" translates to "00_index.ger"), else fname itself; "" for
// nullptr.
std::string trans_txtfile(const char* fname);

// Name of the language in force: the loaded language's English name while
// translation is on, else "English".
const char* get_lang_type();

// Switches between English and the last loaded language (F6); nothing when
// no language was ever loaded.
void toggle_language();

// With a file name (in the translation directory; used as given while no
// translation directory is configured): loads it and switches translation
// on when it was read; returns TRUE/FALSE.  The empty name (English's, from
// lang_fname_lookup) switches translation off.  With nullptr: the language menu
// on the plain console (F5; the caller repaints); returns TRUE when the
// language changed.
int select_language(const char* trans_file);

// Builds the list of available languages once; later calls do nothing.
void check_filenames();

// Translation file name (lower case) of the language with this English name
// (ignoring case); "" for English; nullptr when there is no such language.
const char* lang_fname_lookup(const char* lang_name_in_eng);

// Forgets the table, the list and every setting (for tests).
void language_reset();
