// CDIP's wave NetCDF files: the sample of tests/tools/import/data (NDBC's
// station 41010 written in CDIP's layout) imported and read back against
// the file's own values and against the same hours from NDBC's text files,
// and CDIP-layout files built here with what real files can hold wrong.

#include <gtest/gtest.h>
#include <netcdf.h>

#include <cmath>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "import_support.hpp"
#include "support/spectral_files.hpp"

namespace buoyspec::import_test {
namespace {

constexpr const char* kSample = "41010_cdip_layout.nc";

// A variable of a NetCDF file as doubles (fill values as they are stored),
// or nothing when it has none.
std::optional<std::vector<double>> values_of(const std::string& path, const char* name) {
  int id = -1, var = -1, ndims = 0;
  if (nc_open(path.c_str(), NC_NOWRITE, &id) != NC_NOERR) return std::nullopt;
  std::optional<std::vector<double>> v;
  int dims[NC_MAX_VAR_DIMS];
  if (nc_inq_varid(id, name, &var) == NC_NOERR &&
      nc_inq_var(id, var, nullptr, nullptr, &ndims, dims, nullptr) == NC_NOERR) {
    std::size_t n = 1, len = 0;
    for (int d = 0; d < ndims; ++d) n *= nc_inq_dimlen(id, dims[d], &len) == NC_NOERR ? len : 0;
    v.emplace(n);
    if (nc_get_var_double(id, var, v->data()) != NC_NOERR) v.reset();
  }
  nc_close(id);
  return v;
}

// A variable of the sample, every value as a double.
std::vector<double> sample_values(const char* name) {
  std::optional<std::vector<double>> v = values_of(sample_path(kSample), name);
  EXPECT_TRUE(v.has_value()) << name;
  return v.value_or(std::vector<double>{});
}

// The CSV export's rows by their time, the columns by their heading's first
// word ("hs", "dp").
std::vector<std::map<std::string, std::string>> csv_rows(const std::string& text) {
  std::vector<std::map<std::string, std::string>> rows;
  std::vector<std::string> heads;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::stringstream cs(line);
    std::string cell;
    while (std::getline(cs, cell, ',')) cells.push_back(cell);
    if (!line.empty() && line.back() == ',') cells.emplace_back();  // an empty last cell
    if (heads.empty()) {
      for (const std::string& c : cells) heads.push_back(c.substr(0, c.find(' ')));
      continue;
    }
    std::map<std::string, std::string> row;
    for (std::size_t i = 0; i < cells.size() && i < heads.size(); ++i) row[heads[i]] = cells[i];
    rows.push_back(row);
  }
  return rows;
}

double circular_gap(double a, double b) {
  const double d = std::fabs(std::fmod(a - b, 360.0));
  return std::min(d, 360.0 - d);
}

// By default the two flagged samples are left out with a note; with
// --keep-flagged all 41 are hours, and the station file carries the flags
// of the two, the position and the depth.
TEST(CdipSample, FlaggedSamplesLeftOutOrKept) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::size_t hours;
    const char* note;     // a note on standard error
    const char* flagged;  // the station file's flagged lines, "" for none
  };
  const Case cases[] = {
      {"by default", {kSample}, 39,
       "2 sample(s) CDIP flagged questionable (3), bad (4) or missing (9) left out (1 x 3 "
       "questionable, 1 x 4 bad; secondary flags: 2 x 0); --keep-flagged keeps them",
       ""},
      {"--keep-flagged", {"--keep-flagged", kSample}, 41,
       "2 sample(s) CDIP flagged kept (1 x 3 questionable, 1 x 4 bad), their flags in the "
       "station file",
       "flagged 2019-02-08T06 3 0\nflagged 2019-02-08T07 4 0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch dir;
    copy_samples(dir, {kSample});
    const ToolResult r = run_import(dir, c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(c.note), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("waveBandwidth differs from the bands' tiling in 5 of 47 bands"),
              std::string::npos)
        << r.err;
    const std::vector<DecodedHour> hours = decode_archive(dir.read("41010_19.02"));
    EXPECT_EQ(hours.size(), c.hours);
    const std::string station = dir.read("41010.station");
    EXPECT_NE(station.find("station 41010\nlatitude 28.906\nlongitude -77.56\nsource " +
                           std::string(kSample) + "\ndepth 890\narchive 41010_19.02\ninput cdip " +
                           kSample + "\nhours cdip 2019-02-08T01 2019-02-10T00\n"),
              std::string::npos)
        << station;
    const std::size_t first_flagged = station.find("flagged");
    if (*c.flagged == '\0')
      EXPECT_EQ(first_flagged, std::string::npos) << station;
    else
      EXPECT_NE(station.find(c.flagged), std::string::npos) << station;
  }
}

// Every hour's band energies are the file's floats (to the 'K' lines'
// 0.00001 m^2/Hz), and each hour is the sample of its time.
TEST(CdipSample, BandEnergiesAreTheFiles) {
  Scratch dir;
  copy_samples(dir, {kSample});
  ASSERT_EQ(run_import(dir, {"--keep-flagged", kSample}).status, 0);
  const std::vector<DecodedHour> hours = decode_archive(dir.read("41010_19.02"));
  const std::vector<double> energy = sample_values("waveEnergyDensity");
  const std::vector<double> seconds = sample_values("waveTime");
  const std::vector<double> freqs = sample_values("waveFrequency");
  const std::size_t nf = freqs.size();
  ASSERT_EQ(hours.size(), seconds.size());
  for (std::size_t t = 0; t < hours.size(); ++t) {
    const DecodedHour& h = hours[t];
    SCOPED_TRACE(t);
    // 2019-02-08 00:40 is 1549586400 s; the date of the lines is the sample's.
    const long minutes = static_cast<long>(seconds[t]) / 60 - 1549586400L / 60;
    EXPECT_EQ(h.date.dd * 1440 + h.date.hh * 60 + h.date.mn, 8 * 1440 + 40 + minutes);
    ASSERT_EQ(h.nband, static_cast<int>(nf));
    for (std::size_t b = 0; b < nf; ++b) {
      EXPECT_NEAR(h.k_bands.energy_m2_hz[b + 1], energy[t * nf + b], 0.5e-5 + 1e-7) << "band " << b;
      EXPECT_NEAR(h.k_bands.freq_hz[b + 1], freqs[b], 1e-6);
    }
  }
}

// The tool's own Hs within 2 % of the file's waveHs (which CDIP computes
// with its waveBandwidth) and its peak period waveTp's, with every
// estimator; the peak direction of the estimates that keep each band's
// first moments within 1 degree of waveDp (the closed form's does not).
TEST(CdipSample, ParametersAgainstCdipsOwn) {
  Scratch dir;
  copy_samples(dir, {kSample});
  ASSERT_EQ(run_import(dir, {"--keep-flagged", kSample}).status, 0);
  const std::vector<double> hs = sample_values("waveHs");
  const std::vector<double> dp = sample_values("waveDp");
  const std::vector<double> tp = sample_values("waveTp");
  for (const char* estimator : {"closed-form", "exact", "lygre-krogstad"}) {
    SCOPED_TRACE(estimator);
    const ToolResult r = buoyspec::testing::run_program(
        BUOYSPEC_EXE,
        {"-q", "--estimator", estimator, "--option", "0", "-o", "run.out", "--export", "csv",
         "41010_19.02"},
        dir, "");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = csv_rows(dir.read("run.csv"));
    ASSERT_EQ(rows.size(), hs.size());
    for (std::size_t t = 0; t < rows.size(); ++t) {
      SCOPED_TRACE(rows[t].at("time"));
      EXPECT_NEAR(std::stod(rows[t].at("hs")) / hs[t], 1.0, 0.02);
      EXPECT_NEAR(std::stod(rows[t].at("tp")), tp[t], 0.0005);
      if (std::string(estimator) != "closed-form") {
        EXPECT_LE(circular_gap(std::stod(rows[t].at("dp")), dp[t]), 1.0);
      }
    }
  }
}

// The same hours through NDBC's five text files and through the CDIP-layout
// file: the same archive lines, but for a principal direction (alpha2) that
// the second moments leave open by 180 degrees, and the same 2-D spectra.
TEST(CdipSample, SameSpectraAsNdbcsFiles) {
  Scratch ndbc, cdip;
  import_41010(ndbc);
  copy_samples(cdip, {kSample});
  ASSERT_EQ(run_import(cdip, {"--keep-flagged", kSample}).status, 0);

  std::map<int, DecodedHour> from_ndbc;
  for (const DecodedHour& h : decode_archive(ndbc.read("41010_19.02")))
    from_ndbc[rounded_stamp(h.date)] = h;
  const std::vector<DecodedHour> from_cdip = decode_archive(cdip.read("41010_19.02"));
  ASSERT_EQ(from_cdip.size(), 41u);
  int flipped = 0;
  for (const DecodedHour& c : from_cdip) {
    const auto n = from_ndbc.find(rounded_stamp(c.date));
    ASSERT_NE(n, from_ndbc.end());
    SCOPED_TRACE(n->first);
    ASSERT_EQ(c.nband, n->second.nband);
    for (int b = 1; b <= c.nband; ++b) {
      const BandSet& x = c.i_bands;
      const BandSet& y = n->second.i_bands;
      EXPECT_EQ(x.freq_hz[b], y.freq_hz[b]);
      EXPECT_EQ(x.energy_m2_hz[b], y.energy_m2_hz[b]);
      EXPECT_EQ(c.k_bands.energy_m2_hz[b], n->second.k_bands.energy_m2_hz[b]);
      EXPECT_EQ(x.r1[b], y.r1[b]);
      EXPECT_EQ(x.r2[b], y.r2[b]);
      EXPECT_EQ(x.alpha1_from_deg[b], y.alpha1_from_deg[b]);
      const float gap = std::fabs(x.alpha2_from_deg[b] - y.alpha2_from_deg[b]);
      EXPECT_TRUE(gap == 0.0f || gap == 180.0f) << "band " << b;
      flipped += gap != 0.0f;
    }
  }
  EXPECT_LE(flipped, 2);  // of 41 x 47 bands: only where alpha1 lies 90 degrees off

  const std::string answers = "41010_19.02\n0\n99999999\n0\n1\nspec2d.eng\n";
  ASSERT_EQ(run_tool(ndbc, answers).status, 0);
  ASSERT_EQ(run_tool(cdip, answers).status, 0);
  std::map<int, buoyspec::testing::Set2d> ndbc_sets;
  for (auto& s : buoyspec::testing::parse_2d(ndbc.read("spec2d.eng"))) ndbc_sets[s.stamp] = s;
  const auto cdip_sets = buoyspec::testing::parse_2d(cdip.read("spec2d.eng"));
  ASSERT_EQ(cdip_sets.size(), 41u);
  for (const auto& s : cdip_sets) {
    SCOPED_TRACE(s.header);
    const auto n = ndbc_sets.find(s.stamp);
    ASSERT_NE(n, ndbc_sets.end());
    ASSERT_EQ(s.bands.size(), n->second.bands.size());
    for (std::size_t b = 0; b < s.bands.size(); ++b)
      for (std::size_t k = 0; k < s.bands[b].values.size(); ++k)
        // Printed to 0.0001: equal, or one unit apart where the flipped
        // principal direction's rounding lands on the other side.
        ASSERT_NEAR(s.bands[b].values[k], n->second.bands[b].values[k], 1.0001e-4)
            << "band " << b << " direction " << k;
  }
}

std::string text_attribute(const std::string& path, const char* var_name, const char* att) {
  int id = -1, var = -1;
  std::size_t n = 0;
  std::string text;
  if (nc_open(path.c_str(), NC_NOWRITE, &id) != NC_NOERR) return text;
  if (nc_inq_varid(id, var_name, &var) == NC_NOERR && nc_inq_attlen(id, var, att, &n) == NC_NOERR) {
    text.resize(n);
    if (nc_get_att_text(id, var, att, text.data()) != NC_NOERR) text.clear();
  }
  nc_close(id);
  return text;
}

// The exports mark the hours from CDIP's files, and those CDIP flagged that
// were kept with their primary flag; the NetCDF export carries both of
// CDIP's flags of those hours. NDBC's hours are exported as before: no
// CDIP rows in the flags' attributes, no flag variables.
TEST(CdipSample, ExportsMarkTheFlaggedHours) {
  struct Case {
    const char* name;
    bool cdip;
    std::vector<std::string> import_args;
    std::size_t hours;
    std::map<std::string, std::string> flagged;  // the CSV's time -> the source flag's word
  };
  const Case cases[] = {
      {"CDIP's flagged hours left out", true, {kSample}, 39, {}},
      {"CDIP's flagged hours kept", true, {"--keep-flagged", kSample}, 41,
       {{"2019-02-08T06:00:00Z", "source_flagged_questionable"},
        {"2019-02-08T07:00:00Z", "source_flagged_bad"}}},
      {"NDBC's text files", false, {}, 99, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch dir;
    if (c.cdip) {
      copy_samples(dir, {kSample});
      ASSERT_EQ(run_import(dir, c.import_args).status, 0);
    } else {
      import_41010(dir);
    }
    const ToolResult r = buoyspec::testing::run_program(
        BUOYSPEC_EXE, {"-q", "--option", "0", "-o", "run.out", "--export", "csv,netcdf", "41010_19.02"},
        dir, "");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = csv_rows(dir.read("run.csv"));
    ASSERT_EQ(rows.size(), c.hours);
    std::vector<std::string> times;
    for (const auto& row : rows) {
      SCOPED_TRACE(row.at("time"));
      // "quality" and "quality flags" share their first word: the later
      // column, the flags' words, is the one kept.
      const std::string& words = row.at("quality");
      const auto it = c.flagged.find(row.at("time"));
      EXPECT_EQ(words.find("source_cdip") != std::string::npos, c.cdip) << words;
      EXPECT_EQ(words.find("source_flagged_") != std::string::npos, it != c.flagged.end()) << words;
      if (it != c.flagged.end()) {
        EXPECT_NE(words.find(it->second), std::string::npos) << words;
      }
      // CDIP's own flags, in their columns where any hour kept one.
      EXPECT_EQ(row.count("source_flag_primary") == 1, !c.flagged.empty());
      if (!c.flagged.empty()) {
        EXPECT_EQ(row.at("source_flag_primary"),
                  it == c.flagged.end()                        ? ""
                  : it->second == "source_flagged_questionable" ? "3"
                                                                : "4");
        EXPECT_EQ(row.at("source_flag_secondary"), it == c.flagged.end() ? "" : "0");
      }
      times.push_back(row.at("time"));
    }
    const std::string nc = (dir / "run.nc").string();
    EXPECT_EQ(text_attribute(nc, "quality", "flag_meanings").find("source_cdip") != std::string::npos,
              c.cdip);
    // The depth of CDIP's metaWaterDepth, through the station file.
    const auto depth = values_of(nc, "dpt");
    ASSERT_TRUE(depth && depth->size() == 1);
    EXPECT_EQ(depth->front(), c.cdip ? 890.0 : static_cast<double>(NC_FILL_FLOAT));
    const auto primary = values_of(nc, "source_flag_primary");
    const auto secondary = values_of(nc, "source_flag_secondary");
    ASSERT_EQ(primary.has_value(), !c.flagged.empty());
    ASSERT_EQ(secondary.has_value(), !c.flagged.empty());
    if (!primary) continue;
    ASSERT_EQ(primary->size(), times.size());
    for (std::size_t t = 0; t < times.size(); ++t) {
      const auto it = c.flagged.find(times[t]);
      const double expected = it == c.flagged.end() ? -32767
                             : it->second == "source_flagged_questionable" ? 3
                                                                            : 4;
      EXPECT_EQ((*primary)[t], expected) << times[t];
      EXPECT_EQ((*secondary)[t], it == c.flagged.end() ? -32767 : 0) << times[t];
    }
  }
}

// The tool takes CDIP's files directly as it takes NDBC's: the same hours,
// parameters and flags as through an import and its archive, with and
// without --keep-flagged, and the depth and CDIP's flags in the NetCDF file.
TEST(CdipSample, StraightToTheTool) {
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "--keep-flagged" : "by default");
    Scratch imported, direct;
    copy_samples(imported, {kSample});
    copy_samples(direct, {kSample});
    std::vector<std::string> import_args = {kSample};
    if (keep) import_args.insert(import_args.begin(), "--keep-flagged");
    ASSERT_EQ(run_import(imported, import_args).status, 0);
    const std::vector<std::string> run = {"-q", "--option", "0", "--export", "csv,netcdf"};
    std::vector<std::string> archive_args = run, file_args = run;
    archive_args.push_back("41010_19.02");
    if (keep) file_args.push_back("--keep-flagged");
    file_args.push_back(kSample);
    ASSERT_EQ(buoyspec::testing::run_program(BUOYSPEC_EXE, archive_args, imported, "").status, 0);
    const ToolResult r = buoyspec::testing::run_program(BUOYSPEC_EXE, file_args, direct, "");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(keep ? "2 sample(s) CDIP flagged kept" : "2 sample(s) CDIP flagged "
                                                                  "questionable (3), bad (4) or "
                                                                  "missing (9) left out"),
              std::string::npos)
        << r.err;
    const std::string name = "41010_20190208-20190210";
    EXPECT_EQ(direct.read(name + ".csv"), imported.read("41010_19.02.csv"));
    const std::string nc = (direct / (name + ".nc")).string();
    const auto depth = values_of(nc, "dpt");
    ASSERT_TRUE(depth && depth->size() == 1);
    EXPECT_EQ(depth->front(), 890.0);
    const auto primary = values_of(nc, "source_flag_primary");
    ASSERT_EQ(primary.has_value(), keep);
    if (keep) {
      ASSERT_EQ(primary->size(), 41u);
      EXPECT_EQ((*primary)[5], 3.0);
      EXPECT_EQ((*primary)[6], 4.0);
      EXPECT_EQ((*primary)[7], -32767.0);
    }
  }
}

}  // namespace
}  // namespace buoyspec::import_test
