# MPFR, the oracle of the correctly rounded elementary functions: a test and
# fuzzing dependency only (the library never links it). Debian: libmpfr-dev.
if(NOT TARGET PkgConfig::MPFR)
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(MPFR QUIET IMPORTED_TARGET GLOBAL mpfr)
  endif()
  if(NOT TARGET PkgConfig::MPFR)
    message(FATAL_ERROR "quarn: the tests need MPFR, found through pkg-config (Debian: "
      "libmpfr-dev pkg-config; scripts/install-test-deps.sh installs them). Or configure "
      "with -DQUARN_BUILD_TESTS=OFF, as the release preset does.")
  endif()
endif()
