// vexmorine_flash_check: whether a rendered show flashes (flash_check.h).
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "flash/flash_check.h"

int main(int argc, char** argv) {
  using namespace vexmorine::flash_check;
  // The parser takes the arguments without the program's name, so argv[0] is left out.
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  Plan plan;
  std::string error;
  if (!parse_arguments(arguments, plan, error)) {
    // A bad argument prints its one-line reason, then the usage, to standard error and exits with
    // status 2.
    std::cerr << "vexmorine_flash_check: " << error << "\n" << usage();
    return 2;
  }
  if (plan.help) {
    std::cout << usage();
    return 0;
  }
  return run_flash_check(plan, std::cout, std::cerr);
}
