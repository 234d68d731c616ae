// The hourly sea state and weather of the generated station: a slowly
// changing, deterministic series loosely modelled on a west-coast buoy
// (waves from the west, cool water, frequent swell, occasional storms).
#pragma once

#include <cstdint>

#include "rng.hpp"
#include "stamp.hpp"

namespace buoyspec::gen {

struct SeaState {
  double hs = 0.0;           // target significant wave height, m
  double tp = 0.0;           // target peak period, s
  double wave_dir = 0.0;     // mean direction at the peak, compass degrees (from)
  double spread_peak = 0.0;  // cos-2s spreading exponent at the peak
  double wind_speed = 0.0;   // m/s
  double wind_dir = 0.0;     // compass degrees (from), [0, 360)
  double gust = 0.0;         // m/s
  double air_temp = 0.0;     // deg C
  double dew_point = 0.0;    // deg C, below the air temperature
  double sea_temp = 0.0;     // deg C
  double pressure = 0.0;     // hPa
  double visibility = 0.0;   // tenths of a nautical mile
};

class SeaStateModel {
 public:
  explicit SeaStateModel(std::uint64_t seed);

  // The state of the next hour (the first call gives the first hour). Each
  // call draws the same number of random values, and nothing depends on
  // later hours, so a shorter run is a prefix of a longer one.
  SeaState step(const Stamp& when);

 private:
  static constexpr int kPhases = 17;

  // A storm: the wave height rises for `build` hours, then decays.
  struct Storm {
    bool active = false;
    double age = 0.0;
    double build = 0.0;
    double decay = 0.0;
    double amplitude = 0.0;  // extra wave height at the top, m
    double veer = 0.0;       // wind shift at the top, degrees
  };

  double wave(int k, double period_hours) const;
  double storm_level();  // 0..1, and advances the storm by one hour

  Rng rng_;
  double phase_[kPhases];
  long t_ = 0;  // hours since the first hour
  Storm storm_;
  double ar_hs_ = 0.0, ar_tp_ = 0.0, ar_dir_ = 0.0, ar_wind_ = 0.0;
  double ar_wdir_ = 0.0, ar_temp_ = 0.0, ar_sst_ = 0.0, ar_pres_ = 0.0;
};

}  // namespace buoyspec::gen
