// buoyspec-import: NDBC's historical text files to archive station files.
#include <iostream>
#include <string>
#include <vector>

#include "import.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  int status = buoyspec::import::run_import(args, std::cout, std::cerr);
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "buoyspec-import: cannot write to standard output\n";
    if (status == 0) status = 1;
  }
  return status;
}
