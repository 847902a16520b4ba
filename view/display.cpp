#include "display.h"

void scrollview_init(char*, BOOL, int) {}
void scrollview_done() {}
int scrollview() { return 27; }
int cursor_start_line() { return 0; }
long cursor_start_offset() { return -1; }
void algn_page(long, int) {}
void display() {}
void scrollview_savescrn() {}
void scrollview_loadscrn() {}
void scrollview_hackscrn(char** fname, long** offset, short** buf2) {
  *fname = nullptr;
  *offset = nullptr;
  *buf2 = nullptr;
}
void prnt_wait() {}
void draw_cmmnd_bar() {}
int search_poll_func(int) { return 0; }
int edit_string(char*, int*, int) { return 27; }
