// The NetCDF export's names, described once: its dimensions, and each
// variable's name, units, CF standard name and long name. The tool writes
// the file with them (output/netcdf_export.cpp) and the plotter reads it by
// them (tools/plot/netcdf_spectra.cpp).
//
//   dimensions  time (unlimited), freq (the layout's bands), dir (144)
//   efth(time, freq, dir)  density per hertz and per degree; dir the
//                          compass direction the waves come from
//   freq(freq), dir(dir), time(time)       the axes
//   lat, lon, dpt                          scalars
//   wspd, wdir                             the 10-m wind of each hour
//   hs, tp, tm01, tm02, dm, dp, dspr       each hour's parameters at the buoy
//   quality(time), band_quality(time, freq)  flags of each hour and band
// With --partitions split or both:
//   fsep, fsep_source                      the separation frequency, how found
//   hs_sea, tp_sea, tm01_sea, dm_sea, dspr_sea, and the same of _swell
// With --partitions watershed or both, a dimension part (--max-partitions):
//   part_hs, part_tp, part_dp, part_dm, part_dspr, part_class (time, part)
//   part_rest_hs(time)                     the height of the partitions left out
#pragma once

#include "formats/netcdf_names.hpp"

namespace buoyspec::netcdf_export {

inline constexpr const char* kTimeDimension = "time";
inline constexpr const char* kFreqDimension = "freq";
inline constexpr const char* kDirDimension = "dir";

// The start of time's units: the seconds count from this instant.
inline constexpr const char* kSecondsSinceEpoch = "seconds since 1970-01-01";

inline constexpr NetcdfVariableName kTime = {"time", "seconds since 1970-01-01 00:00:00", "time",
                                       "time of the hour, UTC"};
inline constexpr NetcdfVariableName kFreq = {"freq", "Hz", "sea_surface_wave_frequency",
                                       "band frequency of the archive"};
inline constexpr NetcdfVariableName kDir = {"dir", "degree", "sea_surface_wave_from_direction",
                                      "direction waves come from, clockwise from north"};
inline constexpr NetcdfVariableName kEfth = {
    "efth", "m2 s degree-1", "sea_surface_wave_directional_variance_spectral_density",
    "directional variance density at the buoy, per hertz and per degree"};

inline constexpr NetcdfVariableName kLat = {"lat", "degrees_north", "latitude", "latitude of the buoy"};
inline constexpr NetcdfVariableName kLon = {"lon", "degrees_east", "longitude", "longitude of the buoy"};
inline constexpr NetcdfVariableName kDpt = {"dpt", "m", "sea_floor_depth_below_sea_surface",
                                      "water depth at the buoy"};

inline constexpr NetcdfVariableName kWspd = {"wspd", "m s-1", "wind_speed",
                                       "10-m wind speed of the hour's 'B' line"};
inline constexpr NetcdfVariableName kWdir = {"wdir", "degree", "wind_from_direction",
                                       "direction the 10-m wind comes from, clockwise from north"};
inline constexpr NetcdfVariableName kHs = {
    "hs", "m", "sea_surface_wave_significant_height",
    "significant wave height, 4 sqrt(m0), m0 over the band energies and NDBC's band widths"};
inline constexpr NetcdfVariableName kTp = {
    "tp", "s", "sea_surface_wave_period_at_variance_spectral_density_maximum",
    "peak period, 1 / the frequency of the band of most energy density (the lowest frequency of "
    "equal maxima)"};
inline constexpr NetcdfVariableName kTm01 = {
    "tm01", "s", "sea_surface_wave_mean_period_from_variance_spectral_density_first_frequency_moment",
    "mean period m0 / m1"};
inline constexpr NetcdfVariableName kTm02 = {
    "tm02", "s",
    "sea_surface_wave_mean_period_from_variance_spectral_density_second_frequency_moment",
    "mean period sqrt(m0 / m2)"};
inline constexpr NetcdfVariableName kDm = {
    "dm", "degree", "sea_surface_wave_mean_from_direction",
    "mean direction waves come from, clockwise from north: of efth's first moments over the bands "
    "with a direction; a fill value where the bands without one hold most of the energy"};
inline constexpr NetcdfVariableName kDp = {
    "dp", "degree", "sea_surface_wave_from_direction_at_variance_spectral_density_maximum",
    "direction waves come from of the peak band's first moments of efth, clockwise from north; a "
    "fill value where the peak band has no direction"};
inline constexpr NetcdfVariableName kDspr = {
    "dspr", "degree", "sea_surface_wave_directional_spread",
    "directional spread sqrt(2 (1 - R1)) of efth's first moments over the bands with a direction; "
    "a fill value where the bands without one hold most of the energy"};

// The flags: the hour's, its bands' or-ed with its own; each band's. Their
// bits and words are those of spectrum/quality_flags.hpp.
inline constexpr NetcdfVariableName kQuality = {"quality", nullptr, "quality_flag",
                                                "quality flags of the hour"};
inline constexpr NetcdfVariableName kBandQuality = {"band_quality", nullptr, "quality_flag",
                                                    "quality flags of each band of the hour"};
// The source's own QC flags of the hours it flagged that were kept (CDIP's
// primary and secondary flag), a fill value for the others; only in files
// with such hours.
inline constexpr NetcdfVariableName kSourceFlagPrimary = {
    "source_flag_primary", nullptr, "status_flag", "the source's primary QC flag of the hour"};
inline constexpr NetcdfVariableName kSourceFlagSecondary = {
    "source_flag_secondary", nullptr, nullptr, "the source's secondary QC flag of the hour"};

// The wind sea and the swell at the separation frequency.
inline constexpr const char* kPartDimension = "part";
inline constexpr NetcdfVariableName kFsep = {
    "fsep", "Hz", nullptr,
    "separation frequency of wind sea (at and above) and swell (below); fsep_source says how it "
    "was found"};
inline constexpr NetcdfVariableName kFsepSource = {"fsep_source", nullptr, nullptr,
                                                   "how the hour's separation frequency was found"};
inline constexpr NetcdfVariableName kHsSea = {"hs_sea", "m", "sea_surface_wind_wave_significant_height",
                                              "significant height of the wind sea, 4 sqrt(m0) of the bands at and above fsep"};
inline constexpr NetcdfVariableName kTpSea = {
    "tp_sea", "s", "sea_surface_wind_wave_period_at_variance_spectral_density_maximum",
    "peak period of the wind sea"};
inline constexpr NetcdfVariableName kTm01Sea = {
    "tm01_sea", "s",
    "sea_surface_wind_wave_mean_period_from_variance_spectral_density_first_frequency_moment",
    "mean period m0 / m1 of the wind sea"};
inline constexpr NetcdfVariableName kDmSea = {"dm_sea", "degree", "sea_surface_wind_wave_from_direction",
                                              "mean direction the wind sea comes from, clockwise from north"};
inline constexpr NetcdfVariableName kDsprSea = {"dspr_sea", "degree",
                                                "sea_surface_wind_wave_directional_spread",
                                                "directional spread of the wind sea"};
inline constexpr NetcdfVariableName kHsSwell = {"hs_swell", "m", "sea_surface_swell_wave_significant_height",
                                                "significant height of the swell, 4 sqrt(m0) of the bands below fsep"};
inline constexpr NetcdfVariableName kTpSwell = {
    "tp_swell", "s", "sea_surface_swell_wave_period_at_variance_spectral_density_maximum",
    "peak period of the swell"};
inline constexpr NetcdfVariableName kTm01Swell = {
    "tm01_swell", "s",
    "sea_surface_swell_wave_mean_period_from_variance_spectral_density_first_frequency_moment",
    "mean period m0 / m1 of the swell"};
inline constexpr NetcdfVariableName kDmSwell = {"dm_swell", "degree", "sea_surface_swell_wave_from_direction",
                                                "mean direction the swell comes from, clockwise from north"};
inline constexpr NetcdfVariableName kDsprSwell = {"dspr_swell", "degree",
                                                  "sea_surface_swell_wave_directional_spread",
                                                  "directional spread of the swell"};

// The watershed partitions of efth, by descending height.
inline constexpr NetcdfVariableName kPartHs = {"part_hs", "m", nullptr,
                                               "significant height 4 sqrt(m0) of the partition"};
inline constexpr NetcdfVariableName kPartTp = {"part_tp", "s", nullptr, "peak period of the partition"};
inline constexpr NetcdfVariableName kPartDp = {
    "part_dp", "degree", nullptr,
    "peak direction of the partition: the mean direction of its peak band, where the waves come from"};
inline constexpr NetcdfVariableName kPartDm = {"part_dm", "degree", nullptr,
                                               "mean direction the partition comes from, clockwise from north"};
inline constexpr NetcdfVariableName kPartDspr = {"part_dspr", "degree", nullptr,
                                                 "directional spread of the partition"};
inline constexpr NetcdfVariableName kPartClass = {
    "part_class", nullptr, nullptr,
    "wind sea where more than a third of the partition's energy is forced by the wind "
    "(1.7 U10 cos(dir - wdir) beyond the phase speed), else swell; a fill value without wind"};
inline constexpr NetcdfVariableName kPartRestHs = {
    "part_rest_hs", "m", nullptr,
    "significant height of the partitions beyond the part dimension, together"};

}  // namespace buoyspec::netcdf_export
