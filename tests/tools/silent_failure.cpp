// Fails on purpose and prints nothing, as a launch that never reached its
// program looks. It adds one byte to the file named by its argument, so that a
// test can count how often it ran.
#include <cstdio>

int main(int argc, char** argv) {
  if (argc == 2) {
    if (std::FILE* runs = std::fopen(argv[1], "ab")) {
      std::fputc('+', runs);
      std::fclose(runs);
    }
  }
  return 1;
}
