// The delete command: every member the file specifications do not name is copied
// into a temporary archive beside the original, which then takes the
// original's place.
#include "delete.h"

#include <cerrno>
#include <cstdio>

#include "dospath.h"
#include "filewalk.h"
#include "header.h"
#include "host.h"
#include "rewrite.h"
#include "zq32.h"

namespace {

int give_up(FILE*& out, const std::string& temp, const std::string& archive,
            const std::string& why) {
  if (out) std::fclose(out);
  out = nullptr;
  std::printf("%s\n%s is unchanged.\n", why.c_str(), archive.c_str());
  remove_created_temp(temp);
  return 1;
}

// The extension of the archive's name ("" when it has none).
std::string extension_of(const std::string& archive) {
  // A leading dot counts too: ".lzh" keeps its name as the extension.
  std::string_view name = host::file_name_part(archive);
  auto dot = name.rfind('.');
  return std::string(dot == std::string::npos ? std::string_view() : name.substr(dot));
}

}  // namespace

int cmd_delete(archive_job& job) {
  if (job.specs.empty()) {
    std::printf("Can't delete - No files were specified.\n");
    return 1;
  }
  errno = 0;
  FILE* in = host::open_file(job.archive, "rb");
  if (!in || host::is_directory(job.archive)) {
    int err = errno ? errno : EISDIR;
    if (in) std::fclose(in);
    std::printf("Couldn't open %s: %s\n", job.archive.c_str(), error_text(err));
    return 1;
  }
  std::fclose(in);
  if (int err = check_writable(job.archive)) {
    std::printf("Couldn't open %s: %s\n", job.archive.c_str(), error_text(err));
    return 1;
  }
  // The temporary archive goes when the run is cut short, as with add.
  static bool registered = false;
  if (!registered) {
    registered = true;
    host::add_exit_routine(abort_cleanup);
  }
  ArchiveLock lock;
  if (int err = lock.acquire(job.archive)) {
    std::printf("Couldn't open %s: %s\n", job.archive.c_str(), error_text(err));
    return 1;
  }
  // A name of its own, created exclusively: whatever else stands beside
  // the archive is never touched.
  std::string temp;
  FILE* out = open_rewrite_temp(job.archive, "$zq", extension_of(job.archive), temp);
  if (!out) return 1;
  in = lock.open_read();
  if (!in) {
    std::string why = error_text(errno ? errno : EIO);
    return give_up(out, temp, job.archive, "Couldn't open " + job.archive + ": " + why);
  }
  job.arc_fp = out;
  copy_mode(out, in);

  std::string why;
  int64_t in_size = stream_size(in);
  // A self-extracting archive keeps its program part in front.
  job.start_pos = find_archive_start(in);
  fseeko(in, 0, SEEK_SET);
  if (job.start_pos != 0 && !copy_span(out, in, uint64_t(job.start_pos), why)) {
    std::fclose(in);
    return give_up(out, temp, job.archive, "Couldn't copy the program part: " + why);
  }
  fseeko(in, job.start_pos, SEEK_SET);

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
      fseeko(in, m.hdr_pos, SEEK_SET);
      if (!copy_span(out, in, m.span(), why)) {
        std::fclose(in);
        return give_up(out, temp, job.archive, "Couldn't copy " + m.name + ": " + why);
      }
    }
    if (fseeko(in, off_t(uint64_t(m.hdr_pos) + m.span()), SEEK_SET) != 0) {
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
