// The catalogue of named checks, in runner order.
#pragma once

#include "frame/check.hpp"

namespace quarn_selfcheck {

Registry catalogue() noexcept;

}  // namespace quarn_selfcheck
