// The CSV export's header and rows: ISO times across the century, empty
// cells for what an hour lacks, the flags as a number and as words, the
// *.dat columns of option 2.
#include "output/csv_export.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "support/sink_capture.hpp"

namespace buoyspec {
namespace {

// The stamp is YYMMDDHH held as a plain integer, so 19020601 is 2019-02-06 01:00. The tests start
// from this one complete hour and then blank or replace single fields; its flags are left alone
// and print as 0 with an empty word cell.
ExportHour hour_of(std::int32_t stamp) {
  ExportHour h;
  h.stamp = stamp;
  h.station = 41010;
  // In order hs, tp, tm01, tm02, dm, dp and dspr. They carry more digits than the file keeps, so
  // the rows also check rounding: 1.90515 prints as 1.9052 and 27.2449 as 27.24.
  h.params = {1.90515f, 9.0909f, 7.5111f, 7.1429f, 27.2449f, 29.0f, 33.2212f, false, false};
  h.wind_speed_ms = 7.25f;
  h.wind_from_deg = 292.0f;
  return h;
}

TEST(CsvFile, HeaderAndRows) {
  testing::SinkCapture capture;
  const CsvWriter w(/*boundary_columns=*/false);
  w.write_head(capture.sink());
  w.write_hour(capture.sink(), hour_of(19020601));
  ExportHour calm = hour_of(99123123);
  // NaN marks an absent value and must give an empty cell, never the text "nan". The flag is set
  // by hand beside it and supplies the 2048 and its word.
  calm.wind_speed_ms = NAN;
  calm.wind_from_deg = NAN;
  calm.flags = kFlagWindUnknown;
  w.write_hour(capture.sink(), calm);
  // As an integer the year 01 loses its leading zero, leaving seven digits for 2001-01-01 00:00.
  // With 99 read as 1999 above, the rows cover both sides of the century.
  ExportHour no_set = hour_of(1010100);
  // Shorter station numbers are padded to five digits, here 04004.
  no_set.station = 4004;
  // Default parameters leave all seven wave cells empty, while the wind from hour_of still prints.
  no_set.params = BuoyParameters{};
  w.write_hour(capture.sink(), no_set);
  // No direction: the directions empty, the flags say why.
  ExportHour undirected = hour_of(19020602);
  undirected.params.mean_from_deg = undirected.params.peak_from_deg = NAN;
  undirected.params.spread_deg = NAN;
  // The number is the sum of the four masks, 4096 + 1024 + 256 + 1 = 5377. The words share one
  // cell, parted by spaces, so they add no columns.
  undirected.flags = kFlagNoDirection | kFlagSourceRealtime | kFlagGapBefore |
                     kFlagWindHeightAdjusted;
  w.write_hour(capture.sink(), undirected);
  EXPECT_EQ(capture.text(),
            "time [UTC],station,hs [m],tp [s],tm01 [s],tm02 [s],dm [degree],dp [degree],"
            "dspr [degree],wspd [m/s],wdir [degree],quality,quality flags\n"
            "2019-02-06T01:00:00Z,41010,1.9052,9.091,7.511,7.143,27.24,29.00,33.22,7.25,292.0,0,\n"
            "1999-12-31T23:00:00Z,41010,1.9052,9.091,7.511,7.143,27.24,29.00,33.22,,,2048,"
            "wind_unknown\n"
            "2001-01-01T00:00:00Z,04004,,,,,,,,7.25,292.0,0,\n"
            "2019-02-06T02:00:00Z,41010,1.9052,9.091,7.511,7.143,,,,7.25,292.0,5377,"
            "no_direction source_realtime_rounded gap_before wind_from_adjusted_height\n");
}

TEST(CsvFile, BoundaryColumnsOfOption2) {
  testing::SinkCapture capture;
  const CsvWriter w(/*boundary_columns=*/true);
  w.write_head(capture.sink());
  ExportHour h = hour_of(19020601);
  // 99 and 999 stand for a missing wind speed and direction here and must come out as empty cells.
  // The hour's own wind, 7.25 and 292, is separate and still prints.
  const WaveRow dat{1.25f, 9.5f, 7.0f, 251.5f, 99.0f, 999.0f};  // no wind in the *.dat row
  h.boundary_row = &dat;
  w.write_hour(capture.sink(), h);
  // Null still writes six empty cells, so the row keeps as many columns as the header.
  h.boundary_row = nullptr;  // an hour without a set
  w.write_hour(capture.sink(), h);
  EXPECT_EQ(capture.text(),
            "time [UTC],station,hs [m],tp [s],tm01 [s],tm02 [s],dm [degree],dp [degree],"
            "dspr [degree],wspd [m/s],wdir [degree],quality,quality flags,boundary hs [m],"
            "boundary tp [s],boundary tm [s],boundary dir [degree],boundary wspd [m/s],"
            "boundary wdir [degree]\n"
            "2019-02-06T01:00:00Z,41010,1.9052,9.091,7.511,7.143,27.24,29.00,33.22,7.25,292.0,0,,"
            "1.2500,9.500,7.000,251.50,,\n"
            "2019-02-06T01:00:00Z,41010,1.9052,9.091,7.511,7.143,27.24,29.00,33.22,7.25,292.0,0,,"
            ",,,,,\n");
}

// The wave systems' columns: the split's, then three partitions', empty
// where the hour has fewer partitions or none, and the class in words.
TEST(CsvFile, SystemsColumns) {
  testing::SinkCapture capture;
  const CsvWriter w(/*boundary_columns=*/false, /*split=*/true, /*partitions=*/true);
  w.write_head(capture.sink());
  ExportHour h = hour_of(19020601);
  SeaSwell split;
  // The source prints as a word: Input as ndbc, WindFloor as wind_floor.
  split.separation = {0.188f, SeparationSource::Input};
  // hs, tp, tm01, tm02, dm, dp, dspr: the sea without a mean direction.
  split.sea = {0.5f, 3.8462f, 3.5f, 250.6f, NAN, 55.3f, 40.0f, false, false};
  // Only hs, tp, tm01, dm and dspr have columns for sea and swell. The tm02 of 91.06 and dp of
  // 54.54 must therefore appear nowhere in the row.
  split.swell = {1.25f, 8.3333f, 7.2f, 91.06f, 92.0f, 54.54f, 30.0f, false, false};
  HourPartitions parts;
  // With two partitions set, the third one's six cells stay empty.
  parts.count = 2;
  // The columns put dp before dm, the reverse of the struct's order: 91.98 comes first, then
  // 85.10.
  parts.parts[0].params = {1.1f, 8.3333f, 7.0f, 7.0f, 85.1f, 91.98f, 36.34f, false, false};
  parts.parts[0].kind = PartitionClass::Swell;
  parts.parts[1].params = {0.45f, 4.0f, 3.6f, 3.5f, 262.46f, 247.32f, 34.32f, false, false};
  parts.parts[1].kind = PartitionClass::WindSea;
  // The hour holds pointers, so the later edits to parts and split reach the next row without
  // being assigned again.
  h.sea_swell = &split;
  h.partitions = &parts;
  w.write_hour(capture.sink(), h);
  // An unknown class is an empty cell, while the partition's numbers still print.
  parts.parts[1].kind = PartitionClass::Unknown;  // no wind
  split.separation.source = SeparationSource::WindFloor;
  w.write_hour(capture.sink(), h);
  // Without either pointer the 12 split cells and 18 partition cells are all written empty.
  h.sea_swell = nullptr;  // an hour without a set
  h.partitions = nullptr;
  w.write_hour(capture.sink(), h);
  const std::string head =
      "time [UTC],station,hs [m],tp [s],tm01 [s],tm02 [s],dm [degree],dp [degree],"
      "dspr [degree],wspd [m/s],wdir [degree],quality,quality flags,fsep [Hz],fsep source,"
      "hs sea [m],tp sea [s],tm01 sea [s],dm sea [degree],dspr sea [degree],hs swell [m],"
      "tp swell [s],tm01 swell [s],dm swell [degree],dspr swell [degree],"
      "part1 hs [m],part1 tp [s],part1 dp [degree],part1 dm [degree],part1 dspr [degree],part1 class,"
      "part2 hs [m],part2 tp [s],part2 dp [degree],part2 dm [degree],part2 dspr [degree],part2 class,"
      "part3 hs [m],part3 tp [s],part3 dp [degree],part3 dm [degree],part3 dspr [degree],part3 class\n";
  // Ends after the comma that follows the quality number, so the first comma of each continuation
  // closes an empty flags cell.
  const std::string row = "2019-02-06T01:00:00Z,41010,1.9052,9.091,7.511,7.143,27.24,29.00,33.22,7.25,292.0,0,";
  EXPECT_EQ(capture.text(),
            head + row +
                ",0.1880,ndbc,0.5000,3.846,3.500,,40.00,1.2500,8.333,7.200,92.00,30.00,"
                "1.1000,8.333,91.98,85.10,36.34,swell,0.4500,4.000,247.32,262.46,34.32,wind_sea,"
                ",,,,,\n" +
                row +
                ",0.1880,wind_floor,0.5000,3.846,3.500,,40.00,1.2500,8.333,7.200,92.00,30.00,"
                "1.1000,8.333,91.98,85.10,36.34,swell,0.4500,4.000,247.32,262.46,34.32,,"
                ",,,,,\n" +
                row + ",,,,,,,,,,,,,,,,,,,,,,,,,,,,,,\n");
}

}  // namespace
}  // namespace buoyspec
