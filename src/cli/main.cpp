/*
 * Sets the number format and interrupt handling before any command runs.
 */
#include <iostream>

#include "cli/Cli.h"
#include "controls/SysUtils.h"

int main(int argc, char** argv) {
  tess::UseLocaleDecimalSeparator();
  tess::cli::InstallInterruptHandler();
  return tess::cli::Run(argc, argv, std::cout, std::cerr);
}
