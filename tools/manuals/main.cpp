// buoyspec-manuals: writes the manual page and the bash completion of every
// program from its option table, the one its --help is made from:
//   buoyspec-manuals VERSION DIR   writes DIR/man/PROGRAM.1 and
//                                  DIR/completion/PROGRAM for each program
// The build runs it; `make install` puts the files in place.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/command_line_kit.hpp"
#include "driver/command_line.hpp"
#include "fields/run_error.hpp"
#include "fields/staged_file.hpp"
#include "gen/options.hpp"
#include "import/options.hpp"
#include "plot/options.hpp"

namespace {

void write_file(const std::filesystem::path& path, const std::string& text) {
  buoyspec::StagedFile file;
  file.create(path.string(), buoyspec::printable(path.string()));
  std::size_t at = 0;
  while (at < text.size()) {
    const ssize_t n = ::write(file.fd(), text.data() + at, text.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw buoyspec::RunError("cannot write " + path.string() + ": " + std::strerror(errno));
    at += static_cast<std::size_t>(n);
  }
  if (::close(file.release_fd()) != 0)
    throw buoyspec::RunError("cannot write " + path.string() + ": " + std::strerror(errno));
  file.commit();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: buoyspec-manuals VERSION DIR\n", stderr);
    return buoyspec::kExitUsage;
  }
  const std::string version = argv[1];
  const std::filesystem::path dir = argv[2];
  const std::vector<const buoyspec::cli::Program*> programs{
      &buoyspec::tool_program(), &buoyspec::import::program(), &buoyspec::plot::program(),
      &buoyspec::gen::program()};
  try {
    std::filesystem::create_directories(dir / "man");
    std::filesystem::create_directories(dir / "completion");
    for (const buoyspec::cli::Program* p : programs) {
      std::vector<std::string> others;
      for (const buoyspec::cli::Program* q : programs)
        if (q != p) others.push_back(q->name);
      write_file(dir / "man" / (p->name + ".1"), buoyspec::cli::man_page(*p, version, others));
      write_file(dir / "completion" / p->name, buoyspec::cli::bash_completion(*p));
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "buoyspec-manuals: %s\n", e.what());
    return 1;
  }
  return 0;
}
