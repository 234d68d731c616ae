// The exports' table: its rows agree with themselves (what their exporters
// do is in exports_test.cpp); the files of an export that has one per band
// layout.
#include "output/export_formats.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "output/per_layout_files.hpp"

namespace buoyspec {
namespace {

TEST(ExportFormats, RowsAgreeWithThemselves) {
  std::set<std::string_view> names, flags, extensions;
  for (const ExportFormat& f : export_formats()) {
    SCOPED_TRACE(std::string(f.name));
    EXPECT_EQ(f.flag, "--" + std::string(f.name));
    EXPECT_TRUE(f.value_name == "FILE" || f.value_name == "DIR") << f.value_name;
    EXPECT_EQ(f.extension.substr(0, 1), ".");
    EXPECT_FALSE(f.title.empty());
    EXPECT_NE(f.make, nullptr);
    EXPECT_TRUE(names.insert(f.name).second);
    EXPECT_TRUE(flags.insert(f.flag).second);
    EXPECT_TRUE(extensions.insert(f.extension).second);
    // The help's flag column is 21 wide and its lines 80: "  --flag VALUE "
    // fits the column, every line of the text the rest.
    EXPECT_LE(2 + f.flag.size() + 1 + f.value_name.size() + 1, 21u);
    std::size_t start = 0;
    while (start <= f.help.size()) {
      const std::size_t end = std::min(f.help.find('\n', start), f.help.size());
      EXPECT_GT(end, start) << "an empty line of help";
      EXPECT_LE(end - start, 80u - 21u) << f.help.substr(start, end - start);
      start = end + 1;
    }
    // Looked up by its name and by its flag.
    EXPECT_EQ(export_format_named(f.name), &f);
    EXPECT_EQ(export_format_of_flag(f.flag), &f);
  }
  EXPECT_EQ(export_format_named("grib"), nullptr);
  EXPECT_EQ(export_format_named(""), nullptr);
  EXPECT_EQ(export_format_of_flag("--export"), nullptr);
  EXPECT_EQ(export_format_list(), "netcdf, swan, csv, ww3, tpar and xbeach");
}

// A file of the per-layout helper: its name, and how often it was staged.
struct LayoutFile {
  std::string path;
  int staged = 0;
  void stage() { ++staged; }
};

TEST(PerLayoutFiles, MadeWhenTheirLayoutFirstComes) {
  std::vector<std::string> made;
  PerLayoutFiles<LayoutFile> files("out/run.sp2", [&](const std::string& path) {
    made.push_back(path);
    return std::make_unique<LayoutFile>(LayoutFile{path});
  });
  EXPECT_TRUE(made.empty());
  EXPECT_EQ(files.path_of(2), "out/run-3.sp2");

  LayoutFile& first = files.of(nullptr);  // an hour before any layout
  EXPECT_EQ(first.path, "out/run.sp2");
  EXPECT_EQ(&files.of(0), &first);
  BandLayout second_layout;
  second_layout.index = 1;
  LayoutFile& second = files.of(&second_layout);
  EXPECT_EQ(second.path, "out/run-2.sp2");
  // A later layout brings the files of those before it.
  EXPECT_EQ(files.of(3).path, "out/run-4.sp2");
  EXPECT_EQ(made, (std::vector<std::string>{"out/run.sp2", "out/run-2.sp2", "out/run-3.sp2",
                                            "out/run-4.sp2"}));
  std::vector<std::string> seen;
  files.each([&](LayoutFile& f) {
    EXPECT_EQ(f.staged, 1) << f.path;
    seen.push_back(f.path);
  });
  EXPECT_EQ(seen, made);
}

}  // namespace
}  // namespace buoyspec
