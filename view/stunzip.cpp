// Copy and uncompress: the commands, the copy itself and running the
// archive program.
#include "stunzip.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "colours.h"
#include "config.h"
#include "console.h"
#include "dosint.h"
#include "dospath.h"
#include "host.h"
#include "kb.h"
#include "language.h"
#include "unpack_dest.h"
#include "unpacked_index.h"
#include "utils.h"
#include "video.h"
#include "unpack_state.h"
#include "view.h"

UnpackState unpack;

void stunzip_reset() { unpack = UnpackState(); }

namespace {

// Copies text into a fixed buffer, cut to fit.
void copy_to(char* dst, size_t size, const char* src) { snprintf(dst, size, "%s", src); }

// The command line of a configured program value ("zq32.exe x"): the
// program as found through the drive map or on PATH (by its name alone when
// it is not found, for the command processor to report), then each further
// word as one quoted argument, so that no text of the configuration can add
// commands of its own.
std::string program_command(const std::string& value) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < value.size()) {
    while (i < value.size() && isspace(static_cast<unsigned char>(value[i]))) ++i;
    size_t j = i;
    while (j < value.size() && !isspace(static_cast<unsigned char>(value[j]))) ++j;
    if (j > i) words.push_back(value.substr(i, j - i));
    i = j;
  }
  if (words.empty()) return host::shell_quote("");
  std::string command = host::resolve_program(words[0]);
  if (command.empty()) command = host::shell_quote(words[0]);
  for (size_t w = 1; w < words.size(); ++w) command += " " + host::shell_quote(words[w]);
  return command;
}

}  // namespace

void press_any_key() {
  host::con_puts(tr("Press any key to continue..."));
  get_char();
}

void hide_cursor() { host::console().set_cursor_shape(host::CursorShape::Hidden); }

void copyfile(char* filename) {
  // The dialogue's own layer: the screens under it are not drawn again.
  ScreenLayer own(Layer::Screen, nullptr);
  unpack.browser.drive = 'C';
  init_scrn(2);
  char dest[DEST_LEN];
  if (!dest_query(filename, dest)) return;

  init_scrn(3);
  video_update();
  ScreenLayer report(video_rows(), video_cols(), true);
  host::con_goto(2, 0);
  host::con_text_attr(colour::attr_byte(colour::PLAIN));
  host::con_puts(tr("Copying file....\n"));
  if (!validate(dest)) {
    host::con_printf(tr_fmt("Invalid pathname %s\n\n"), dest);
  } else {
    host::set_current_drive(unpack.browser.drive);
    if (makedir(dest) != 0) {
      host::con_printf(tr_fmt("Cannot create the directory %s.\n"), dest);
    } else if (!host::set_current_dir(dest)) {
      host::con_printf(tr_fmt("Cannot chdir to the directory %s.\n"), dest);
    } else {
      // The command processor's built-in copy, with its own report.
      int err = host::copy_file(filename, dest);
      if (err == 0)
        host::con_puts("        1 file(s) copied.\n");
      else if (err == EINVAL)
        host::con_puts("The file cannot be copied onto itself.\n        0 file(s) copied.\n");
      else
        host::con_printf("%s: %s\n        0 file(s) copied.\n", filename, strerror(err));
      unpack.dest.last_destination = dest;
    }
  }
  host::con_puts("\n");
  press_any_key();
  hide_cursor();
}

void unzip(char* filename) {
  ScreenLayer own(Layer::Screen, nullptr);
  unpack.browser.drive = 'C';
  init_scrn(0);
  char dest[DEST_LEN];
  if (!dest_query(filename, dest)) return;
  if (!uncompress(filename, dest)) return;
  if (!generate_findex(dest)) return;

  std::string index_path = unzipped_index_path(dest);
  std::string fname(host::file_name_part(filename));
  int rtn = view_findex_qx(index_path.data(), fname.data());
  host::remove_file(index_path);
  if (rtn != 0) exit_prog(1);
}

int uncompress(char* source, char* target_dir) {
  char work[DEST_LEN];
  copy_to(work, sizeof work, target_dir);
  init_scrn(1);
  video_update();
  ScreenLayer report(video_rows(), video_cols(), true);
  host::con_goto(2, 0);
  host::con_text_attr(colour::attr_byte(colour::PLAIN));
  if (!validate(work)) return 0;
  // The caller goes on with the destination as the check trimmed it (and
  // without the backslashes that stood before trailing blanks).
  for (size_t len = strlen(work); len > 3 && work[len - 1] == '\\'; --len) work[len - 1] = '\0';
  copy_to(target_dir, DEST_LEN, work);

  unpack.browser.drive = host::path_drive(work);  // a drive letter, as checked
  host::set_current_drive(unpack.browser.drive);
  const char* failure = nullptr;
  if (makedir(work) != 0)
    failure = "Cannot create the directory %s.\n";
  else if (!host::set_current_dir(work))
    failure = "Cannot chdir to the directory %s.\n";
  if (failure != nullptr) {
    host::con_printf(tr_fmt(failure), work);
    host::con_puts(tr("Press the ENTER key to return to File Index Menu.\n"));
    get_char();
    return 0;
  }

  // The program and the archive reach the command processor as quoted
  // arguments: nothing from the disc or the user can change what it runs.
  std::string archive = host::shell_quote(host::to_host_path(source));
  std::string command;
  if (host::ends_with_nocase(source, ".exe")) {
    command = archive;
  } else {
    const char* prog = host::ends_with_nocase(source, ".zip") ? config.UNZIP_PROG : uncmprs_lookup(source);
    command = program_command(prog ? prog : "") + " " + archive;
  }

  host::con_puts(tr("Please wait while files are being uncompressed...\n"));
  int status = host::run_command(command);
  if (status == -1) {
    video_done();
    fprintf(stderr, tr_fmt("Cannot execute program %s.\n"), command.c_str());
    fputs(tr("Exiting program....."), stderr);
    fflush(stderr);
    exit_prog(-1);
  }
  // A program that failed (or was not found, or was stopped with Ctrl-C):
  // its messages stay in view with the status until a key is pressed.
  if (status != 0) {
    char text[80];
    snprintf(text, sizeof text, tr_fmt("The program ended with status %d."), status);
    wait_key_after_program(text);
  }
  unpack.dest.last_destination = target_dir;
  return 1;
}
