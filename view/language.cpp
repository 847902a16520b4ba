#include "language.h"

const char* tr(const char* text) { return text; }
