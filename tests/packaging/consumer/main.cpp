/*
 * Prints four floats through formatNumber, bracketed so that any blanks show.
 */
#include <cstdio>

#include "numbers/number_format.h"

int main() {
  for (float value : {0.5f, 2652.661f, 1.591596E+17f, -40.0f}) {
    std::printf("[%s]\n", keldrane::formatNumber(value).c_str());
  }
}
