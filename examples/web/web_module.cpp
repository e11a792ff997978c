// The functions the web page calls in the WebAssembly module.
#include <emscripten/emscripten.h>

#include <cstdio>

#include "cloud_digest.hpp"

extern "C" {

// The digest as 16 hexadecimal digits, as quarn-cloud-digest prints it. The
// text lives in a static buffer, valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* quarnCloudDigestHex() {
  static char text[17];
  std::snprintf(text, sizeof text, "%016llx",
                static_cast<unsigned long long>(quarn_web_example::rotatedCloudDigest()));
  return text;
}

EMSCRIPTEN_KEEPALIVE int quarnCloudPoints() {
  return static_cast<int>(quarn_web_example::cloud_points);
}

EMSCRIPTEN_KEEPALIVE int quarnRotationSteps() {
  return quarn_web_example::rotation_steps;
}

}  // extern "C"
