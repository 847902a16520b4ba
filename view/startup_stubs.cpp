#include "startup_stubs.h"

#include "console.h"

#ifdef STARTUP_STUB_VIDEO
void video_init() { host::console().begin(); }
void video_done() {
  if (host::console().active()) host::console().end();
}
#endif

#ifdef STARTUP_STUB_KB
int get_char() {
  int c = host::con_getch();
  if (c == 0) c = host::con_getch() * 256;
  return c;
}
#endif

#ifdef STARTUP_STUB_UTILS
int SFXexe_check(const char*) { return 0; }
#endif

#ifdef STARTUP_STUB_VIEWER
void viewfile(char*) {}
#endif

#ifdef STARTUP_STUB_BROWSER
void view_index(char*, char*) {}
#endif

#ifdef STARTUP_STUB_LANGUAGE
int select_language(const char*) { return 0; }
void check_filenames() {}
const char* lang_fname_lookup(const char*) { return nullptr; }
#endif
