/// @file
/// The version of the quarn headers, for checks in the preprocessor.
///
/// The build reads the version from this file, so the library, its CMake
/// package and its pkg-config file always carry the same numbers.
#pragma once

/// Major version: changes when results or the interface change incompatibly.
#define QUARN_VERSION_MAJOR 0
/// Minor version: changes when something is added.
#define QUARN_VERSION_MINOR 1
/// Patch version: changes for fixes that keep every result bit-identical.
#define QUARN_VERSION_PATCH 0

/// The version as one number, major * 10000 + minor * 100 + patch (0.1.0 is
/// 100), for comparisons such as `#if QUARN_VERSION >= 100`.
#define QUARN_VERSION \
  (QUARN_VERSION_MAJOR * 10000 + QUARN_VERSION_MINOR * 100 + QUARN_VERSION_PATCH)

/// The version as text, "major.minor.patch".
#define QUARN_VERSION_STRING "0.1.0"
