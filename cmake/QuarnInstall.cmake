# `cmake --install` puts the headers, the library, a CMake package
# configuration (find_package(quarn)), a pkg-config file and the licence in
# place. The build tree is a package too: -Dquarn_DIR=<build dir> finds it.
include(CMakePackageConfigHelpers)

set(QUARN_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/quarn)

install(TARGETS quarn_kernel
  EXPORT quarnTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/quarn
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT quarnTargets
  NAMESPACE quarn::
  DESTINATION ${QUARN_CMAKE_DIR})
export(EXPORT quarnTargets
  NAMESPACE quarn::
  FILE ${PROJECT_BINARY_DIR}/quarnTargets.cmake)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/quarnConfig.cmake.in
  ${PROJECT_BINARY_DIR}/quarnConfig.cmake
  INSTALL_DESTINATION ${QUARN_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/quarnConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/quarnConfig.cmake
  ${PROJECT_BINARY_DIR}/quarnConfigVersion.cmake
  DESTINATION ${QUARN_CMAKE_DIR})

# pkg-config: relocatable, the prefix is found from the .pc file's own place.
set(QUARN_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE "${QUARN_PC_DIR}")
  set(QUARN_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH QUARN_PC_UP /${QUARN_PC_DIR} /)
  string(REGEX REPLACE "/$" "" QUARN_PC_UP "${QUARN_PC_UP}")
  set(QUARN_PC_PREFIX "\${pcfiledir}/${QUARN_PC_UP}")
endif()
foreach(kind INCLUDEDIR LIBDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
    set(QUARN_PC_${kind} "${CMAKE_INSTALL_${kind}}")
  else()
    set(QUARN_PC_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}")
  endif()
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/cmake/quarn.pc.in ${PROJECT_BINARY_DIR}/quarn.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/quarn.pc DESTINATION ${QUARN_PC_DIR})
