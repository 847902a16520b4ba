#include "view.h"

int main(int argc, char** argv) { return view_main(argc, argv); }
