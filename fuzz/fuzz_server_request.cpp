// Fuzzes the server-mode request parser. The input's first two bytes (little
// endian) are the number of checks, the rest is one request line. Invariant:
// the line is "list" or "exit", or "run " and the plain decimal form of a
// number from 1 to the number of checks, each optionally followed by one
// "\r"; every other line is malformed; a run request carries that number.
// The oracle below is a separate, plain reading of those rules: it accepts a
// number by printing each candidate back, never by parsing.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "frame/server_protocol.hpp"

namespace {

using quarn_selfcheck::Request;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "server request invariant violated: %s\n", what);
  std::abort();
}

// Whether `text` is how std::to_string prints some k in [1, checks], and k.
bool oracleNumber(std::string_view text, std::size_t checks, std::size_t& k) {
  // At most 65535 checks: a longer text is either above that or has a
  // leading zero. A shorter one is decided by printing back what it spells.
  if (text.empty() || text.size() > 19) {
    return false;
  }
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') {
      return false;
    }
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value == 0 || value > checks) {
    return false;
  }
  k = static_cast<std::size_t>(value);
  return std::to_string(k) == text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) {
    return 0;
  }
  const std::size_t checks = data[0] | (std::size_t{data[1]} << 8);
  const std::string line(reinterpret_cast<const char*>(data) + 2, size - 2);

  const Request parsed = quarn_selfcheck::parseRequest(line, checks);

  std::string_view body = line;
  if (body.ends_with('\r')) {
    body.remove_suffix(1);
  }
  Request expected{};
  std::size_t k = 0;
  if (body == "list") {
    expected = {Request::Kind::list, 0};
  } else if (body == "exit") {
    expected = {Request::Kind::exit, 0};
  } else if (body.starts_with("run ") && oracleNumber(body.substr(4), checks, k)) {
    expected = {Request::Kind::run, k};
  }

  if (parsed.kind != expected.kind) {
    fail("accepted or refused the wrong request");
  }
  if (parsed.number != expected.number) {
    fail("wrong check number");
  }
  return 0;
}
