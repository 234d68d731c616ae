// With no arguments the tool holds its dialogue; with arguments it runs the
// command line.
#include <string>
#include <vector>

#include "driver/run.hpp"

int main(int argc, char** argv) {
  return buoyspec::run_main(std::vector<std::string>(argv + 1, argv + argc), buoyspec::RunIo{});
}
