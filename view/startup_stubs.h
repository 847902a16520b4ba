// Stand-ins for screens and services of other modules that are not in the
// tree yet.  Each is a weak definition, replaced by the real one when that
// module is linked.  This file goes away once they all exist.
#pragma once

void video_init();
void video_done();
void view_index(char* path_name, char* title);
void viewfile(char* filename);
int select_language(const char* trans_file);
void check_filenames();
const char* lang_fname_lookup(const char* lang_name_in_eng);
int get_char();
int SFXexe_check(const char* fname);
