// The methods members are stored with, and the one place that picks the
// decoder of a member.  Identifiers compare without regard to case.
#pragma once

#include <cstdio>

#include "codec.h"

struct member_header;

enum class Method {
  stored,     // -lh0-, LArc's -lz4-
  lh1,        // -lh1-
  lh5,        // -lh4-, -lh5-
  lh6,        // -lh6-
  lh7,        // -lh7-
  lzs,        // LArc -lzs-
  lz5,        // LArc -lz5-
  directory,  // -lhd-: no data
  unknown,
};

Method method_of(const member_header& h);

// True when the member's data can be decoded (directories have none).
bool can_decode(const member_header& h);

// Decodes the member's data (the stream at its packed data) into `out`,
// printing the decoders' progress lines to `progress` (may be nullptr).  A
// stored member is copied without them, never past its packed data.  Must not be called
// for a method that cannot be decoded.
DecodeResult decode_member_data(FILE* in, FILE* out, const member_header& h, FILE* progress);
