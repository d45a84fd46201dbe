// dovivod2-mkped: makes a callsign file for the trainer from callsign lists and ADIF logs.
#include <iostream>
#include <string>
#include <vector>

#include "tools/mkped/mkped_run.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return runMkped(args, {std::cout, std::cerr, 0, 1});
}
