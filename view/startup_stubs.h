// Stand-in for the directory index browser while it is not in the tree: it
// is compiled only while the browser's header is missing, so the real one
// takes over as soon as it arrives.  This file goes away then.
#pragma once

#if __has_include("stflindx.h")
#include "stflindx.h"
#else
#define STARTUP_STUB_BROWSER 1
void view_index(char* path_name, char* title);
#endif
