#include "stvwfile.h"

void vwfile_init_position(int, long) {}
void viewfile(char*) {}
