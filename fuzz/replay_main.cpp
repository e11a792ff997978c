// Replays fuzz inputs through a fuzz target without libFuzzer: every file
// named on the command line, or found in a directory named there, is one
// input. Builds with any compiler, so the corpus and the kept crash inputs run
// as ordinary regression tests.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "common/checked_output.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void replayFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
  // A copy of exactly the input's size, so a read past its end is caught by
  // a sanitizer.
  std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
  LLVMFuzzerTestOneInput(data.empty() ? nullptr : data.data(), data.size());
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t count = 0;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path root{argv[i]};
    if (std::filesystem::is_directory(root)) {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() && entry.path().filename() != ".gitkeep") {
          replayFile(entry.path());
          ++count;
        }
      }
    } else if (std::filesystem::is_regular_file(root)) {
      replayFile(root);
      ++count;
    }
  }
  std::printf("replayed %zu inputs\n", count);
  return quarn_common::finishOutput("quarn-fuzz-replay", 0);
}
