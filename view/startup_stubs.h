// Stand-ins for screens and services of modules that are not in the tree
// yet.  Each one is compiled only while its module is missing (the module's
// header tells), so the real one takes over as soon as it arrives.  This file
// goes away once they all exist.
#pragma once

#if __has_include("video.h")
#include "video.h"
#else
#define STARTUP_STUB_VIDEO 1
void video_init();
void video_done();
#endif

#if __has_include("kb.h")
#include "kb.h"
#else
#define STARTUP_STUB_KB 1
int get_char();
#endif

#if __has_include("utils.h")
#include "utils.h"
#else
#define STARTUP_STUB_UTILS 1
int SFXexe_check(const char* fname);
#endif

#if __has_include("stvwfile.h")
#include "stvwfile.h"
#else
#define STARTUP_STUB_VIEWER 1
void viewfile(char* filename);
#endif

#if __has_include("stflindx.h")
#include "stflindx.h"
#else
#define STARTUP_STUB_BROWSER 1
void view_index(char* path_name, char* title);
#endif

#include "language.h"
#if !__has_include("lookup.h")
#define STARTUP_STUB_LANGUAGE 1
int select_language(const char* trans_file);
void check_filenames();
const char* lang_fname_lookup(const char* lang_name_in_eng);
#endif
