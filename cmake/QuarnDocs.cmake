# `docs`: the API reference as HTML, built by Doxygen from the comments of the
# public headers (docs/reference.md is its front page). Warnings fail the
# build: an undocumented public declaration, a parameter without its @param or
# a result without its @return, a reference that does not resolve.
#   cmake --build <build dir> --target docs   ->   <build dir>/docs/html/index.html
find_package(Doxygen QUIET)
if(NOT DOXYGEN_FOUND)
  message(STATUS "quarn: Doxygen not found, so there is no docs target")
  return()
endif()

set(DOXYGEN_PROJECT_NAME quarn)
set(DOXYGEN_PROJECT_NUMBER ${PROJECT_VERSION})
set(DOXYGEN_PROJECT_BRIEF "${PROJECT_DESCRIPTION}")
set(DOXYGEN_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/docs)
set(DOXYGEN_STRIP_FROM_PATH ${PROJECT_SOURCE_DIR}/include ${PROJECT_SOURCE_DIR})
set(DOXYGEN_STRIP_FROM_INC_PATH ${PROJECT_SOURCE_DIR}/include)
set(DOXYGEN_USE_MDFILE_AS_MAINPAGE ${PROJECT_SOURCE_DIR}/docs/reference.md)
set(DOXYGEN_FILE_PATTERNS *.hpp)
set(DOXYGEN_RECURSIVE YES)
set(DOXYGEN_JAVADOC_AUTOBRIEF YES)
# The headers as g++ and clang++ see them, with GNU attributes and the
# compiler-dependent constexpr of simdDot4 spelled out plainly.
set(DOXYGEN_ENABLE_PREPROCESSING YES)
set(DOXYGEN_MACRO_EXPANSION YES)
set(DOXYGEN_EXPAND_ONLY_PREDEF YES)
set(DOXYGEN_PREDEFINED "__GNUC__=12" "__attribute__(x)=" "QUARN_SIMD_CONSTEXPR=constexpr")
# Implementation details stay out of the reference.
set(DOXYGEN_EXCLUDE_SYMBOLS detail quarn_kernel::detail QUARN_KERNEL_VECTORS QUARN_KERNEL_X86
  QUARN_EXACT_FILTER_AVX2 QUARN_EXACT_FILTER_SSE2
  QUARN_SIMD_CONSTEXPR QUARN_NAN_TEST_X86)
set(DOXYGEN_EXTRACT_ALL NO)
set(DOXYGEN_WARN_IF_UNDOCUMENTED YES)
set(DOXYGEN_WARN_IF_DOC_ERROR YES)
set(DOXYGEN_WARN_IF_INCOMPLETE_DOC YES)
set(DOXYGEN_WARN_NO_PARAMDOC YES)
set(DOXYGEN_WARN_AS_ERROR FAIL_ON_WARNINGS)
set(DOXYGEN_QUIET YES)
set(DOXYGEN_GENERATE_LATEX NO)
set(DOXYGEN_HAVE_DOT NO)
set(DOXYGEN_SORT_MEMBER_DOCS NO)

doxygen_add_docs(docs
  ${PROJECT_SOURCE_DIR}/include
  ${PROJECT_SOURCE_DIR}/docs/reference.md
  COMMENT "API reference (Doxygen) in ${DOXYGEN_OUTPUT_DIRECTORY}/html")
