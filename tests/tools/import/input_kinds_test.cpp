// Which kind of input a file is read as: its contents first (a text file's
// first line, a NetCDF file's variables), then its name; the name alone for
// a NetCDF file the library cannot read.

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fields/run_error.hpp"
#include "ingest/input_kinds.hpp"

namespace buoyspec::import {
namespace {

const std::vector<std::string> kNdbcVariables = {"time", "frequency", "latitude", "longitude",
                                                 "spectral_wave_density", "wave_spectrum_r1"};
const std::vector<std::string> kOtherVariables = {"waveTime", "waveFrequency",
                                                  "waveEnergyDensity", "waveA1Value"};

struct KindCase {
  const char* path;
  InputForm form;
  const char* first_line;                        // text
  const std::vector<std::string>* variables;     // NetCDF; null: the library cannot read it
  const char* kind;                              // its name, or null for none
};

TEST(ImportInputKinds, ContentsFirstThenTheName) {
  const KindCase cases[] = {
      // Text: the header tells, whatever the name.
      {"41010w2019.txt", InputForm::Text, "#YY  MM DD hh mm .0200 .0325", nullptr,
       "NDBC historical text"},
      {"download.dat", InputForm::Text, "YYYY MM DD hh WD   WSPD GST", nullptr,
       "NDBC historical text"},
      {"41010w2019.txt", InputForm::Text, "#YY  MM DD hh mm Sep_Freq  < spec_1 (freq_1) >",
       nullptr, "NDBC realtime text"},
      {"summary.dat", InputForm::Text, "#YY  MM DD hh mm WVHT  SwH  SwP  WWH  WWP SwD WWD",
       nullptr, "NDBC realtime text"},
      // Text without a header: the name.
      {"41010w2019.txt", InputForm::Text, "2019 02 06 00 40 0.1", nullptr,
       "NDBC historical text"},
      {"41010.swr1", InputForm::Text, "2019 02 06 00 40 0.1", nullptr, "NDBC realtime text"},
      {"42098w9999.nc", InputForm::Text, "no data", nullptr, nullptr},
      {"notes.csv", InputForm::Text, "station,when", nullptr, nullptr},
      // NetCDF: the variables tell, whatever the name.
      {"data.dat", InputForm::NetCdf, "", &kNdbcVariables, "NDBC spectral NetCDF"},
      {"41010w2019.txt", InputForm::NetCdf, "", &kNdbcVariables, "NDBC spectral NetCDF"},
      // Other variables: the name.
      {"42098w2015.nc", InputForm::NetCdf, "", &kOtherVariables, "NDBC spectral NetCDF"},
      {"42098h2015.txt", InputForm::NetCdf, "", &kOtherVariables, "NDBC spectral NetCDF"},
      {"cdip.nc", InputForm::NetCdf, "", &kOtherVariables, "NDBC spectral NetCDF"},
      {"cdip.dat", InputForm::NetCdf, "", &kOtherVariables, nullptr},
      // A file the library cannot read: the name alone.
      {"42098w2015.nc", InputForm::NetCdf, "", nullptr, "NDBC spectral NetCDF"},
      {"damaged.bin", InputForm::NetCdf, "", nullptr, nullptr},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(std::string(c.path) + ": " + c.first_line);
    const InputKind* kind = kind_of(c.form, {c.first_line, c.variables}, c.path);
    if (c.kind == nullptr) {
      EXPECT_EQ(kind, nullptr) << kind->name;
      continue;
    }
    ASSERT_NE(kind, nullptr);
    EXPECT_STREQ(kind->name, c.kind);
    EXPECT_EQ(kind->form, c.form);
  }
}

// A row added without what the dispatcher and its messages take from it
// would fail only on the first file that reaches it.
TEST(ImportInputKinds, EveryRowComplete) {
  std::set<std::string> names;
  for (const InputKind& kind : input_kinds()) {
    SCOPED_TRACE(kind.name != nullptr ? kind.name : "(no name)");
    ASSERT_NE(kind.name, nullptr);
    EXPECT_TRUE(names.insert(kind.name).second) << "a second row of this name";
    EXPECT_NE(kind.files, nullptr);
    EXPECT_NE(kind.by_contents, nullptr);
    EXPECT_NE(kind.by_name, nullptr);
    EXPECT_NE(kind.read, nullptr);
    EXPECT_EQ(kind.not_one != nullptr, kind.form == InputForm::NetCdf);
  }
}

// Before any file is read: the stations the names tell, and the names of
// files the importer refuses.
TEST(ImportInputKinds, NamesTellStationsAndRefuseTheSummary) {
  {
    Intake intake(false);
    check_names({"41010w2019part.txt.gz", "/data/41010.swdir", "spectra.txt", "41010.nc"},
                intake);
    EXPECT_EQ(intake.station(), std::optional<std::string>("41010"));
  }
  {
    Intake intake(false);
    check_names({"spectra.txt", "today.data_spec"}, intake);
    EXPECT_FALSE(intake.station().has_value());
  }
  {
    // The summary is left out: it tells no station.
    Intake intake(false);
    const std::vector<FileNotRead> left = check_names({"41099.spec", "41010w2019.txt"}, intake);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].path(), "41099.spec");
    EXPECT_EQ(std::string(left[0].what()).rfind(
                  "41099.spec: NDBC's realtime spectral summary (.spec)", 0),
              0u)
        << left[0].what();
    EXPECT_EQ(left_out_note(left[0]).rfind("left out 41099.spec: NDBC's realtime", 0), 0u);
    EXPECT_EQ(intake.station(), std::optional<std::string>("41010"));
  }
}

}  // namespace
}  // namespace buoyspec::import
