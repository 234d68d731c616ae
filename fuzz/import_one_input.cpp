// One whole run of buoyspec-import from one input, for libFuzzer and for the
// replay of its corpus in the test suite.
//
// An input is one or more files separated by lines "%%". The first byte of
// each names the file (its kind as NDBC names it), the rest is its bytes:
//
//     0#YY  MM DD hh mm .0800 .0900        -> 41010w2019.txt
//     2019 02 06 00 40 0.50 2.00
//     %%
//     7#YY  MM DD hh mm alpha1_1 (freq_1) ...  -> 41010.swdir
//
// '0'..'5' the historical w d i j k h files, '6'..';' the realtime
// .data_spec .swdir .swdir2 .swr1 .swr2 .txt, '<' a name that tells
// nothing, '=' 41010w2019.txt.gz (any other byte counts modulo 14). The
// files are written into a private scratch directory, which the run works
// in (with --anemometer-height 4 --position 1,2 --station 41010).
//
// A file whose bytes begin with a NetCDF or HDF5 signature is named
// 41010w2019.nc, whatever its first byte: NDBC's spectral NetCDF files go
// through the netCDF library and the importer's checks before and after it.
// The libFuzzer target reads them in its own process, so that the coverage
// sees the reading and a crash of the library is a finding; the replay of
// the corpus reads them in a child, as the program does.
//
// The importer's own readers are fuzzed too: the gzip and plain text input,
// the historical and realtime tables, the checks, the hours and the archive
// writer.
//
// Beyond crashes, leaks and undefined behaviour, every run is checked for
// what the importer promises whatever its input: exit status 0, 1 or 2;
// a failed run prints nothing on standard output, one error line (besides
// notes and the hint to --help) and leaves the directory as it was; a
// successful run names every file it wrote, each ends with a complete line
// and every line of an archive reads back with the tool's own decoders;
// standard error never carries a raw control byte; no temporary file and no
// file descriptor is left; the same input gives the same result twice.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "archive/line_decoder.hpp"
#include "fields/child_reader.hpp"
#include "fields/run_error.hpp"
#include "formats/separation_file.hpp"
#include "import.hpp"

namespace {

constexpr std::string_view kSeparator = "\n%%\n";
constexpr const char* kNames[] = {
    "41010w2019.txt",  "41010d2019.txt", "41010i2019.txt",  "41010j2019.txt", "41010k2019.txt",
    "41010h2019.txt",  "41010.data_spec", "41010.swdir",    "41010.swdir2",   "41010.swr1",
    "41010.swr2",      "41010.txt",      "unnamed.dat",     "41010w2019.txt.gz"};
constexpr std::size_t kKinds = sizeof kNames / sizeof kNames[0];

std::string g_scratch;

[[noreturn]] void broken(const char* what, const std::string& detail = {}) {
  std::fprintf(stderr, "buoyspec-import fuzz: %s\n", what);
  if (!detail.empty()) std::fprintf(stderr, "--- detail ---\n%s\n--------------\n", detail.c_str());
  std::abort();
}

[[noreturn]] void setup_failed(const char* what) {
  std::fprintf(stderr, "buoyspec-import fuzz: %s: %s\n", what, std::strerror(errno));
  std::exit(2);
}

bool write_file(const std::string& name, std::string_view bytes) {
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n <= 0) {
      ::close(fd);
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return ::close(fd) == 0;
}

bool read_file(const std::string& name, std::string& text) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  text.clear();
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      return n == 0;
    }
    text.append(buf, static_cast<std::size_t>(n));
  }
}

// Every entry of the scratch directory with its bytes ("(dir)" for what is
// not a plain file).
std::map<std::string, std::string> entries() {
  std::map<std::string, std::string> files;
  DIR* dir = ::opendir(".");
  if (dir == nullptr) setup_failed("cannot list the scratch directory");
  while (dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      files[name] = "(not a plain file)";
      continue;
    }
    if (!read_file(name, files[name])) setup_failed("cannot read back a file");
  }
  ::closedir(dir);
  return files;
}

void empty_scratch() {
  for (const auto& [name, bytes] : entries())
    if (::unlink(name.c_str()) != 0) setup_failed("cannot empty the scratch directory");
}

void remove_scratch() {
  if (g_scratch.empty()) return;
  empty_scratch();
  if (::chdir("/") == 0) ::rmdir(g_scratch.c_str());
}

void enter_scratch() {
  const char* base = std::getenv("BUOYSPEC_FUZZ_DIR");
  struct stat st {};
  if (base == nullptr)
    base = (::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode)) ? "/dev/shm" : "/tmp";
  std::string pattern = std::string(base) + "/buoyspec-import-fuzz-XXXXXX";
  std::vector<char> path(pattern.begin(), pattern.end());
  path.push_back('\0');
  if (::mkdtemp(path.data()) == nullptr) setup_failed("cannot create the scratch directory");
  g_scratch = path.data();
  if (::chdir(g_scratch.c_str()) != 0) setup_failed("cannot enter the scratch directory");
  std::atexit(remove_scratch);
}

int lowest_free_fd() {
  const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (fd < 0) setup_failed("cannot open /dev/null");
  ::close(fd);
  return fd;
}

bool netcdf_signature(std::string_view b) {
  return (b.size() >= 3 && b.substr(0, 3) == "CDF") ||
         (b.size() >= 4 && b.substr(0, 4) == "\x89HDF");
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

struct Outcome {
  int status = -1;
  std::string out, err;
  std::map<std::string, std::string> files;
};

// Every line of an archive the run wrote reads with the tool's decoders.
void check_archive(const std::string& name, const std::string& text, const std::string& detail) {
  static const buoyspec::LineDecoder decoder;
  long number = 0;
  for (const std::string& line : lines_of(text)) {
    ++number;
    const buoyspec::TextOrigin origin{name.c_str(), number, 1};
    try {
      const buoyspec::EnvelopeRecord envelope = decoder.envelope(line, origin);
      buoyspec::BandSet bands;
      switch (envelope.type) {
        case 'A':
          decoder.a_tail(envelope.tail, origin);
          break;
        case 'B':
          decoder.b_tail(envelope.tail, origin);
          break;
        case 'I': {
          const buoyspec::SpectralTail t = decoder.i_tail(envelope.tail, origin);
          decoder.store_i_bands(t.band_text, origin, t.band_count, 1, bands);
          break;
        }
        case 'K': {
          const buoyspec::SpectralTail t = decoder.k_tail(envelope.tail, origin);
          decoder.store_k_bands(t.band_text, origin, t.band_count, 1, bands);
          break;
        }
        default:
          broken("an archive line of an unknown type", detail + "\n" + line);
      }
    } catch (const buoyspec::RunError& e) {
      broken("an archive line the tool cannot read", detail + "\n" + line + "\n" + e.what());
    }
  }
}

Outcome run_once(const std::map<std::string, std::string>& inputs,
                 const std::vector<std::string>& names) {
  empty_scratch();
  for (const auto& [name, bytes] : inputs)
    if (!write_file(name, bytes)) setup_failed("cannot write an input file");
  const int free_fd = lowest_free_fd();
  std::vector<std::string> args = {"--anemometer-height", "4", "--position", "1,2",
                                   "--station", "41010"};
  args.insert(args.end(), names.begin(), names.end());
  std::ostringstream out, err;
  Outcome o;
  o.status = buoyspec::import::run_import(args, out, err);
  o.out = out.str();
  o.err = err.str();
  const std::string detail = "standard output:\n" + o.out + "\nstandard error:\n" + o.err;
  if (lowest_free_fd() != free_fd) broken("the run left a file descriptor open", detail);
  o.files = entries();
  for (const auto& [name, bytes] : inputs) {
    auto it = o.files.find(name);
    if (it == o.files.end() || it->second != bytes) broken("an input file changed", detail);
    o.files.erase(it);
  }
  for (const auto& [name, bytes] : o.files)
    if (name[0] == '.') broken("a temporary file was left", detail + "\n" + name);
  return o;
}

void check_outcome(const Outcome& o) {
  const std::string detail = "standard output:\n" + o.out + "\nstandard error:\n" + o.err;
  if (o.status < 0 || o.status > 2) broken("exit status neither 0, 1 nor 2", detail);
  for (char c : o.err) {
    const auto u = static_cast<unsigned char>(c);
    if ((u < 0x20 && c != '\n') || u >= 0x7f) broken("a raw byte on standard error", detail);
  }
  if (!o.err.empty() && o.err.back() != '\n') broken("standard error ends inside a line", detail);
  std::size_t errors = 0;
  for (const std::string& line : lines_of(o.err)) {
    if (line.rfind("buoyspec-import: note: ", 0) == 0) continue;
    if (o.status == 2 && line.rfind("Try 'buoyspec-import --help'", 0) == 0) continue;
    if (line.rfind("buoyspec-import: ", 0) != 0) broken("a line on standard error of no kind", detail);
    ++errors;
  }
  if (o.status != 0) {
    if (errors != 1) broken("a failed run must say one thing", detail);
    if (!o.out.empty()) broken("a failed run printed a report", detail);
    if (!o.files.empty()) broken("a failed run left files", detail);
    return;
  }
  if (errors != 0) broken("a successful run printed an error", detail);
  std::size_t named = 0;
  for (const std::string& line : lines_of(o.out)) {
    const std::size_t colon = line.find(": ");
    if (colon == std::string::npos) broken("a report line without a file name", detail);
    const std::string name = line.substr(0, colon);
    auto it = o.files.find(name);
    if (it == o.files.end()) broken("the report names a file that is not there", detail);
    if (it->second.empty() || it->second.back() != '\n')
      broken("a written file ends inside a line", detail + "\n" + name);
    if (name.size() > 5 && name.substr(name.size() - 5) == ".fsep") {
      // NDBC's separation frequencies beside an archive file: they read back.
      std::string why;
      if (!buoyspec::parse_separation_file(it->second, why))
        broken("a separation file that does not read back", detail + "\n" + name + ": " + why);
    } else if (name.find('_') != std::string::npos) {
      check_archive(name, it->second, detail);
    }
    ++named;
  }
  if (named != o.files.size()) broken("the run wrote files its report does not name", detail);
}

}  // namespace

// The netCDF and HDF5 libraries keep state of their own for the process,
// and leak some of a file they refuse: the program reads each file in a
// child that ends, so nothing adds up there.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libnetcdf.so\nleak:libhdf5_serial.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::map<std::string, std::string> inputs;
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start < input.size()) {
    std::size_t end = input.find(kSeparator, start);
    if (end == std::string_view::npos) end = input.size();
    const std::string_view section = input.substr(start, end - start);
    start = end == input.size() ? end : end + kSeparator.size();
    if (section.empty()) continue;
    const auto kind = static_cast<std::size_t>(static_cast<unsigned char>(section[0] - '0')) % kKinds;
    const std::string_view bytes = section.substr(1);
    std::string name = netcdf_signature(bytes) ? "41010w2019.nc" : kNames[kind];
    if (inputs.count(name) != 0) name = "copy" + std::to_string(names.size()) + "-" + name;
    inputs[name] = std::string(bytes);
    names.push_back(name);
  }
  if (names.empty()) return -1;
  if (g_scratch.empty()) {
#ifdef BUOYSPEC_READ_IN_PROCESS
    buoyspec::set_child_readers_in_process(true);
#endif
    enter_scratch();
  }
  const Outcome first = run_once(inputs, names);
  check_outcome(first);
  const Outcome second = run_once(inputs, names);
  if (second.status != first.status || second.out != first.out || second.err != first.err ||
      second.files != first.files)
    broken("the same input gave another result the second time", first.err);
  empty_scratch();
  return 0;
}
