/*
 * Gives view_index an empty body only when stflindx.h is absent.
 */
#include "startup_stubs.h"

#ifdef STARTUP_STUB_BROWSER
// Returns at once; no index screen opens.
void view_index(char*, char*) {}
#endif
