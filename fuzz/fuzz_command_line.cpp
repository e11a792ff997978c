// Fuzzes the runner's command-line parser on arbitrary argument vectors (the
// input split at NUL bytes). Invariant: an argument list is accepted exactly
// when every argument is "--listen=-", is "--cache-dir=" followed by a
// non-empty directory, or is
// "--seed=" followed by an unsigned 32-bit number in one of the accepted
// forms; the seed is the last one given; otherwise the error names the first
// bad argument's kind. The oracle below is a separate, plain reading of those
// rules.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/command_line.hpp"

namespace {

using quarn_selfcheck::CommandLineError;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "command-line invariant violated: %s\n", what);
  std::abort();
}

int digitValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'z') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'Z') {
    return c - 'A' + 10;
  }
  return 99;
}

std::optional<std::uint32_t> oracleSeed(std::string_view text) {
  unsigned base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'o' || text[1] == 'b')) {
    base = text[1] == 'x' ? 16U : (text[1] == 'o' ? 8U : 2U);
    text.remove_prefix(2);
  }
  if (text.empty() || text.front() == '_' || text.back() == '_') {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c == '_') {
      continue;
    }
    const int d = digitValue(c);
    if (d >= static_cast<int>(base)) {
      return std::nullopt;
    }
    value = value * base + static_cast<unsigned>(d);
    if (value > 0xffffffffULL) {
      return std::nullopt;
    }
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.emplace_back();
    } else {
      words.back().push_back(static_cast<char>(data[i]));
    }
  }
  std::vector<const char*> args;
  args.reserve(words.size());
  for (const auto& w : words) {
    args.push_back(w.c_str());
  }

  const auto parsed = quarn_selfcheck::parseCommandLine(args);

  CommandLineError expected_error = CommandLineError::none;
  bool expected_server = false;
  std::uint32_t expected_seed = 0;
  for (const std::string_view arg : words) {
    if (arg == "--listen=-") {
      expected_server = true;
    } else if (arg.starts_with("--seed=")) {
      const auto seed = oracleSeed(arg.substr(7));
      if (!seed) {
        expected_error = CommandLineError::bad_seed;
        break;
      }
      expected_seed = *seed;
    } else if (arg.starts_with("--cache-dir=") && arg.size() > 12) {
      // accepted, no effect
    } else {
      expected_error = CommandLineError::unrecognized_argument;
      break;
    }
  }

  if (parsed.error != expected_error) {
    fail("accepted or refused the wrong argument list");
  }
  if (expected_error == CommandLineError::none &&
      (parsed.options.server_mode != expected_server || parsed.options.seed != expected_seed)) {
    fail("wrong options for an accepted argument list");
  }
  if (expected_error != CommandLineError::none) {
    const std::string_view text = quarn_selfcheck::message(parsed.error);
    if (text != "unrecognized command line argument" &&
        text != "unable to parse --seed command line argument") {
      fail("a stop message other than the two of the runner");
    }
  }
  return 0;
}
