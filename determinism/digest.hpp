// The digests that quarn-digest prints: every public operation of both
// modules evaluated on a fixed input table, one FNV-1a digest of all result
// bit patterns per operation (every NaN counted as one value), then one over
// those. Two builds that give different lines computed different bits: the
// line names the operation.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace quarn_determinism {

struct DigestLine {
  std::string_view name;  // the operation, or "all" for the last line
  std::uint64_t value;
};

// One line per operation in a fixed order, then the line "all" over them.
std::vector<DigestLine> digestLines();

}  // namespace quarn_determinism
