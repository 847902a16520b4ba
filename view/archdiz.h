// The FILE_ID.DIZ an archive carries in its top directory, read without
// unpacking the archive: a ZIP archive's directory is searched for the name
// here, and only when it is there does the ZIP program (run as
// "PROG -p -C ARCHIVE NAME") hand its text over.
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
