// The runner's command line: "--listen=-", "--seed=N" and "--cache-dir...".
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quarn_selfcheck {

struct Options {
  bool server_mode = false;  // "--listen=-": the build driver talks on stdin/stdout
  std::uint32_t seed = 0;    // offered to checks for random draws
};

enum class CommandLineError : std::uint8_t { none, unrecognized_argument, bad_seed };

struct ParsedCommandLine {
  Options options;
  CommandLineError error = CommandLineError::none;
};

// The text the process stops with for `error`.
[[nodiscard]] std::string_view message(CommandLineError error) noexcept;

// An unsigned 32-bit integer: decimal, or after a prefix "0x", "0o" or "0b"
// (hex digits of either case); underscores may stand between digits.
[[nodiscard]] std::optional<std::uint32_t> parseSeed(std::string_view text) noexcept;

// Takes the arguments after the program path in order and stops at the first
// one that is not recognised or does not parse.
[[nodiscard]] ParsedCommandLine parseCommandLine(std::span<const char* const> args) noexcept;

// parseCommandLine on argv, taking the panic path on a bad argument.
[[nodiscard]] Options parseCommandLineOrPanic(int argc, const char* const* argv) noexcept;

}  // namespace quarn_selfcheck
