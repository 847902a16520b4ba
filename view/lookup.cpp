#include "lookup.h"

void set_file_prefix(const char*) {}
void set_fsize_limit(long) {}
void set_poll_func(int (*)(int, long)) {}
void new_lkword() {}
int more_occur() { return 0; }
int lk_extern_hook(FILE*, const char*, const char*) { return 0; }
