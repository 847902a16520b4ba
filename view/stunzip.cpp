// Copy and uncompress: destination dialogue, directory browser, archive
// program, index of the unpacked contents.
#include "stunzip.h"

#include <cstring>

#include "stflindx.h"

const char index_unzipped[12] = "fdindex._qx";

namespace {
char target_drv = 'C';
char last_dir_used[100];
char rtn_str[101];
}  // namespace

void copyfile(char* filename) { (void)filename; }
void unzip(char* filename) { (void)filename; }
int dest_query(char* source, char* dest_dir) { (void)source; dest_dir[0] = '\0'; return 0; }
int uncompress(char* source, char* target_dir) { (void)source; (void)target_dir; return 0; }
char* suggest_menu(char* source, int direction) { (void)source; (void)direction; return nullptr; }
char* trim_dir(const char* dir_name, int gap, int position) {
  (void)gap; (void)position;
  snprintf(rtn_str, sizeof rtn_str, "%s", dir_name);
  return rtn_str;
}
void init_scrn(int phase) { (void)phase; }
void help_scrn1() {}
char* dirfile_menu(char* cd_dir) { (void)cd_dir; return nullptr; }
void prn_dirfile_box() {}
void help_scrn2() {}
int generate_findex(char* target_dir) { (void)target_dir; return 0; }
void expand_dindex(char* cur_dir, char* prfx, FILE* fptr) { (void)cur_dir; (void)prfx; (void)fptr; }
int priority_val(const char* fname) { (void)fname; return 0; }
int priority_sort(const void* n1, const void* n2) { (void)n1; (void)n2; return 0; }
const char* find_descript(const char* fname) { (void)fname; return ""; }
int view_findex_qx(char* path_name, char* fname) { (void)path_name; (void)fname; return 0; }
int remove_dir(char* dir) { (void)dir; return 0; }
void stunzip_reset() { target_drv = 'C'; last_dir_used[0] = '\0'; }
char stunzip_target_drv() { return target_drv; }
const char* stunzip_last_dir_used() { return last_dir_used; }
