#include "checks/registry.hpp"
#include "frame/runner.hpp"

int main(int argc, char** argv) {
  return quarn_selfcheck::runMain(argc, argv, quarn_selfcheck::catalogue());
}
