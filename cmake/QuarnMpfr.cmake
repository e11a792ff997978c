# MPFR, the oracle of the correctly rounded elementary functions: a test and
# fuzzing dependency only (the library never links it). Debian: libmpfr-dev.
if(NOT TARGET PkgConfig::MPFR)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(MPFR REQUIRED IMPORTED_TARGET GLOBAL mpfr)
endif()
