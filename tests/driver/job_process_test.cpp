// The outcome of a batch's job as its child process sends it back: every
// field survives, and bytes that are not a whole outcome are refused rather
// than read as one.
#include "driver/job_process.hpp"

#include <gtest/gtest.h>

#include <string>

namespace buoyspec {
namespace {

JobOutcome sample_outcome() {
  JobOutcome o;
  o.status = 2;
  o.hours = 8760;
  o.sets = 8755;
  o.error = "cannot read st46001: line 3";
  o.notes = {"first note", "", std::string("with\0zero", 9)};
  o.warnings = {"the quality flags of the 8760 hours exported: 32 wind_unknown"};
  o.written = {{"res/st46001.out", 473040}, {"res/st46001.nc", 159665169}};
  o.console = "line one\nline two\n";
  return o;
}

TEST(JobOutcomeBytes, EveryFieldComesBack) {
  const JobOutcome o = sample_outcome();
  const std::optional<JobOutcome> back = outcome_from_bytes(outcome_bytes(o));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->status, o.status);
  EXPECT_EQ(back->hours, o.hours);
  EXPECT_EQ(back->sets, o.sets);
  EXPECT_EQ(back->error, o.error);
  EXPECT_EQ(back->notes, o.notes);
  EXPECT_EQ(back->warnings, o.warnings);
  ASSERT_EQ(back->written.size(), o.written.size());
  for (std::size_t i = 0; i < o.written.size(); ++i) {
    EXPECT_EQ(back->written[i].path, o.written[i].path);
    EXPECT_EQ(back->written[i].bytes, o.written[i].bytes);
  }
  EXPECT_EQ(back->console, o.console);
  EXPECT_TRUE(outcome_from_bytes(outcome_bytes(JobOutcome{})));
}

TEST(JobOutcomeBytes, WhatIsNotAWholeOutcomeIsRefused) {
  const std::string whole = outcome_bytes(sample_outcome());
  std::string huge_list = outcome_bytes(JobOutcome{});
  // The notes' count (after status, hours, sets and the error's length):
  // far more items than bytes follow.
  const std::int64_t many = std::int64_t{1} << 40;
  huge_list.replace(4 * sizeof many, sizeof many, reinterpret_cast<const char*>(&many), sizeof many);
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"nothing", ""},
      {"cut in the middle", whole.substr(0, whole.size() / 2)},
      {"one byte short", whole.substr(0, whole.size() - 1)},
      {"a byte too many", whole + "x"},
      {"a list longer than the bytes", huge_list},
  };
  for (const Case& c : cases) EXPECT_FALSE(outcome_from_bytes(c.bytes)) << c.what;
}

}  // namespace
}  // namespace buoyspec
