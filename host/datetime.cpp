// DOS date and time words: local time, two-second resolution, years 1980
// to 2107.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>

#include "host.h"

namespace host {

// Packs the date as (year - 1980) << 9 | month << 5 | day and the time as hour << 11 | minute << 5
// | second / 2; for example 13:45:58 gives 29 in the low five bits.
DosDateTime to_dos_datetime(time_t t) {
  struct tm tm {};
  DosDateTime dt;
  // A conversion failure is treated the same as a year before 1980, giving the earliest date that
  // can be stored.
  if (localtime_r(&t, &tm) == nullptr || tm.tm_year < 80) {
    dt.date = (1 << 5) | 1;  // 1980-01-01 00:00:00
    return dt;
  }
  // A tm_year above 207 means a year past 2107, which cannot fit into the 7-bit year field.
  if (tm.tm_year > 207) {  // 2107-12-31 23:59:58
    dt.date = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
    dt.time = static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
    return dt;
  }
  dt.date = static_cast<uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  dt.time = static_cast<uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  return dt;
}

time_t from_dos_datetime(DosDateTime dt) {
  struct tm tm {};
  tm.tm_year = (dt.date >> 9) + 80;
  tm.tm_mon = ((dt.date >> 5) & 0x0F) - 1;
  tm.tm_mday = dt.date & 0x1F;
  tm.tm_hour = dt.time >> 11;
  tm.tm_min = (dt.time >> 5) & 0x3F;
  tm.tm_sec = (dt.time & 0x1F) * 2;
  // -1 lets mktime work out whether summer time applies on that date.
  tm.tm_isdst = -1;
  return mktime(&tm);
}

bool get_file_datetime(const std::string& path, DosDateTime& out) {
  std::string h = to_host_path(path);
  struct stat st;
  if (h.empty() || stat(h.c_str(), &st) != 0) return false;
  out = to_dos_datetime(st.st_mtime);
  return true;
}

int set_file_datetime(const std::string& path, DosDateTime dt) {
  std::string h = to_host_path(path);
  if (h.empty()) return ENOENT;
  struct timespec times[2];
  times[0].tv_sec = 0;
  // UTIME_OMIT leaves the access time as it is; only the modification time is set.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = from_dos_datetime(dt);
  times[1].tv_nsec = 0;
  // Returns 0 on success, otherwise the errno value from utimensat.
  return utimensat(AT_FDCWD, h.c_str(), times, 0) == 0 ? 0 : errno;
}

}  // namespace host
