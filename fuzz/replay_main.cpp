// Replays saved fuzz inputs through the fuzz target without libFuzzer, so
// that the normal build (any compiler) runs the corpus as a test:
//
//     buoyspec_fuzz_replay fuzz/corpus [more files or directories ...]
//
// Each argument is a file or a directory of files (not descended into). A
// broken promise aborts, as under the fuzzer; an argument that names nothing
// readable, or no input at all, is an error.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i) {
    // Absolute paths: the fuzz target works in its own scratch directory.
    fs::path arg = fs::absolute(argv[i]);
    std::error_code ec;
    if (fs::is_directory(arg, ec)) {
      std::vector<fs::path> files;
      for (const fs::directory_entry& e : fs::directory_iterator(arg, ec))
        if (e.is_regular_file()) files.push_back(e.path());
      std::sort(files.begin(), files.end());
      inputs.insert(inputs.end(), files.begin(), files.end());
    } else if (fs::is_regular_file(arg, ec)) {
      inputs.push_back(arg);
    } else {
      std::fprintf(stderr, "buoyspec_fuzz_replay: %s: no such file or directory\n", argv[i]);
      return 1;
    }
  }
  if (inputs.empty()) {
    std::fprintf(stderr, "buoyspec_fuzz_replay: no inputs\n");
    return 1;
  }
  std::vector<std::string> bytes;
  for (const fs::path& p : inputs) {
    std::ifstream file(p, std::ios::binary);
    if (!file) {
      std::fprintf(stderr, "buoyspec_fuzz_replay: cannot read %s\n", p.c_str());
      return 1;
    }
    bytes.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  int run = 0, passed_over = 0;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    std::fprintf(stderr, "%s\n", inputs[i].filename().c_str());
    const std::string& b = bytes[i];
    int rc = LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(b.data()), b.size());
    if (rc == 0)
      ++run;
    else
      ++passed_over;
  }
  std::printf("replayed %d inputs (%d passed over)\n", run, passed_over);
  return 0;
}
