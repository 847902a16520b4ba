// The directory index browser (first cut: entry points only).
#include "stflindx.h"

const char* default_index = "00_index.txt";

void view_index(char*, char*) {}
void view_global_index() {}
int check_key(char*) { return 27; }
void get_nextword(long, char* buf) { buf[0] = '\0'; }
char* back_search_dirname(long) {
  static char none[1] = "";
  return none;
}
char* construct_path(char*, char* next_word) { return next_word; }
void swap_index_file(int) {}
void swap_index_stack() {}
void init_scrn(const char*, int) {}
void help_scrn(int) {}
void print_wait_mesg() {}
int do_nothing(int) { return 0; }
void check_action(int, char*, char*) {}
void view_zip(char*) {}
