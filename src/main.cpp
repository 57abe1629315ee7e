/*
 * Process entry point; all of the program's work runs inside vantello::run.
 */
#include "app/run.hpp"

int main() {
  vantello::run();
}
