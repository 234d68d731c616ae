// One whole run of the tool from one input, for libFuzzer and for the corpus
// replay of the test suite.
//
// An input is the dialogue answers, a line "%%", then the bytes of the
// archive:
//
//     arch
//     0
//     99999999
//     0
//     0
//     run.out
//     %%
//     NDBC     A46042 9511010000 ...
//
// The archive part is written to the file "arch" in a private scratch
// directory, the process works in that directory, and the run takes its
// answers from memory. Without a "%%" line the whole input is the answers
// and the archive is empty.
//
// Safety: the answers name the files the run opens, so an input whose
// answers hold a '/' is passed over. Every other name stays inside the
// scratch directory, which is emptied after every run.
//
// Beyond crashes, leaks and undefined behaviour, every run is checked for
// what the tool promises whatever its input: exit status 0 or 1; status 1
// with one "buoyspec: " line on standard error (besides warnings) and no
// summary; status 0 with nothing but warnings on standard error, the summary at the end of the console and only
// complete lines in the files written, each output a file of its own; a
// failed run leaves the earlier files under every name it could write as
// they were, and no temporary file; the archive byte-for-byte unchanged;
// nothing but plain files left behind; no file descriptor left open; and the
// same result when the input is run a second time. A broken promise aborts
// with a message.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <vector>

#include "driver/run.hpp"

namespace {

constexpr const char* kArchiveName = "arch";
constexpr std::string_view kSeparator = "%%\n";

std::string g_scratch;  // absolute path of the scratch directory
int g_console = -1;     // memory files for the console and standard error
int g_error = -1;

[[noreturn]] void broken(const char* what, std::string_view detail = {}) {
  std::fprintf(stderr, "buoyspec fuzz: %s\n", what);
  if (!detail.empty())
    std::fprintf(stderr, "--- detail ---\n%.*s\n--------------\n", static_cast<int>(detail.size()),
                 detail.data());
  std::abort();
}

[[noreturn]] void setup_failed(const char* what) {
  std::fprintf(stderr, "buoyspec fuzz: %s: %s\n", what, std::strerror(errno));
  std::exit(2);
}

bool write_file(const char* name, std::string_view bytes) {
  int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n <= 0) {
      ::close(fd);
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return ::close(fd) == 0;
}

bool read_fd(int fd, std::string& text) {
  text.clear();
  char buf[65536];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    text.append(buf, static_cast<std::size_t>(n));
  }
}

bool read_file(const char* name, std::string& text) {
  int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = read_fd(fd, text);
  ::close(fd);
  return ok;
}

// Whatever a memory file holds, from the start; then empties it.
std::string take(int fd) {
  std::string text;
  if (::lseek(fd, 0, SEEK_SET) < 0 || !read_fd(fd, text)) setup_failed("cannot read back a memory file");
  if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) < 0) setup_failed("cannot reset a memory file");
  return text;
}

std::vector<std::string> scratch_entries() {
  std::vector<std::string> names;
  DIR* dir = ::opendir(".");
  if (dir == nullptr) setup_failed("cannot list the scratch directory");
  while (dirent* e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

// Runs leave only plain files (the tool makes no directories), so unlinking
// every entry empties the directory.
void empty_scratch() {
  for (const std::string& name : scratch_entries())
    if (::unlink(name.c_str()) != 0) setup_failed("cannot empty the scratch directory");
}

void remove_scratch() {
  if (g_scratch.empty()) return;
  empty_scratch();
  if (::chdir("/") == 0) ::rmdir(g_scratch.c_str());
}

int lowest_free_fd() {
  int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (fd < 0) setup_failed("cannot open /dev/null");
  ::close(fd);
  return fd;
}

int memory_file(const char* name) {
  int fd = ::memfd_create(name, MFD_CLOEXEC);
  if (fd < 0) setup_failed("memfd_create");
  return fd;
}

bool ends_with(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Everything a run leaves: exit status, console, standard error and the
// files of the scratch directory other than the archive.
struct Outcome {
  int status = -1;
  std::string console, error;
  std::map<std::string, std::string> files;
  std::map<std::string, std::string> earlier;  // the files there before the run
};

// The names the answers could make the run write: every answer line taken
// as a name (the dialogue's 30 characters without trailing blanks) and the
// *.out, *.txt and *.dat names the dialogue derives from it.
std::vector<std::string> possible_outputs(std::string_view answers) {
  std::vector<std::string> names;
  std::size_t p = 0;
  while (p < answers.size()) {
    std::size_t end = answers.find('\n', p);
    if (end == std::string_view::npos) end = answers.size();
    std::string name(answers.substr(p, std::min<std::size_t>(end - p, 30)));
    p = end + 1;
    if (!name.empty() && name.back() == '\r') name.pop_back();
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (name.empty() || name.find('\0') != std::string::npos || name == kArchiveName ||
        name == "." || name == "..")
      continue;
    names.push_back(name);
    const std::size_t dot = name.find('.');
    for (const char* ext : {"out", "txt", "dat"}) {
      std::string derived = name;
      if (dot == std::string::npos) {
        derived += std::string(".") + ext;
      } else {
        derived.resize(std::max(derived.size(), dot + 4), ' ');
        derived.replace(dot + 1, 3, ext);
        while (!derived.empty() && derived.back() == ' ') derived.pop_back();
      }
      if (derived != kArchiveName && derived.size() <= 30) names.push_back(derived);
    }
  }
  return names;
}

Outcome run_once(std::string_view archive, std::string_view answers) {
  empty_scratch();
  if (!write_file(kArchiveName, archive)) setup_failed("cannot write the archive file");
  // An earlier result under every name the run could write: a failed run
  // must leave each as it was.
  Outcome o;
  for (const std::string& name : possible_outputs(answers)) {
    const std::string text = "an earlier result: " + name + "\n";
    if (o.earlier.count(name) || !write_file(name.c_str(), text)) continue;
    o.earlier[name] = text;
  }
  const int free_fd = lowest_free_fd();

  buoyspec::RunIo io;
  io.answers_from_text = true;
  io.answers_text = answers;
  io.console_fd = g_console;
  io.error_fd = g_error;
  o.status = buoyspec::run_tool(io);
  o.console = take(g_console);
  o.error = take(g_error);

  const std::string detail = "answers:\n" + std::string(answers) + "\nstandard error:\n" + o.error;
  if (lowest_free_fd() != free_fd) broken("the run left a file descriptor open", detail);
  std::string now;
  if (!read_file(kArchiveName, now)) broken("archive file gone after the run", detail);
  if (now != archive) broken("archive file changed by the run", detail);
  for (const std::string& name : scratch_entries()) {
    if (name == kArchiveName) continue;
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
      broken("a run left something other than a plain file", name);
    if (!read_file(name.c_str(), o.files[name])) broken("cannot read back an output file", name);
  }
  return o;
}

// Standard error without its warning lines, which any run may write.
std::string without_warnings(const std::string& error) {
  std::string rest;
  std::size_t start = 0;
  while (start < error.size()) {
    std::size_t end = error.find('\n', start);
    end = end == std::string::npos ? error.size() : end + 1;
    const std::string_view line(error.data() + start, end - start);
    if (line.rfind("buoyspec: warning: ", 0) != 0 || line.back() != '\n') rest.append(line);
    start = end;
  }
  return rest;
}

void check_outcome(const Outcome& o, std::string_view answers) {
  const std::string detail = "answers:\n" + std::string(answers) + "\nstandard error:\n" + o.error;
  if (o.status != 0 && o.status != 1) broken("exit status neither 0 nor 1", detail);
  const std::string_view console = o.console;
  const std::size_t at = console.rfind("\n station id number = ");
  const std::string error = without_warnings(o.error);
  for (const auto& [name, text] : o.files)
    if (name[0] == '.' && name.find(".tmp-") != std::string::npos)
      broken("a run left a temporary file behind", name);
  if (o.status == 1) {
    if (error.rfind("buoyspec: ", 0) != 0 || error.find('\n') != error.size() - 1)
      broken("a failed run must leave one \"buoyspec: \" line on standard error", detail);
    if (at != std::string_view::npos) broken("summary printed by a failed run", detail);
    if (o.files != o.earlier) broken("a failed run changed the earlier files", detail);
    return;
  }
  if (!error.empty()) broken("standard error holds more than warnings after a successful run", detail);
  // The summary: station, then the two stamps, at the very end.
  const std::size_t second = at == std::string_view::npos ? at : console.find('\n', at + 1);
  if (second == std::string_view::npos ||
      console.substr(second + 1).rfind(" ending wave parameter time stamp = ", 0) != 0 ||
      !ends_with(console, "\n"))
    broken("a successful run must end with the summary", detail);
  for (const auto& [name, text] : o.files)
    if (!text.empty() && text.back() != '\n')
      broken("a successful run left an output file ending inside a line", name);
  // The dialogue names every output it opens on a line of its own ("***
  // Output ..." or "    Output ..."); each must be a file of its own.
  std::size_t outputs = 0;
  for (std::size_t p = 0; p < console.size();) {
    std::size_t end = console.find('\n', p);
    if (end == std::string_view::npos) end = console.size();
    std::string_view line = console.substr(p, end - p);
    if (line.rfind(" *** Output ", 0) == 0 || line.rfind("     Output ", 0) == 0) ++outputs;
    p = end + 1;
  }
  // The files the run wrote: new ones, and earlier ones it replaced.
  std::size_t written = 0;
  for (const auto& [name, text] : o.files) {
    auto old = o.earlier.find(name);
    if (old == o.earlier.end() || old->second != text) ++written;
  }
  if (written != outputs)
    broken("the outputs of a successful run are not files of their own", detail);
}

// The scratch directory is made and entered before the first run, not in
// LLVMFuzzerInitialize: libFuzzer still resolves the corpus and log paths
// of its command line after that call.
void enter_scratch() {
  const char* base = std::getenv("BUOYSPEC_FUZZ_DIR");
  struct stat st {};
  if (base == nullptr) base = (::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode)) ? "/dev/shm" : "/tmp";
  std::string pattern = std::string(base) + "/buoyspec-fuzz-XXXXXX";
  std::vector<char> path(pattern.begin(), pattern.end());
  path.push_back('\0');
  if (::mkdtemp(path.data()) == nullptr) setup_failed("cannot create the scratch directory");
  g_scratch = path.data();
  if (::chdir(g_scratch.c_str()) != 0) setup_failed("cannot enter the scratch directory");
  std::atexit(remove_scratch);
  g_console = memory_file("console");
  g_error = memory_file("error");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view answers = input;
  std::string_view archive;
  std::size_t sep = input.rfind(kSeparator, 0) == 0 ? 0 : input.find("\n%%\n");
  if (sep != std::string_view::npos) {
    std::size_t answers_end = sep == 0 ? 0 : sep + 1;
    answers = input.substr(0, answers_end);
    archive = input.substr(answers_end + kSeparator.size());
  }
  // Names with a '/' could reach outside the scratch directory.
  if (answers.find('/') != std::string_view::npos) return -1;
  if (g_scratch.empty()) enter_scratch();

  // The same input twice must give the same result: nothing may carry over
  // from one run to the next, and nothing may depend on memory left unset.
  const Outcome first = run_once(archive, answers);
  check_outcome(first, answers);
  const Outcome second = run_once(archive, answers);
  if (second.status != first.status || second.console != first.console ||
      second.error != first.error || second.files != first.files)
    broken("the same input gave another result the second time", answers);
  empty_scratch();
  return 0;
}
