/*
 * Turns the program's arguments into Options or the first error met. parseCommandLineOrPanic()
 * drops the program path and passes the rest to parseCommandLine(), which leaves the seed's digits
 * to parseSeed(). An error comes back as an enum value, and message() supplies the text to panic
 * with.
 */
#include "command_line.hpp"

#include "panic.hpp"

namespace quarn_selfcheck {
namespace {

constexpr std::string_view listen_arg = "--listen=-";
constexpr std::string_view seed_prefix = "--seed=";
constexpr std::string_view cache_dir_prefix = "--cache-dir=";

// The value of `c` as a digit of `base`, or `base` itself when it is none.
unsigned digitValue(char c, unsigned base) noexcept {
  unsigned value = base;
  if (c >= '0' && c <= '9') {
    value = static_cast<unsigned>(c - '0');
  } else if (c >= 'a' && c <= 'z') {
    value = static_cast<unsigned>(c - 'a') + 10;
  } else if (c >= 'A' && c <= 'Z') {
    value = static_cast<unsigned>(c - 'A') + 10;
  }
  // '9' in base 8 and 'g' in base 16 both come back as the base, which parseSeed() takes as "not a
  // digit".
  return value < base ? value : base;
}

}  // namespace

std::string_view message(CommandLineError error) noexcept {
  switch (error) {
    case CommandLineError::none:
      break;
    case CommandLineError::unrecognized_argument:
      return "unrecognized command line argument";
    case CommandLineError::bad_seed:
      return "unable to parse --seed command line argument";
  }
  return {};
}

std::optional<std::uint32_t> parseSeed(std::string_view text) noexcept {
  unsigned base = 10;
  // A prefix needs at least one character after it. A bare "0x" stays decimal and fails at the
  // 'x'.
  if (text.size() > 2 && text[0] == '0') {
    switch (text[1]) {
      case 'x':
        base = 16;
        break;
      case 'o':
        base = 8;
        break;
      case 'b':
        base = 2;
        break;
      default:
        break;
    }
    // Without a prefix a leading zero means nothing: "012" is decimal 12.
    if (base != 10) {
      text.remove_prefix(2);
    }
  }
  // Tested after the prefix is gone, so "0x_1" is rejected as well as "_1" and "1_"; "1__2"
  // passes.
  if (text.empty() || text.front() == '_' || text.back() == '_') {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c == '_') {
      continue;
    }
    const unsigned digit = digitValue(c, base);
    if (digit == base) {
      return std::nullopt;
    }
    value = value * base + digit;
    // Checking after each digit keeps the 64-bit value from overflowing, since it is below 2^32
    // before being multiplied by at most 16. 4294967295 is accepted, 4294967296 is not.
    if (value > UINT32_MAX) {
      return std::nullopt;
    }
  }
  return static_cast<std::uint32_t>(value);
}

ParsedCommandLine parseCommandLine(std::span<const char* const> args) noexcept {
  ParsedCommandLine parsed;
  for (const std::string_view arg : args) {
    if (arg == listen_arg) {
      parsed.options.server_mode = true;
    } else if (arg.starts_with(seed_prefix)) {
      const std::optional<std::uint32_t> seed = parseSeed(arg.substr(seed_prefix.size()));
      // "--seed=" with nothing after it also ends here, because parseSeed() rejects empty text.
      if (!seed) {
        parsed.error = CommandLineError::bad_seed;
        return parsed;
      }
      // When the option is repeated, the last seed wins.
      parsed.options.seed = *seed;
    } else if (arg.starts_with(cache_dir_prefix) && arg.size() > cache_dir_prefix.size()) {
      // The build driver passes its cache directory; nothing here is cached.
      // Only the option with a directory: "--cache-dirty", a bare
      // "--cache-dir" or one with no directory after "=" is a mistake.
    } else {
      parsed.error = CommandLineError::unrecognized_argument;
      return parsed;
    }
  }
  return parsed;
}

Options parseCommandLineOrPanic(int argc, const char* const* argv) noexcept {
  const std::span<const char* const> all{argv, static_cast<std::size_t>(argc)};
  // argc may be 0, and subspan(1) on an empty span is undefined.
  const ParsedCommandLine parsed = parseCommandLine(all.empty() ? all : all.subspan(1));
  if (parsed.error != CommandLineError::none) {
    panic(message(parsed.error));
  }
  return parsed.options;
}

}  // namespace quarn_selfcheck
