// The delete command: every member the file specifications do not name is copied
// into a temporary archive beside the original, which then takes the
// original's place.
#include "delete.h"

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "filewalk.h"
#include "header.h"
#include "host.h"
#include "rewrite.h"
#include "zq32.h"

namespace {

// "$zq" with the archive's extension, in the archive's directory.
std::string temp_beside(const std::string& archive) {
  std::string full = archive;
  bool absolute = !full.empty() && (full[0] == '/' || (full.size() >= 2 && full[1] == ':'));
  if (!absolute) {
    std::string cwd = to_slash(host::current_dos_dir());
    if (!cwd.empty()) full = cwd + (cwd.back() == '/' ? "" : "/") + full;
  }
  std::string name = base_name(full);
  auto dot = name.rfind('.');
  std::string ext = dot == std::string::npos ? "" : name.substr(dot);
  return dir_part(full) + "$zq" + ext;
}

int give_up(FILE*& out, const std::string& temp, const std::string& archive,
            const std::string& why) {
  if (out) std::fclose(out);
  out = nullptr;
  std::printf("%s\n%s is unchanged.\n", why.c_str(), archive.c_str());
  SignalBlock block;
  host::remove_file(temp);
  set_abort_file("");
  return 1;
}

}  // namespace

int cmd_delete(archive_job& job) {
  if (job.specs.empty()) {
    std::printf("Can't delete - No files were specified.\n");
    return 1;
  }
  std::string temp = temp_beside(job.archive);
  std::printf("Creating temp file %s\n", temp.c_str());

  errno = 0;
  FILE* in = host::open_file(job.archive, "rb");
  if (!in || host::is_directory(job.archive)) {
    int err = errno ? errno : EISDIR;
    if (in) std::fclose(in);
    std::printf("Couldn't open %s: %s\n", job.archive.c_str(), error_text(err));
    return 1;
  }
  if (int err = check_writable(job.archive)) {
    std::fclose(in);
    std::printf("Couldn't open %s: %s\n", job.archive.c_str(), error_text(err));
    return 1;
  }
  // The temporary archive goes when the run is cut short, as with add.
  static bool registered = false;
  if (!registered) {
    registered = true;
    host::add_exit_routine(abort_cleanup);
  }
  // The name is fixed, so whatever stands there is a leftover of a run cut
  // short: it is removed, never written through (a link could lead to
  // another file).
  host::remove_file(temp);
  errno = 0;
  FILE* out = create_recorded(temp);
  if (!out) {
    int err = errno ? errno : EIO;
    std::fclose(in);
    std::printf("Couldn't create %s: %s\n", temp.c_str(), error_text(err));
    return 1;
  }
  job.arc_fp = out;
  copy_mode(out, in);

  std::string why;
  int64_t in_size = stream_size(in);
  // A self-extracting archive keeps its program part in front.
  job.start_pos = find_archive_start(in);
  std::fseek(in, 0, SEEK_SET);
  if (job.start_pos != 0 && !copy_span(out, in, uint64_t(job.start_pos), why)) {
    std::fclose(in);
    return give_up(out, temp, job.archive, "Couldn't copy the program part: " + why);
  }
  std::fseek(in, job.start_pos, SEEK_SET);

  member_header* h = nullptr;
  HeaderRead got;
  while ((got = next_header(job, in, in_size, h, why)) == HeaderRead::member) {
    member_header m = *h;
    bool matched = false;
    for (const auto& spec : job.specs) {
      if (name_matches(m.name, spec)) {
        matched = true;
        break;
      }
    }
    if (matched) {
      std::printf("Delete %s\n", m.name.c_str());
    } else {
      std::fseek(in, m.hdr_pos, SEEK_SET);
      if (!copy_span(out, in, m.span(), why)) {
        std::fclose(in);
        return give_up(out, temp, job.archive, "Couldn't copy " + m.name + ": " + why);
      }
    }
    if (std::fseek(in, long(uint64_t(m.hdr_pos) + m.span()), SEEK_SET) != 0) {
      got = HeaderRead::damaged;
      why = error_text(errno ? errno : EIO);
      break;
    }
  }
  std::fclose(in);
  if (got == HeaderRead::damaged) return give_up(out, temp, job.archive, job.archive + ": " + why);

  errno = 0;
  bool ok = std::fputc(0, out) != EOF;
  if (!ok) why = error_text(errno ? errno : EIO);
  if (!finish_file(out, why) || !ok)
    return give_up(out, temp, job.archive, "Couldn't write " + temp + ": " + why);
  job.arc_fp = nullptr;

  if (!replace_archive(temp, job.archive, why))
    return give_up(out, temp, job.archive, "Couldn't rename " + temp + ": " + why);
  return 0;
}
