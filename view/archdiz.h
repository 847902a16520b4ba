// The FILE_ID.DIZ an archive carries in its top directory, read without
// unpacking the archive to disc: a ZIP archive's directory is searched for
// the name here, and only when it is there does the ZIP program (run as
// "PROG -p -C ARCHIVE NAME") hand its text over; an LZH archive's member
// headers are walked here and the member is unpacked into memory.
#pragma once

#include <string>

// Longest FILE_ID.DIZ text taken, in bytes.
constexpr size_t DIZ_READ_MAX = 4096;

// The name of the FILE_ID.DIZ member in a ZIP archive's central directory
// (as stored, any case, top directory only); "" when there is none or the
// archive cannot be read.
std::string zip_diz_member(const std::string& host_path);

// The FILE_ID.DIZ text of a ZIP archive through the program `unzip_command`
// (a host command line, as host::resolve_program gives it); "" when there
// is none, the program is missing or it fails.
std::string zip_diz_text(const std::string& host_path, const std::string& unzip_command);

// The FILE_ID.DIZ text of an LZH archive (.lzh, .lha): the first member of
// the top directory named FILE_ID.DIZ in any case, unpacked in memory, at
// most DIZ_READ_MAX bytes.  "" when there is none, when the archive does
// not begin with a member header, when a header before it is damaged, or
// when the member's method is unknown or its data are damaged.
std::string lzh_diz_text(const std::string& host_path);

// The FILE_ID.DIZ text of the archive at host_path, by its extension: .zip
// through the ZIP program, .lzh and .lha read here; "" for any other file.
std::string archive_diz_text(const std::string& host_path, const std::string& unzip_command);
