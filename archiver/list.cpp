// The list command: short and verbose layouts, "More" every 22 lines, and
// totals over every archive that matches the pattern.
#include "list.h"

#include <cerrno>
#include <cstdio>

#include "dospath.h"
#include "filewalk.h"
#include "header.h"
#include "host.h"
#include "prompts.h"
#include "unix_meta.h"
#include "zq32.h"

namespace {

// Ratio of packed to original as a rounded-up percentage (wider arithmetic
// than 32 bits, so large members do not wrap).
long ratio(uint64_t orig, uint64_t packed) {
  // Zero original size counts as 1. Example: orig 1000, packed 333 gives 100 - 66700 / 1000 = 100
  // - 66 = 34; packed larger than orig makes the subtracted part negative, so 10 and 13 give 130.
  int64_t o = orig ? int64_t(orig) : 1;
  int64_t p = int64_t(packed);
  return long(100 - ((o - p) * 100) / o);
}

// Bits 5 down to 0 become A, D, V, S, H, R, a clear bit '.': 0x21 gives "A....R".
std::string attr_text(uint8_t attr) {
  const char letters[] = "ADVSHR";
  std::string s;
  for (int bit = 5; bit >= 0; bit--) s += (attr & (1u << bit)) ? letters[5 - bit] : '.';
  return s;
}

}  // namespace

bool has_path(const std::string& name) { return name.find_first_of("\\/:,") != std::string::npos; }

void print_list_heading(int verbose) {
  if (verbose) {
    std::printf("  Original  Packed    Rat Date     Time     Attr   Type  CRC   Name\n");
    std::printf("  --------  --------  --- -------  -------- ------ ----- ----  ----------------\n");
  } else {
    std::printf("  Original Date      Name\n");
    std::printf("  -------- --------  -----------------------------------------\n");
  }
}

// Counts the member into the job's totals and prints the columns before the name; the caller ends
// the line.
void print_member_line(archive_job& job, int verbose) {
  member_header& h = *job.cur_hdr;
  job.count++;
  job.total_orig += h.orig_size;
  job.total_packed += h.packed_size;
  std::printf("%10lu", static_cast<unsigned long>(h.orig_size));
  if (verbose) {
    std::printf("%10lu", static_cast<unsigned long>(h.packed_size));
    // Done after the totals and the original column, so those still see 0; the header keeps the
    // value 1 afterwards.
    if (h.orig_size == 0) h.orig_size = 1;
    std::printf(" %3ld%%", ratio(h.orig_size, h.packed_size));
  }
  // The high half holds the date, the low half the time; the year prints as (date >> 9) + 80, so
  // year field 21 shows as 101, and seconds are stored in units of 2.
  unsigned date = h.stamp >> 16;
  unsigned time = h.stamp & 0xFFFF;
  std::printf(" %2d-%02d-%02d", int((date >> 9) + 80), int((date >> 5) & 0x0F), int(date & 0x1F));
  if (verbose) {
    std::printf(" %2d:%02d:%02d", int(time >> 11), int((time >> 5) & 0x3F), int((time & 0x1F) * 2));
    std::printf(" %s", attr_text(h.attr).c_str());
    std::printf(" %.5s", h.method);
    std::printf(" %04X", unsigned(h.crc));
  }
}

void print_totals(archive_job& job) {
  if (job.opt.verbose) {
    std::printf("  --------  --------  ---                                      ----------------\n");
    std::printf("%10lu", static_cast<unsigned long>(job.total_orig));
    std::printf("%10lu", static_cast<unsigned long>(job.total_packed));
    // No ratio is computed when nothing was listed.
    std::printf(" %3ld%%", job.total_orig ? ratio(job.total_orig, job.total_packed) : 0L);
    std::printf("%37s %u files.\n", "", job.count);
  } else {
    std::printf("  --------          -----------------------------------------\n");
    std::printf("%10lu", static_cast<unsigned long>(job.total_orig));
    std::printf("%10s %u files.\n", "", job.count);
  }
}

FILE* open_archive_to_read(archive_job& job, const std::string& path, const char* doing,
                           size_t buffer) {
  // Cleared so that job.error takes the open call's own errno.
  errno = 0;
  FILE* fp = host::open_file(path, "rb");
  if (!fp) {
    std::printf("Couldn't open %s\n", path.c_str());
    job.error = errno;
    return nullptr;
  }
  if (buffer) std::setvbuf(fp, nullptr, _IOFBF, buffer);
  job.arc_fp = fp;
  std::printf("%s archive: %s\n", doing, path.c_str());
  // Throws FatalError when the file holds no header.
  job.start_pos = find_archive_start(fp);
  if (job.opt.verbose) std::printf("START POS = %ld\n\n", long(job.start_pos));
  return fp;
}

// Every spec the member matches prints a line, so a member matching two specs is shown and counted
// twice. Returns 0 only when the archive cannot be opened.
int list_archive(search_handle& entry, archive_job& job) {
  FILE* fp = open_archive_to_read(job, entry.path, "Listing");
  if (!fp) return 0;
  std::fseek(fp, job.start_pos, SEEK_SET);
  print_list_heading(job.opt.verbose);

  unsigned lines = 0;
  bool stop = false;
  while (!stop) {
    member_header* h = read_member_header(job, fp);
    if (!h) break;
    job.cur_hdr = h;
    for (const auto& spec : job.specs) {
      if (!name_matches(h->name, spec)) continue;
      if (job.opt.prompt && output_is_terminal()) {
        // Lines are counted only when prompting to a terminal; at every 22nd one a "no" ends this
        // archive's listing and a "yes" repeats the heading.
        lines++;
        if (lines % 22 == 0) {
          if (!ask_yes_no("More", 1)) {
            stop = true;
            break;
          }
          print_list_heading(job.opt.verbose);
        }
      }
      print_member_line(job, job.opt.verbose);
      // A symbolic link ("link|target") is shown as "link -> target".
      std::string link, target;
      bool is_link = is_link_member(*h) && split_link_name(h->name, link, target);
      if (job.opt.verbose) {
        // "dir/" of other programs names "dir"
        std::string trimmed(host::without_trailing_slashes(is_link ? link : h->name));
        std::string file(host::file_name_part(trimmed));
        std::printf(" %s", has_path(is_link ? link : h->name) ? "+" : " ");
        // Names of 16 or more characters show 15 and then character 0x10, converted to UTF-8 when
        // the locale uses it.
        if (file.size() < 16) {
          std::printf("%s\n", file.c_str());
        } else {
          std::printf("%.15s", file.c_str());
          if (host::locale_is_utf8())
            std::printf("%s\n", host::cp437_utf8(0x10));
          else
            std::printf("\x10\n");
        }
      } else {
        std::string shown = is_link ? link + " -> " + target : h->name;
        // The short layout marks directories with '*'.
        std::printf(" %c%s\n", is_dir_member(*h) ? '*' : ' ', shown.c_str());
      }
    }
    if (stop) break;
    // Skips the member's packed data to reach the next header; a failed seek ends the listing.
    if (std::fseek(fp, long(h->packed_size), SEEK_CUR) != 0) break;
  }
  std::fclose(fp);
  job.arc_fp = nullptr;
  job.cur_hdr = nullptr;
  return 1;
}

int cmd_list(archive_job& job) {
  // Reset here so the totals sum over every archive the pattern matches.
  job.count = 0;
  job.total_orig = 0;
  job.total_packed = 0;
  int walked = walk_spec(job.archive, WALK_FILES, list_archive, job);
  if (walked && job.count > 0) {
    print_totals(job);
    return 0;
  }
  // Also reached when archives were found but no member matched.
  if (walked) {
    std::printf("%s not found.\n", job.archive.c_str());
    return 1;
  }
  return 1;
}

// The V command: the option parser has set the verbose level.
int cmd_list_verbose(archive_job& job) { return cmd_list(job); }
