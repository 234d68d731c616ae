// The tool takes no arguments: everything comes from the console dialogue.
#include "driver/run.hpp"

int main() { return buoyspec::run_tool(buoyspec::RunIo{}); }
