#include "language.h"

const char* tr(const char* text) { return text; }
const char* trans_txtfile(const char* fname) { return fname; }
const char* get_lang_type() { return "English"; }
void toggle_language() {}
int select_language(const char*) { return 0; }
void check_filenames() {}
const char* lang_fname_lookup(const char*) { return nullptr; }
