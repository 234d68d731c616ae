/*
 * Generates one hour of sea and weather per call as a seasonal term, sines of fixed period, slowly
 * varying noise and an occasional storm, added together and mostly clamped to a range. The
 * constructor draws the sine phases and three starting noise values; each step() then advances the
 * storm, the noise and the hour counter. The sines follow that counter while season and time of
 * day follow the stamp, so the caller must move the stamp on one hour per call. All draws share
 * one stream, so adding, removing or reordering one changes every later hour.
 */
#include "sea_state.hpp"

#include <algorithm>
#include <cmath>

#include "formats/angles.hpp"

namespace buoyspec::gen {

namespace {

constexpr double kTwoPi = 6.283185307179586;

}  // namespace

SeaStateModel::SeaStateModel(std::uint64_t seed)
    : rng_(make_stream(seed, Stream::SeaState)) {
  for (double& p : phase_) p = rng_.uniform(0.0, kTwoPi);
  // Start somewhere inside the red-noise terms rather than at zero.
  ar_hs_ = 0.12 * rng_.normal();
  // These starting spreads are close to the ones the noise settles at: for the period, 0.15 /
  // sqrt(1 - 0.9^2) is about 0.34.
  ar_tp_ = 0.3 * rng_.normal();
  ar_dir_ = 4.0 * rng_.normal();
}

double SeaStateModel::wave(int k, double period_hours) const {
  return std::sin(kTwoPi * static_cast<double>(t_) / period_hours + phase_[k]);
}

double SeaStateModel::storm_level() {
  // The same four draws every hour, used or not.
  const double u_start = rng_.uniform();
  const double u_amp = rng_.uniform();
  const double u_build = rng_.uniform();
  const double u_decay = rng_.uniform();
  // An idle hour starts a storm with a chance of 1 in 180; a running storm must end before another
  // can begin.
  if (!storm_.active && u_start < 1.0 / 180.0) {
    storm_.active = true;
    storm_.age = 0.0;
    storm_.amplitude = 1.0 + 2.2 * u_amp;
    storm_.build = 12.0 + 24.0 * u_build;
    storm_.decay = 24.0 + 30.0 * u_decay;
    // Size and veer share one draw, so they are tied: 0.5 gives an amplitude of 2.1 m and no veer,
    // 1 would give 3.2 m and +40 degrees.
    storm_.veer = -40.0 + 80.0 * u_amp;
  }
  if (!storm_.active) return 0.0;
  double level;
  // The level rises as a squared sine and falls as a squared cosine, meeting at 1 without a jump.
  // With a build of 12 hours, age 6 gives 0.5.
  if (storm_.age < storm_.build) {
    const double x = std::sin(0.5 * 3.141592653589793 * storm_.age / storm_.build);
    level = x * x;
  } else {
    const double x =
        std::cos(0.5 * 3.141592653589793 * (storm_.age - storm_.build) / storm_.decay);
    level = x * x;
  }
  storm_.age += 1.0;
  // Only the flag is cleared, because step() still multiplies this hour's level by the amplitude
  // and veer.
  if (storm_.age > storm_.build + storm_.decay) storm_.active = false;
  return level;
}

SeaState SeaStateModel::step(const Stamp& when) {
  const double doy = static_cast<double>(day_of_year(when)) - 1.0 +
                     static_cast<double>(when.hour) / 24.0;
  const double winter = std::cos(kTwoPi * (doy - 15.0) / 365.25);  // +1 mid-January
  const double hour_of_day = static_cast<double>(when.hour);

  // This call comes before the amplitude and veer are read, since it may start a storm and replace
  // both.
  const double storm = storm_level();
  const double storm_hs = storm_.amplitude * storm;

  // Red noise for each quantity (one draw each, every hour).
  ar_hs_ = 0.95 * ar_hs_ + 0.04 * rng_.normal();
  ar_tp_ = 0.90 * ar_tp_ + 0.15 * rng_.normal();
  ar_dir_ = 0.90 * ar_dir_ + 2.0 * rng_.normal();
  ar_wind_ = 0.80 * ar_wind_ + 0.5 * rng_.normal();
  ar_wdir_ = 0.90 * ar_wdir_ + 4.0 * rng_.normal();
  ar_temp_ = 0.90 * ar_temp_ + 0.08 * rng_.normal();
  ar_sst_ = 0.98 * ar_sst_ + 0.01 * rng_.normal();
  ar_pres_ = 0.95 * ar_pres_ + 0.3 * rng_.normal();
  const double u_gust = rng_.uniform();

  SeaState s;
  s.hs = 1.9 + 0.4 * winter + 0.25 * wave(0, 26.0) + 0.45 * wave(1, 89.0) +
         0.5 * wave(2, 199.0) + 0.35 * wave(3, 355.0) + storm_hs + ar_hs_;
  s.hs = std::clamp(s.hs, 0.5, 6.0);

  s.tp = 6.0 + 1.3 * s.hs + 1.2 * wave(4, 131.0) + 0.8 * storm + ar_tp_;
  s.tp = std::clamp(s.tp, 5.0, 16.0);

  s.wave_dir = 270.0 + 30.0 * wave(5, 229.0) + 12.0 * wave(6, 55.0) + ar_dir_;
  s.wave_dir = std::clamp(s.wave_dir, 200.0, 320.0);

  s.spread_peak = std::clamp(17.5 + 2.5 * wave(7, 77.0), 15.0, 20.0);

  s.wind_speed = 2.0 + 1.9 * s.hs + 1.5 * wave(8, 24.0) + 3.0 * storm + ar_wind_;
  s.wind_speed = std::clamp(s.wind_speed, 2.0, 20.0);
  s.wind_dir = wrap_degrees(315.0 + 35.0 * wave(9, 173.0) + 15.0 * wave(10, 41.0) +
                            storm_.veer * storm + ar_wdir_);
  s.gust = s.wind_speed * (1.15 + 0.2 * u_gust) + 0.3;

  s.sea_temp = 13.5 - 1.2 * winter + 0.3 * wave(11, 300.0) + ar_sst_;
  const double diurnal = 0.8 * std::sin(kTwoPi * (hour_of_day - 9.0) / 24.0);
  s.air_temp = s.sea_temp - 0.5 + diurnal + 1.0 * wave(12, 97.0) - 1.0 * storm + ar_temp_;
  s.air_temp = std::clamp(s.air_temp, s.sea_temp - 3.0, s.sea_temp + 3.0);
  s.dew_point = s.air_temp - (1.0 + 1.5 * (1.0 + wave(13, 61.0))) + 0.5 * storm;
  s.dew_point = std::min(s.dew_point, s.air_temp - 0.3);

  s.pressure = 1016.0 + 6.0 * wave(14, 137.0) + 3.0 * wave(15, 59.0) - 14.0 * storm + ar_pres_;
  s.pressure = std::clamp(s.pressure, 990.0, 1030.0);

  s.visibility = std::clamp(80.0 + 25.0 * wave(16, 43.0) - 40.0 * storm, 10.0, 110.0);

  // The counter moves last, so the first hour is computed with t_ at 0.
  ++t_;
  return s;
}

}  // namespace buoyspec::gen
