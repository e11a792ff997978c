# GMP, the rational oracle of the exact predicates: a test and fuzzing
# dependency only (the library never links it). Debian: libgmp-dev.
if(NOT TARGET PkgConfig::GMP)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(GMP REQUIRED IMPORTED_TARGET GLOBAL gmpxx gmp)
endif()
