// Program entry of kinprint-ibm and kinprint-lq; the build folder linked in
// decides which one this is. No arguments are read.
#include "app/driver.h"
#include "platform/posix/posix.h"

int main() {
  const kin::Platform platform = kin::posix::install();
  kin::run_program(kin::this_build(), platform);
}
