#include "stlookup.h"

void word_lookup() {}
