// buoyspec-import: NDBC's historical, realtime and NetCDF files to archive
// station files.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "fields/staged_file.hpp"
#include "import.hpp"

int main(int argc, char** argv) {
  // A closed standard error would hand its number to the first file the run
  // opens, and a message would land in an archive: hold it with /dev/null.
  if (::fcntl(2, F_GETFD) < 0) ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  // A closed standard output could not take the report: say so before
  // anything is written.
  if (::fcntl(1, F_GETFD) < 0) {
    std::cerr << "buoyspec-import: standard output is closed: " << std::strerror(errno) << "\n";
    return 1;
  }
  // SIGINT, SIGTERM and SIGHUP remove the temporary files of a run cut
  // short; a standard output closed while the run goes on becomes a write
  // error.
  buoyspec::install_staging_cleanup();
  std::vector<std::string> args(argv + 1, argv + argc);
  int status = buoyspec::import::run_import(args, std::cout, std::cerr, 2);
  std::cout.flush();
  if (!std::cout && status == 0) {
    std::cerr << "buoyspec-import: cannot write to standard output\n";
    status = 1;
  }
  return status;
}
