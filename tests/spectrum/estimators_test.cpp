#include "spectrum/estimators.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "spectrum/estimator_table.hpp"

namespace buoyspec {
namespace {

const DirectionTables kTables = make_direction_tables();
// Every estimator of the table.
std::vector<Estimator> all_estimators() {
  std::vector<Estimator> all;
  for (const EstimatorRow& row : estimator_table()) all.push_back(row.estimator);
  return all;
}
const std::vector<Estimator> kAll = all_estimators();
constexpr Estimator kMomentEstimators[] = {Estimator::Exact, Estimator::LygreKrogstad};

struct Band {
  const char* label;
  float r1, r2, alpha1, alpha2;
};

std::string trace(const Band& b, Estimator e) {
  return std::string(b.label) + " / " + std::string(estimator_name(e));
}

CircleValues run(Estimator e, const Band& b, float eband, EstimateStatus* status = nullptr) {
  CircleValues d;
  d.fill(-1.0f);  // every slot must be written
  const EstimateStatus s = estimate_band(e, kTables, b.r1, b.r2, b.alpha1, b.alpha2, eband, d);
  if (status) *status = s;
  return d;
}

CircleValues closed_form(const Band& b, float eband) {
  CircleValues d{};
  mem_distribution(kTables, mem_multipliers(b.r1, b.r2, b.alpha1, b.alpha2), eband, d);
  return d;
}

bool same_bits(const CircleValues& x, const CircleValues& y) {
  return std::memcmp(x.data(), y.data(), sizeof(float) * x.size()) == 0;
}

double energy(const CircleValues& d) {
  double sum = 0;
  for (int b = 1; b <= kDirections; ++b) sum += static_cast<double>(d[b]) * kTables.dpsi;
  return sum;
}

double moment_error(const CircularMoments& got, const CircularMoments& want) {
  return std::max({std::fabs(got.a1 - want.a1), std::fabs(got.b1 - want.b1),
                   std::fabs(got.a2 - want.a2), std::fabs(got.b2 - want.b2)});
}

int peak_bin(const CircleValues& d) {
  return static_cast<int>(std::max_element(d.begin() + 1, d.end()) - d.begin());
}

// Bin b brought into 1 .. 144.
int on_circle(int b) { return (b - 1 + kDirections) % kDirections + 1; }

// Local maxima of at least a tenth of the largest value, around the circle.
int modes(const CircleValues& d) {
  const float top = d[peak_bin(d)];
  int n = 0;
  for (int b = 1; b <= kDirections; ++b) {
    const float before = d[on_circle(b - 1)];
    const float after = d[on_circle(b + 1)];
    if (d[b] > before && d[b] >= after && d[b] >= 0.1f * top) ++n;
  }
  return n;
}

// Band moment sets a non-negative distribution has, from nearly uniform to
// r1 = 0.98, one-peaked and two-peaked (a second moment across the first:
// in the frame of the mean direction, a2 < 0). lk_tolerance: how close the
// discrete Lygre-Krogstad moments come to the band's; they are its
// continuous moments up to the aliased harmonics of order 142 and beyond, so
// the sharper the peaks the further off.
struct RealisableBand {
  Band band;
  double lk_tolerance;
};
const RealisableBand kRealisable[] = {
    {{"uniform", 0.0f, 0.0f, 0.0f, 0.0f}, 1e-6},
    {{"near uniform", 0.05f, 0.02f, 123.4f, 120.0f}, 1e-6},
    {{"broad", 0.3f, 0.1f, 250.0f, 250.0f}, 1e-6},
    {{"moderate", 0.5f, 0.2f, 90.0f, 95.0f}, 1e-6},
    {{"skewed", 0.6f, 0.3f, 45.0f, 60.0f}, 1e-6},
    {{"typical", 0.7f, 0.4f, 200.0f, 205.0f}, 1e-6},
    {{"narrow", 0.85f, 0.6f, 252.3f, 249.0f}, 1e-6},
    {{"second ratio only", 0.0f, 0.5f, 0.0f, 45.0f}, 1e-6},
    {{"first ratio only", 0.4f, 0.0f, 30.0f, 0.0f}, 1e-6},
    {{"r2 low for r1", 0.9f, 0.65f, 0.0f, 0.0f}, 4e-6},
    {{"two peaks, a2 < 0", 0.2f, 0.6f, 270.0f, 0.0f}, 1e-6},
    {{"two opposed peaks", 0.1f, 0.8f, 0.0f, 90.0f}, 2e-6},
    {{"two peaks, skewed", 0.3f, 0.7f, 200.0f, 110.0f}, 3e-5},
    {{"two peaks, crossing", 0.2f, 0.6f, 30.0f, 120.0f}, 1e-6},
    {{"very narrow", 0.95f, 0.85f, 10.0f, 12.0f}, 2e-2},
    {{"r1 0.98", 0.98f, 0.95f, 300.0f, 300.0f}, 2e-3},
};

TEST(Estimators, NamesRoundTrip) {
  EXPECT_EQ(estimator_name(Estimator::ClosedForm), "closed-form");
  EXPECT_EQ(estimator_name(Estimator::Exact), "exact");
  EXPECT_EQ(estimator_name(Estimator::LygreKrogstad), "lygre-krogstad");
  for (Estimator e : kAll) EXPECT_EQ(parse_estimator(estimator_name(e)), e);
  for (const char* wrong : {"", "Exact", "closed_form", "closedform", "lygre krogstad",
                            "lygre-krogstad ", " exact", "mem"})
    EXPECT_EQ(parse_estimator(wrong), std::nullopt) << '"' << wrong << '"';
}

TEST(EstimatorTable, OneRowPerEstimatorInItsOrder) {
  const auto rows = estimator_table();
  std::set<std::string_view> names;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(static_cast<std::size_t>(rows[i].estimator), i);
    EXPECT_EQ(&estimator_row(rows[i].estimator), &rows[i]);
    EXPECT_TRUE(names.insert(rows[i].name).second) << "a name twice";
    EXPECT_NE(rows[i].estimate, nullptr);
    EXPECT_EQ(rows[i].description.find('\n'), std::string_view::npos);
  }
  // A value past the table has no row.
  EXPECT_THROW(estimator_row(static_cast<Estimator>(rows.size())), std::logic_error);
}

TEST(EstimatorTable, TextsForMessagesAndHelp) {
  EXPECT_EQ(estimator_names_text(), "closed-form, exact or lygre-krogstad");
  EXPECT_EQ(estimator_choices_text(),
            "closed-form (the default, the dialogue's), exact (the maximum-entropy distribution "
            "that keeps the band's moments) or lygre-krogstad");
}

// estimate_band is the row's work, bit for bit, on bands that each
// estimator answers in its own way and on one that falls back.
TEST(EstimatorTable, EstimateBandIsTheRowsWork) {
  const Band bands[] = {{"typical", 0.85f, 0.6f, 252.3f, 249.0f},
                        {"two peaks", 0.3f, 0.7f, 200.0f, 20.0f},
                        {"not realisable", 0.9f, 0.2f, 0.0f, 0.0f}};
  for (const EstimatorRow& row : estimator_table())
    for (const Band& b : bands) {
      SCOPED_TRACE(trace(b, row.estimator));
      EstimateStatus via_table;
      const CircleValues got = run(row.estimator, b, 2.5f, &via_table);
      CircleValues want;
      want.fill(-1.0f);
      const EstimateStatus direct = row.estimate(kTables, b.r1, b.r2, b.alpha1, b.alpha2, 2.5f, want);
      EXPECT_TRUE(same_bits(got, want));
      EXPECT_EQ(via_table.fallback, direct.fallback);
      EXPECT_EQ(via_table.iterations, direct.iterations);
    }
}

TEST(Estimators, ClosedFormIsMemDistributionBitForBit) {
  const struct {
    Band band;
    float eband;
  } cases[] = {
      {{"uniform", 0.0f, 0.0f, 0.0f, 0.0f}, 1.0f},
      {{"typical", 0.85f, 0.6f, 252.3f, 249.0f}, 3.5f},
      {{"narrow", 0.99f, 0.97f, 301.5f, 302.0f}, 45.0f},
      {{"two peaks", 0.3f, 0.7f, 200.0f, 20.0f}, 7.0f},
      {{"ratio above one", 1.2f, 0.5f, 0.0f, 0.0f}, 0.012f},
      {{"bound exceeded", 9.99f, 9.99f, 45.0f, 300.0f}, 2.0f},
      {{"zero energy", 0.7f, 0.7f, 45.0f, 45.0f}, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.band.label);
    EstimateStatus s;
    const CircleValues got = run(Estimator::ClosedForm, c.band, c.eband, &s);
    EXPECT_TRUE(same_bits(got, closed_form(c.band, c.eband)));
    EXPECT_EQ(s.fallback, Fallback::None);
    EXPECT_EQ(s.closed_form_exceeded,
              mem_multipliers(c.band.r1, c.band.r2, c.band.alpha1, c.band.alpha2).exceeded);
  }
  // The notice the caller prints depends on the flag: one case of each.
  EstimateStatus s;
  run(Estimator::ClosedForm, {"bound exceeded", 9.99f, 9.99f, 45.0f, 300.0f}, 1.0f, &s);
  EXPECT_TRUE(s.closed_form_exceeded);
  run(Estimator::ClosedForm, {"typical", 0.9f, 0.8f, 45.0f, 45.0f}, 1.0f, &s);
  EXPECT_FALSE(s.closed_form_exceeded);
}

TEST(Estimators, ExactReproducesTheBandMoments) {
  for (const RealisableBand& c : kRealisable) {
    SCOPED_TRACE(c.band.label);
    EstimateStatus s;
    const CircleValues d = run(Estimator::Exact, c.band, 2.0f, &s);
    ASSERT_EQ(s.fallback, Fallback::None) << fallback_reason(s.fallback);
    EXPECT_LT(s.moment_error, 1e-6);
    EXPECT_FALSE(s.closed_form_exceeded);
    const CircularMoments want = band_moments(c.band.r1, c.band.r2, c.band.alpha1, c.band.alpha2);
    // From the stored single-precision values, independently of the solver.
    EXPECT_LT(moment_error(circular_moments(kTables, d), want), 1e-5);
  }
}

TEST(Estimators, LygreKrogstadMomentsOnTheCircle) {
  for (const RealisableBand& c : kRealisable) {
    SCOPED_TRACE(c.band.label);
    EstimateStatus s;
    const CircleValues d = run(Estimator::LygreKrogstad, c.band, 2.0f, &s);
    ASSERT_EQ(s.fallback, Fallback::None) << fallback_reason(s.fallback);
    const CircularMoments want = band_moments(c.band.r1, c.band.r2, c.band.alpha1, c.band.alpha2);
    EXPECT_LT(moment_error(circular_moments(kTables, d), want), c.lk_tolerance);
  }
}

TEST(Estimators, LygreKrogstadIsThePublishedFormulaRenormalised) {
  // The formula evaluated here in complex arithmetic, as published, at every
  // direction (with the tables' cosines and sines); the estimate is it
  // divided by its discrete integral. That integral is 1 but for the aliased
  // harmonics, as the continuous one is.
  for (const RealisableBand& c : kRealisable) {
    SCOPED_TRACE(c.band.label);
    const CircularMoments m = band_moments(c.band.r1, c.band.r2, c.band.alpha1, c.band.alpha2);
    const std::complex<double> c1(m.a1, m.b1), c2(m.a2, m.b2);
    const std::complex<double> phi1 = (c1 - c2 * std::conj(c1)) / (1.0 - std::norm(c1));
    const std::complex<double> phi2 = c2 - c1 * phi1;
    const double numerator = (1.0 - phi1 * std::conj(c1) - phi2 * std::conj(c2)).real();
    double formula[kDirections + 1];
    double integral = 0.0;
    for (int b = 1; b <= kDirections; ++b) {
      const std::complex<double> e1(kTables.cos1[b], -kTables.sin1[b]);  // e^{-i theta}
      const std::complex<double> e2(kTables.cos2[b], -kTables.sin2[b]);  // e^{-2i theta}
      formula[b] = numerator / (2.0 * std::acos(-1.0) * std::norm(1.0 - phi1 * e1 - phi2 * e2));
      integral += formula[b] * kTables.dpsi;
    }
    EXPECT_NEAR(integral, 1.0, 10.0 * c.lk_tolerance);
    const CircleValues d = run(Estimator::LygreKrogstad, c.band, 1.0f);
    for (int b = 1; b <= kDirections; ++b) {
      const double want = formula[b] / integral;
      EXPECT_NEAR(d[b], want, 1e-6 * want) << "bin " << b;
    }
  }
}

TEST(Estimators, NonNegativeAndTheBandsEnergyWhateverTheInput) {
  Band bands[std::size(kRealisable) + 4];
  int n = 0;
  for (const RealisableBand& c : kRealisable) bands[n++] = c.band;
  bands[n++] = {"ratio above one", 1.2f, 0.5f, 0.0f, 0.0f};
  bands[n++] = {"bound exceeded", 9.99f, 9.99f, 45.0f, 300.0f};
  bands[n++] = {"r2 far below r1", 0.9f, 0.2f, 0.0f, 0.0f};
  bands[n++] = {"edge of the circle", 0.9999f, 0.9998f, 101.25f, 101.25f};
  for (const Band& b : bands)
    for (Estimator e : kAll)
      for (float eband : {0.012f, 3.5f, 120.0f}) {
        SCOPED_TRACE(trace(b, e) + " eband " + std::to_string(eband));
        EstimateStatus s;
        const CircleValues d = run(e, b, eband, &s);
        EXPECT_EQ(d[0], 0.0f);
        for (int k = 1; k <= kDirections; ++k) {
          ASSERT_TRUE(std::isfinite(d[k])) << k;
          ASSERT_GE(d[k], 0.0f) << k;
        }
        // The two new estimators scale in double precision; the closed form
        // sums its exponentials in single precision.
        const bool closed = e == Estimator::ClosedForm || s.fell_back();
        EXPECT_NEAR(energy(d), eband, (closed ? 4e-5 : 2e-6) * eband);
      }
}

TEST(Estimators, ZeroEnergyGivesZeros) {
  for (const Band& b : {Band{"typical", 0.7f, 0.4f, 200.0f, 205.0f},
                        Band{"ratio above one", 1.2f, 0.5f, 0.0f, 0.0f}})
    for (Estimator e : kAll) {
      SCOPED_TRACE(trace(b, e));
      const CircleValues d = run(e, b, 0.0f);
      for (int k = 0; k <= kDirections; ++k) EXPECT_EQ(d[k], 0.0f) << k;
    }
}

TEST(Estimators, NoDirectionalInformationIsUniformForAll) {
  for (Estimator e : kAll) {
    SCOPED_TRACE(estimator_name(e));
    EstimateStatus s;
    const CircleValues d = run(e, {"uniform", 0.0f, 0.0f, 0.0f, 0.0f}, 2.0f, &s);
    EXPECT_EQ(s.fallback, Fallback::None);
    for (int k = 1; k <= kDirections; ++k) EXPECT_NEAR(d[k], 2.0f / 6.2831853f, 2e-6f) << k;
  }
}

TEST(Estimators, UnreachableMomentsFallBackToTheClosedForm) {
  const struct {
    Band band;
    Fallback exact, lygre_krogstad;
  } cases[] = {
      {{"r1 above one", 1.2f, 0.5f, 0.0f, 0.0f}, Fallback::RatioOutOfRange,
       Fallback::RatioOutOfRange},
      {{"r2 above one", 0.5f, 1.5f, 10.0f, 10.0f}, Fallback::RatioOutOfRange,
       Fallback::RatioOutOfRange},
      {{"negative r1", -0.1f, 0.2f, 10.0f, 10.0f}, Fallback::RatioOutOfRange,
       Fallback::RatioOutOfRange},
      {{"bound exceeded", 9.99f, 9.99f, 45.0f, 300.0f}, Fallback::RatioOutOfRange,
       Fallback::RatioOutOfRange},
      {{"infinite direction", 0.5f, 0.2f, std::numeric_limits<float>::infinity(), 10.0f},
       Fallback::RatioOutOfRange, Fallback::RatioOutOfRange},
      // 2 r1^2 - 1 = 0.62: r2 must exceed it for a one-peaked band.
      {{"r2 far below r1", 0.9f, 0.2f, 0.0f, 0.0f}, Fallback::NotRealisable,
       Fallback::NotRealisable},
      {{"r2 just below r1", 0.9f, 0.61f, 0.0f, 0.0f}, Fallback::NotRealisable,
       Fallback::NotRealisable},
      {{"second direction across", 0.9f, 0.7f, 10.0f, 350.0f}, Fallback::NotRealisable,
       Fallback::NotRealisable},
      {{"two point masses", 0.5f, 0.99f, 0.0f, 90.0f}, Fallback::NotRealisable,
       Fallback::NotRealisable},
      {{"one point mass", 1.0f, 1.0f, 0.0f, 0.0f}, Fallback::NotRealisable,
       Fallback::NotRealisable},
      // Realisable on the continuous circle, but so sharp and between two
      // bins that no distribution on the 144 directions has the moments.
      {{"between bins, r1 0.9999", 0.9999f, 0.9998f, 101.25f, 101.25f}, Fallback::NoConvergence,
       Fallback::None},
  };
  for (const auto& c : cases)
    for (Estimator e : kMomentEstimators) {
      SCOPED_TRACE(trace(c.band, e));
      const Fallback want = e == Estimator::Exact ? c.exact : c.lygre_krogstad;
      EstimateStatus s;
      const CircleValues d = run(e, c.band, 3.5f, &s);
      EXPECT_EQ(s.fallback, want) << fallback_reason(s.fallback);
      EXPECT_EQ(s.fell_back(), want != Fallback::None);
      if (want == Fallback::None) continue;
      EXPECT_TRUE(same_bits(d, closed_form(c.band, 3.5f)));
      EXPECT_EQ(s.closed_form_exceeded,
                mem_multipliers(c.band.r1, c.band.r2, c.band.alpha1, c.band.alpha2).exceeded);
    }
}

TEST(Fallbacks, OneDistinctPhrasePerReasonInOrder) {
  EXPECT_EQ(fallback_reason(Fallback::NotRealisable), "moments not realisable");
  std::set<std::string_view> phrases;
  for (std::size_t i = 0; i < std::size(kFallbackReasons); ++i) {
    const FallbackReason& row = kFallbackReasons[i];
    EXPECT_EQ(static_cast<std::size_t>(row.fallback), i);
    EXPECT_EQ(fallback_reason(row.fallback), row.phrase);
    EXPECT_TRUE(phrases.insert(row.phrase).second) << row.phrase;
  }
  EXPECT_EQ(fallback_reason(static_cast<Fallback>(std::size(kFallbackReasons))),
            "unlisted reason");
}

TEST(Fallbacks, CountsByReasonWithTheFirstStamp) {
  FallbackCounts counts;
  EXPECT_EQ(counts.total(), 0);
  EXPECT_EQ(counts.first_stamp(), 0);
  counts.add(Fallback::None, 95110100);  // not a fallback
  EXPECT_EQ(counts.total(), 0);
  EXPECT_EQ(counts.first_stamp(), 0);
  counts.add(Fallback::NoConvergence, 95110103);
  counts.add(Fallback::RatioOutOfRange, 95110104);
  counts.add(Fallback::NoConvergence, 95110105);
  // Any value of the type has its count, listed or not.
  const auto last = static_cast<Fallback>(255);
  counts.add(last, 95110106);
  EXPECT_EQ(counts.total(), 4);
  EXPECT_EQ(counts.first_stamp(), 95110103);
  EXPECT_EQ(counts.count(Fallback::NoConvergence), 2);
  EXPECT_EQ(counts.count(Fallback::NotRealisable), 0);
  EXPECT_EQ(counts.count(last), 1);
  std::vector<std::pair<Fallback, long>> seen;
  counts.for_each_counted([&seen](Fallback f, long n) { seen.emplace_back(f, n); });
  const std::vector<std::pair<Fallback, long>> want = {
      {Fallback::RatioOutOfRange, 1}, {Fallback::NoConvergence, 2}, {last, 1}};
  EXPECT_EQ(seen, want);
}

TEST(Estimators, ExactAtTheEdgeOfTheCircleStillConverges) {
  // As sharp as at the fallback case above, but centred on a bin: reachable.
  EstimateStatus s;
  const Band b{"on a bin, r1 0.9999", 0.9999f, 0.9998f, 100.0f, 100.0f};
  const CircleValues d = run(Estimator::Exact, b, 1.0f, &s);
  ASSERT_EQ(s.fallback, Fallback::None) << fallback_reason(s.fallback);
  EXPECT_LT(moment_error(circular_moments(kTables, d), band_moments(b.r1, b.r2, b.alpha1, b.alpha2)),
            1e-5);
  EXPECT_EQ(peak_bin(d), 68);  // travelling to 270 - 100 = 170 degrees
}

TEST(Estimators, PeakAtTheBandsDirectionWhicheverEstimator) {
  // One-peaked bands from compass direction alpha peak at the circle bin of
  // 270 - alpha.
  const struct {
    float alpha;
    int bin;
  } cases[] = {{0.0f, 108},   {45.0f, 90},  {90.0f, 72},   {180.0f, 36},
               {270.0f, 144}, {300.0f, 132}, {357.5f, 109}, {2.5f, 107}};
  for (const auto& c : cases)
    for (float r1 : {0.6f, 0.9f}) {
      const Band b{"one peak", r1, r1 * r1 - 0.02f, c.alpha, c.alpha};
      for (Estimator e : kAll) {
        SCOPED_TRACE(trace(b, e) + " alpha " + std::to_string(c.alpha) + " r1 " +
                     std::to_string(r1));
        EXPECT_EQ(peak_bin(run(e, b, 1.0f)), c.bin);
      }
    }
}

TEST(Estimators, OnePeakedBandsAreSymmetricAboutThePeak) {
  // A sign error in one of the four moments turns the distribution off its
  // axis; both estimators must give mirror images either side of bin 90.
  for (float r1 : {0.5f, 0.8f})
    for (Estimator e : kMomentEstimators) {
      const Band b{"from 45 degrees", r1, r1 * r1, 45.0f, 45.0f};
      SCOPED_TRACE(trace(b, e) + " r1 " + std::to_string(r1));
      const CircleValues d = run(e, b, 1.0f);
      ASSERT_EQ(peak_bin(d), 90);
      // To the asymmetry of the single-precision tables, sharpened by the
      // peak: a few parts in a million.
      for (int k = 1; k < 72; ++k)
        EXPECT_NEAR(d[on_circle(90 + k)], d[on_circle(90 - k)], 2e-5f * d[90]) << k;
    }
}

TEST(Estimators, TwoPeakedBandsGiveTwoPeaks) {
  // A second moment across the mean direction: peaks either side of it.
  const Band bands[] = {{"two peaks, a2 < 0", 0.2f, 0.6f, 270.0f, 0.0f},
                        {"two opposed peaks", 0.1f, 0.8f, 0.0f, 90.0f}};
  for (const Band& b : bands)
    for (Estimator e : kMomentEstimators) {
      SCOPED_TRACE(trace(b, e));
      EXPECT_EQ(modes(run(e, b, 1.0f)), 2);
    }
  for (Estimator e : kMomentEstimators) {
    SCOPED_TRACE(estimator_name(e));
    // Waves from the west (travelling east, bin 144) split north and south:
    // equal peaks at the same distance either side of east.
    const CircleValues d = run(e, bands[0], 1.0f);
    const int p = peak_bin(d);
    EXPECT_NE(p, kDirections);
    EXPECT_NEAR(d[p], d[on_circle(kDirections - p)], 2e-6f * d[p]);
  }
}

TEST(Estimators, NewEstimatorsSharpenTheClosedForm) {
  // The closed form gives bands a smaller r1 than theirs; the two others
  // give them theirs (the reason they exist).
  const Band b{"typical", 0.85f, 0.6f, 252.3f, 249.0f};
  const double closed = directional_ratios(circular_moments(kTables, closed_form(b, 1.0f))).r1;
  EXPECT_LT(closed, 0.8);
  for (Estimator e : kMomentEstimators) {
    SCOPED_TRACE(estimator_name(e));
    EXPECT_NEAR(directional_ratios(circular_moments(kTables, run(e, b, 1.0f))).r1, 0.85, 1e-5);
  }
}

TEST(CircularMoments, OfValuesOnTheCircle) {
  // All the weight in one bin: that bin's direction with ratios 1.
  for (int bin : {1, 36, 90, 144}) {
    CircleValues v{};
    v[bin] = 7.0f;
    const CircularMoments m = circular_moments(kTables, v);
    EXPECT_EQ(m.a1, static_cast<double>(kTables.cos1[bin]));
    EXPECT_EQ(m.b2, static_cast<double>(kTables.sin2[bin]));
    const DirectionalRatios d = directional_ratios(m);
    EXPECT_NEAR(d.r1, 1.0, 1e-7);
    EXPECT_NEAR(d.r2, 1.0, 1e-7);
    EXPECT_NEAR(std::remainder(d.alpha1_from_deg - (270.0 - 2.5 * bin), 360.0), 0.0, 1e-4) << bin;
  }
  // Two equal bins a half turn apart: no mean direction, r2 = 1 along them.
  CircleValues v{};
  v[36] = 1.0f;
  v[108] = 1.0f;
  const DirectionalRatios d = directional_ratios(circular_moments(kTables, v));
  EXPECT_NEAR(d.r1, 0.0, 1e-6);  // the tables' rounding
  EXPECT_NEAR(d.r2, 1.0, 1e-6);
  // The scale of the values does not matter; no values give zeros.
  CircleValues w = closed_form({"typical", 0.7f, 0.4f, 200.0f, 205.0f}, 1.0f);
  const CircularMoments one = circular_moments(kTables, w);
  for (float& x : w) x *= 8.0f;
  EXPECT_EQ(moment_error(circular_moments(kTables, w), one), 0.0);
  const CircularMoments zero = circular_moments(kTables, CircleValues{});
  EXPECT_EQ(zero.a1, 0.0);
  EXPECT_EQ(zero.b1, 0.0);
  EXPECT_EQ(zero.a2, 0.0);
  EXPECT_EQ(zero.b2, 0.0);
}

}  // namespace
}  // namespace buoyspec
