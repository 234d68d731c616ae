// The state of the archive record loop, owned by the run.
#pragma once

#include <cstdint>

#include "archive/date_fields.hpp"

namespace buoyspec {

inline constexpr std::int32_t kNoSpectralStamp = 99130000;  // month 13: no 'K' stamp yet
inline constexpr std::int32_t kMaxRecords = 99999999;

struct LoopState {
  std::int32_t irec = 1;     // number of the archive line being handled
  std::int32_t id0 = 0;      // stamp of the latest 'A' line
  std::int32_t idi = 0;      // stamp of the latest 'B' line
  std::int32_t istamp = 0;   // stamp of the latest 'I' line
  std::int32_t kstamp = kNoSpectralStamp;  // stamp of the latest 'K' line
  std::int32_t nband = 0;    // band count of the current hour
  bool nband_set = false;    // no 'A' line read yet: no 'K' line completes a set
  std::int32_t icount2 = 0;  // bands gathered from 'I' lines
  std::int32_t icount4 = 0;  // bands gathered from 'K' lines
  std::int32_t iflag = 0;    // 0 idle, 1 'I' data pending, 2 completed from 'I' lines
  std::int32_t ionly = 0;    // 1 once the first set completed without 'K' lines
  std::int32_t nionly = -1;  // band count that completes a set in that mode
  std::int32_t nset = 0;     // sets handed to the option-2 output stage
  std::int32_t idsta = 0;    // station number of the latest line (0 before any)
  DateFields date;           // rounded date of the latest 'B', 'I' or 'K' line
};

}  // namespace buoyspec
