// The bundled sample archive through every output option: the console
// transcript and every file written, against the golden files, plus the
// line counts and layouts that any correct run must show.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "archive/line_decoder.hpp"
#include "support/golden.hpp"
#include "support/spectral_files.hpp"
#include "support/tool_run.hpp"

namespace buoyspec {
namespace {

using namespace buoyspec::testing;

const std::filesystem::path kExamples = std::filesystem::path(BUOYSPEC_SOURCE_DIR) / "examples";
// Hours in the sample archive. Option 0 writes one row for each and option 1 one spectrum set,
// while option 2 keeps every third, 96 / 3 = 32.
constexpr int kHours = 96;
constexpr int kBands = 38;

// Holds the scratch directory beside the result, so the files written can still be read after the
// run, until the test ends.
struct SampleRun {
  Scratch dir;
  ToolResult result;
};

// Fills `run` by reference because ASSERT_EQ needs a function returning void; a failed one leaves
// only this function, not the calling test. The last check shows that the tool leaves its input
// archive unchanged.
void run_sample(SampleRun& run, const char* answers) {
  std::filesystem::copy_file(kExamples / "46042_95.11", run.dir / "46042_95.11");
  run.result = run_buoyspec(run.dir, read_file(kExamples / answers));
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  EXPECT_EQ(run.result.err, "");
  EXPECT_EQ(run.dir.read("46042_95.11"), read_file(kExamples / "46042_95.11"));
}

TEST(SampleArchive, OptionZero) {
  SampleRun run;
  run_sample(run, "option0.answers");
  std::string out = run.dir.read("46042.out");
  EXPECT_EQ(split_lines(out).size(), static_cast<std::size_t>(kHours));
  for (const std::string& row : split_lines(out)) EXPECT_EQ(row.size(), 53u);
  expect_golden("sample/option0.console", run.result.out);
  expect_golden("sample/option0.out", out);
}

TEST(SampleArchive, OptionOne) {
  SampleRun run;
  run_sample(run, "option1.answers");
  std::string spectra = run.dir.read("46042_2d.eng");
  std::vector<Set2d> sets = parse_2d(spectra);
  ASSERT_EQ(sets.size(), static_cast<std::size_t>(kHours));
  // The energy densities of the archive's 'K' lines, hour after hour, as the
  // tool's decoder reads them.
  const LineDecoder decoder;
  std::vector<double> energies;
  BandSet k_bands;
  // Raised before use, so the first line of the archive counts as 1.
  long number = 0;
  for (const std::string& line : split_lines(read_file(kExamples / "46042_95.11"))) {
    const TextOrigin origin{"46042_95.11", ++number, 1};
    const EnvelopeRecord envelope = decoder.envelope(line, origin);
    if (envelope.type != 'K') continue;
    const SpectralTail tail = decoder.k_tail(envelope.tail, origin);
    decoder.store_k_bands(tail.band_text, origin, tail.band_count, 1, k_bands);
    // Bands count from 1. They are appended before the next 'K' line reuses `k_bands`, which keeps
    // `energies` in file order, the order `n` follows below.
    for (int g = 1; g <= tail.band_count; ++g) energies.push_back(k_bands.energy_m2_hz[g]);
  }
  // 96 * 38 = 3648 values, checked first because `energies[n]` below is read without a bounds
  // check.
  ASSERT_EQ(energies.size(), static_cast<std::size_t>(kHours * kBands));
  std::size_t n = 0;
  for (const Set2d& set : sets) {
    ASSERT_EQ(set.nbands, kBands);
    // Each band's densities, summed over the circle, give back its energy
    // density (up to the rounding of 144 printed values).
    for (const Band2d& band : set.bands) {
      double sum = 0;
      for (double v : band.values) sum += v;
      // 0.0436332 is 2 pi / 144, the width in radians of one 2.5 degree direction step, so the sum
      // becomes an integral over the circle. The tolerance grows with the energy: at 10 it is 4e-4
      // + 1e-4 = 5e-4.
      EXPECT_NEAR(sum * 0.0436332, energies[n], 4e-4 + 1e-5 * energies[n]) << set.stamp;
      ++n;
    }
  }
  expect_golden("sample/option1.console", run.result.out);
  expect_golden("sample/option1.out", run.dir.read("46042_2d.out"));
  expect_golden("sample/option1.2d", spectra, 2 * (1 + 16 * kBands));
}

TEST(SampleArchive, OptionTwo) {
  SampleRun run;
  run_sample(run, "option2.answers");
  // Every third hour, 42 model frequencies.
  const std::size_t sets = kHours / 3;
  std::vector<std::string> eng = split_lines(run.dir.read("46042.eng"));
  // Six leading lines, then 211 per set: a head and five lines for each of 42 frequencies. With 32
  // sets that makes 6758, and the indexing below relies on it: the last set's head is at 6547 and
  // its last line at 6757.
  ASSERT_EQ(eng.size(), 1 + 5 + sets * (1 + 5 * 42));
  for (std::size_t s = 0; s < sets; ++s) {
    const std::string& head = eng[6 + s * 211];
    EXPECT_EQ(head.size(), 45u);
    for (std::size_t l = 1; l <= 210; ++l) EXPECT_EQ(eng[6 + s * 211 + l].size(), 77u);
  }
  std::vector<std::string> txt = split_lines(run.dir.read("46042.txt"));
  ASSERT_EQ(txt.size(), 2 + sets);
  // Starts at 1 because the first line is not held to the width of the others.
  for (std::size_t i = 1; i < txt.size(); ++i) EXPECT_EQ(txt[i].size(), 228u);
  std::vector<std::string> dat = split_lines(run.dir.read("46042.dat"));
  ASSERT_EQ(dat.size(), sets);
  expect_golden("sample/option2.console", run.result.out);
  expect_golden("sample/option2.out", run.dir.read("46042.out"));
  expect_golden("sample/option2.txt", run.dir.read("46042.txt"));
  expect_golden("sample/option2.dat", run.dir.read("46042.dat"));
  // 6 + 2 * 211 = 428, the leading lines and two whole sets.
  expect_golden("sample/option2.eng", run.dir.read("46042.eng"), 6 + 2 * 211);
}

}  // namespace
}  // namespace buoyspec
