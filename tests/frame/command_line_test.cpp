/*
 * Checks how a seed text becomes a 32-bit number and how a list of arguments becomes options plus
 * an error code. One table drives parseSeed alone; a second drives parseCommandLine, where the
 * same seed syntax returns behind --seed=. The last test goes through parseCommandLineOrPanic,
 * which takes argc and argv with the program path still in front.
 */
#include "frame/command_line.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace quarn_selfcheck {
namespace {

TEST(FrameSeed, ParsesBasesAndUnderscoresWithinU32) {
  struct Case {
    std::string_view text;
    std::optional<std::uint32_t> value;
  };
  // Prefixes count in lower case only, and a leading zero stays decimal, so 007 is 7. Underscores
  // must stand between digits but may be doubled: 1__0 is 10, 0x_1 is rejected. One more than
  // UINT32_MAX gives nullopt, not a wrapped 0.
  const Case cases[] = {
      {"0", 0},
      {"42", 42},
      {"007", 7},
      {"4294967295", UINT32_MAX},
      {"1_000", 1000},
      {"1__0", 10},
      {"0_7", 7},
      {"0xff_ff", 0xffff},
      {"0xFF", 0xff},
      {"0xAbC", 0xabc},
      {"0xffffffff", UINT32_MAX},
      {"0o17", 017},
      {"0b101", 5},
      {"0x0", 0},
      {"4294967296", std::nullopt},
      {"0x100000000", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"_1", std::nullopt},
      {"1_", std::nullopt},
      {"0x_1", std::nullopt},
      {"0x1_", std::nullopt},
      {"0x", std::nullopt},
      {"0b", std::nullopt},
      {"0X10", std::nullopt},
      {"0b102", std::nullopt},
      {"0o8", std::nullopt},
      {"0xg", std::nullopt},
      {"12x", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseSeed(c.text), c.value) << '"' << c.text << '"';
  }
}

TEST(FrameCommandLine, TakesArgumentsInOrderAndStopsAtTheFirstBadOne) {
  struct Case {
    std::vector<const char*> args;
    CommandLineError error;
    bool server_mode;
    std::uint32_t seed;
  };
  using enum CommandLineError;
  // Options set before the bad argument survive: --seed=1 --bogus --seed=x ends with seed 1 and
  // the error of --bogus. A repeated --seed overwrites, so 0b111 leaves 7.
  const Case cases[] = {
      {{}, none, false, 0},
      {{"--listen=-"}, none, true, 0},
      {{"--seed=5", "--seed=0b111"}, none, false, 7},
      {{"--cache-dir=/tmp/x", "--cache-dir==", "--cache-dir=--seed=1"}, none, false, 0},
      {{"--cache-dir"}, unrecognized_argument, false, 0},
      {{"--cache-dir="}, unrecognized_argument, false, 0},
      {{"--cache-dirty"}, unrecognized_argument, false, 0},
      {{"--cache-directory=/tmp/x"}, unrecognized_argument, false, 0},
      {{"--cache-dir=/tmp/x", "--cache-dir", "--seed=2"}, unrecognized_argument, false, 0},
      {{"--listen=-x"}, unrecognized_argument, false, 0},
      {{"--listen"}, unrecognized_argument, false, 0},
      {{"--seed"}, unrecognized_argument, false, 0},
      {{"-seed=1"}, unrecognized_argument, false, 0},
      {{""}, unrecognized_argument, false, 0},
      {{"--seed="}, bad_seed, false, 0},
      {{"--seed=1", "--bogus", "--seed=x"}, unrecognized_argument, false, 1},
      {{"--seed=x", "--bogus"}, bad_seed, false, 0},
  };
  for (const Case& c : cases) {
    // front() on an empty vector is undefined, and the first case has no arguments.
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args.front());
    const ParsedCommandLine parsed = parseCommandLine(c.args);
    EXPECT_EQ(parsed.error, c.error);
    EXPECT_EQ(parsed.options.server_mode, c.server_mode);
    EXPECT_EQ(parsed.options.seed, c.seed);
  }
}

TEST(FrameCommandLine, ProgramPathIsSkippedAndErrorsHaveTheirMessages) {
  // --bogus stands in the program path's place, so it raises no error.
  const char* const argv[] = {"--bogus", "--seed=3"};
  EXPECT_EQ(parseCommandLineOrPanic(2, argv).seed, 3u);
  EXPECT_EQ(parseCommandLineOrPanic(0, nullptr).seed, 0u);
  EXPECT_EQ(message(CommandLineError::unrecognized_argument), "unrecognized command line argument");
  EXPECT_EQ(message(CommandLineError::bad_seed), "unable to parse --seed command line argument");
}

}  // namespace
}  // namespace quarn_selfcheck
