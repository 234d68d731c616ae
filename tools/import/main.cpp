// buoyspec-import: NDBC's historical text files to archive station files.
#include <iostream>
#include <string>
#include <vector>

#include "fields/staged_file.hpp"
#include "import.hpp"

int main(int argc, char** argv) {
  // SIGINT, SIGTERM and SIGHUP remove the temporary files of a run cut
  // short; a closed standard output becomes a write error.
  buoyspec::install_staging_cleanup();
  std::vector<std::string> args(argv + 1, argv + argc);
  int status = buoyspec::import::run_import(args, std::cout, std::cerr);
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "buoyspec-import: cannot write to standard output\n";
    if (status == 0) status = 1;
  }
  return status;
}
