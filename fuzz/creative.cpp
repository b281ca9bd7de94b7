/*
 * Feeds every libFuzzer input, unchanged, to the PNG creative decoder check.
 */
#include "fuzz/targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::creativeImage(data, size);
  return 0;
}
