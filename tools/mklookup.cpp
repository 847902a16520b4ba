// mklookup: builds a word lookup database for the text files below a directory.
#include <cstdio>
int main() { std::fprintf(stderr, "mklookup: not built yet\n"); return 1; }
