// Descriptions that files carry with them: the DESCRIPT.ION list of a
// directory (one "name description" per line, a name with blanks in double
// quotes) and the FILE_ID.DIZ text packed inside an archive.  Both are
// cleaned for an index line: control characters become blanks, runs of
// blanks one blank, and a description is cut at a sane length.
#pragma once

#include <map>
#include <string>
#include <string_view>

// Longest description kept, in bytes.
constexpr size_t DESCRIPTION_MAX = 300;

// Descriptions by name; names are compared ignoring ASCII case.
using DescriptionMap = std::map<std::string, std::string>;

// The key a name is filed under in a DescriptionMap.
std::string description_key(std::string_view name);

// The descriptions of a DESCRIPT.ION text.  The first entry for a name
// wins; lines without a description are passed over.  Text after a 4DOS
// marker (byte 4) or a DOS end-of-file (byte 26) is not description.
DescriptionMap parse_descript_ion(std::string_view text);

// The DESCRIPT.ION of a host directory (its name in any case); empty when
// there is none or it cannot be read.  Reads at most the first megabyte.
DescriptionMap read_descript_ion(const std::string& host_dir);

// The description a FILE_ID.DIZ text gives: its lines joined with blanks.
std::string diz_description(std::string_view text);

// text made fit for an index: control characters and 127 become blanks,
// blanks are collapsed and trimmed, and the result is cut at
// DESCRIPTION_MAX bytes (at a blank where there is one near the end).
std::string clean_description(std::string_view text);
