#include "startup_stubs.h"

#include "console.h"

#define WEAK __attribute__((weak))

WEAK void video_init() { host::console().begin(); }
WEAK void video_done() {
  if (host::console().active()) host::console().end();
}
WEAK void view_index(char*, char*) {}
WEAK void viewfile(char*) {}
WEAK int select_language(const char*) { return 0; }
WEAK void check_filenames() {}
WEAK const char* lang_fname_lookup(const char*) { return nullptr; }
WEAK int get_char() {
  int c = host::con_getch();
  if (c == 0) c = host::con_getch() * 256;
  return c;
}
WEAK int SFXexe_check(const char*) { return 0; }
