/*
 * Feeds fallback records straight into the run's diagnostics and compares the complete list of
 * warnings that run_warnings builds from them, so neither an archive nor an estimator has to run.
 * The estimator in the settings supplies the name in the sentence, and the records supply the
 * counts and the stamp.
 */
#include "driver/warnings.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace buoyspec {
namespace {

// The warning of a run whose bands fell back: the count, each reason's
// count in the order of the reasons, the first stamp.
TEST(RunWarnings, BandsThatFellBack) {
  using Adds = std::vector<std::pair<Fallback, std::int32_t>>;
  // In the mixed case the moments that were not reached come first and third, yet the text lists
  // the ratio first and merges those two into one count of 2. The stamp is that of the first
  // record added, 95110103. The stamp 1010100 is printed with eight digits, as 01010100.
  const struct {
    const char* label;
    Estimator estimator;
    Adds adds;
    const char* want;  // "" for no warning
  } cases[] = {
      {"none", Estimator::Exact, {}, ""},
      {"not fallbacks", Estimator::Exact, {{Fallback::None, 95110100}}, ""},
      {"one band", Estimator::LygreKrogstad, {{Fallback::NotRealisable, 95110102}},
       "the lygre-krogstad estimate fell back to the closed form for 1 band (1 moments not "
       "realisable), first for 95110102"},
      {"reasons in their order",
       Estimator::Exact,
       {{Fallback::NoConvergence, 95110103},
        {Fallback::RatioOutOfRange, 95110104},
        {Fallback::NoConvergence, 95110105},
        {Fallback::DegenerateDensity, 95110106}},
       "the exact estimate fell back to the closed form for 4 bands (1 ratio outside 0..1, 2 "
       "moments not reached, 1 density not finite), first for 95110103"},
      {"early stamp", Estimator::Exact, {{Fallback::NotRealisable, 1010100}},
       "the exact estimate fell back to the closed form for 1 band (1 moments not realisable), "
       "first for 01010100"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Settings s;
    s.window = {0, 99999999, 1};
    s.estimator = c.estimator;
    RunDiagnostics seen;
    // With hours kept, a warning about an empty run stays out of the exact comparison.
    seen.kept_hours = 10;
    for (const auto& [why, stamp] : c.adds) seen.fallbacks.add(why, stamp);
    const std::vector<std::string> got = run_warnings(s, seen, OutputFindings{}, true);
    const std::vector<std::string> want =
        std::string(c.want).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.want};
    EXPECT_EQ(got, want);
  }
}

}  // namespace
}  // namespace buoyspec
