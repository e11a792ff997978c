# Chooses the Python interpreter that the bindings are built for and finds
# pybind11 for it.
#
# An interpreter named by Python3_EXECUTABLE or Python_EXECUTABLE is taken as
# given (and must qualify). Otherwise every `python3` on PATH is tried in PATH
# order, then the usual system places: the first that is Python 3.9 or newer
# and imports numpy wins. (A version manager's `python3` that comes first on
# PATH often lacks numpy while the system's interpreter has it.) pybind11 is
# looked for beside that interpreter's own pybind11 package first, then in the
# usual CMake places.
#
# Sets Python_EXECUTABLE, and finds Python (Interpreter, Development.Module)
# and pybind11 in the calling scope.

set(QUARN_PYTHON_PROBE [=[
import sys
if sys.version_info < (3, 9):
    sys.exit("Python %d.%d is older than 3.9" % sys.version_info[:2])
try:
    import numpy
except ImportError:
    sys.exit("numpy is not installed")
try:
    import pybind11
    cmake_dir = pybind11.get_cmake_dir()
except ImportError:
    cmake_dir = ""
print("%d.%d;%s;%s" % (sys.version_info[0], sys.version_info[1], numpy.__version__, cmake_dir))
]=])

# Runs the probe with `interpreter`; sets <prefix>_OK, <prefix>_WHY,
# <prefix>_VERSION, <prefix>_NUMPY and <prefix>_PYBIND11_DIR.
function(quarn_probe_python interpreter prefix)
  execute_process(
    COMMAND "${interpreter}" -c "${QUARN_PYTHON_PROBE}"
    RESULT_VARIABLE result
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err
    OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_STRIP_TRAILING_WHITESPACE
    TIMEOUT 60)
  if(result EQUAL 0)
    list(GET out 0 version)
    list(GET out 1 numpy_version)
    list(GET out 2 pybind11_dir)
    set(${prefix}_OK TRUE PARENT_SCOPE)
    set(${prefix}_VERSION "${version}" PARENT_SCOPE)
    set(${prefix}_NUMPY "${numpy_version}" PARENT_SCOPE)
    set(${prefix}_PYBIND11_DIR "${pybind11_dir}" PARENT_SCOPE)
  else()
    string(REGEX REPLACE "\n.*" "" err "${err}")
    if(err STREQUAL "")
      set(err "does not run (status ${result})")
    endif()
    set(${prefix}_OK FALSE PARENT_SCOPE)
    set(${prefix}_WHY "${err}" PARENT_SCOPE)
  endif()
endfunction()

if(DEFINED Python3_EXECUTABLE AND NOT DEFINED Python_EXECUTABLE)
  set(Python_EXECUTABLE "${Python3_EXECUTABLE}" CACHE FILEPATH "Python interpreter of the bindings")
endif()

if(DEFINED Python_EXECUTABLE)
  quarn_probe_python("${Python_EXECUTABLE}" quarn_py)
  if(NOT quarn_py_OK)
    message(FATAL_ERROR
      "QUARN_BUILD_PYTHON: the interpreter ${Python_EXECUTABLE} cannot be used: ${quarn_py_WHY}. "
      "It must be Python 3.9 or newer with numpy installed.")
  endif()
else()
  string(REPLACE ":" ";" quarn_path_dirs "$ENV{PATH}")
  set(quarn_candidates)
  foreach(dir IN LISTS quarn_path_dirs)
    if(NOT dir STREQUAL "")
      list(APPEND quarn_candidates "${dir}/python3")
    endif()
  endforeach()
  list(APPEND quarn_candidates /usr/bin/python3 /usr/local/bin/python3)
  set(quarn_tried)
  set(quarn_seen)
  foreach(candidate IN LISTS quarn_candidates)
    if(NOT EXISTS "${candidate}" OR IS_DIRECTORY "${candidate}")
      continue()
    endif()
    # A symbolic link may be a wrapper script (pyenv's shims are), so the
    # name is kept; only the very same file is not tried twice.
    file(REAL_PATH "${candidate}" real)
    if(real IN_LIST quarn_seen)
      continue()
    endif()
    list(APPEND quarn_seen "${real}")
    quarn_probe_python("${candidate}" quarn_py)
    if(quarn_py_OK)
      set(Python_EXECUTABLE "${candidate}" CACHE FILEPATH "Python interpreter of the bindings")
      break()
    endif()
    list(APPEND quarn_tried "  ${candidate}: ${quarn_py_WHY}")
  endforeach()
  if(NOT DEFINED Python_EXECUTABLE)
    list(JOIN quarn_tried "\n" quarn_tried)
    message(FATAL_ERROR
      "QUARN_BUILD_PYTHON: found no Python 3.9 or newer with numpy. Tried:\n${quarn_tried}\n"
      "Install numpy and pybind11 for an interpreter (on Debian: apt-get install python3-dev "
      "python3-numpy python3-pybind11 pybind11-dev) or name one with "
      "-DPython3_EXECUTABLE=/path/to/python3.")
  endif()
endif()

message(STATUS "quarn Python bindings: ${Python_EXECUTABLE} "
               "(Python ${quarn_py_VERSION}, numpy ${quarn_py_NUMPY})")

# The same interpreter for FindPython and for pybind11's own tools.
set(PYBIND11_FINDPYTHON ON)
find_package(Python ${quarn_py_VERSION} EXACT REQUIRED COMPONENTS Interpreter Development.Module)
find_package(pybind11 2.6 CONFIG REQUIRED HINTS "${quarn_py_PYBIND11_DIR}")
