# Writes the application's version and the commit it was built from into
# OUTPUT. Run at every build, so a new commit shows without reconfiguring; the
# file is rewritten only when its text changes, so nothing rebuilds otherwise.
# Inputs: SOURCE_DIR, OUTPUT, VERSION.
set(commit "")
find_package(Git QUIET)
if(GIT_FOUND)
  # A checkout owned by another user (a container, a chroot) is still read.
  execute_process(
    COMMAND "${GIT_EXECUTABLE}" -c "safe.directory=${SOURCE_DIR}" -C "${SOURCE_DIR}"
            rev-parse --show-toplevel --short=7 HEAD
    OUTPUT_VARIABLE lines OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE result ERROR_QUIET)
  string(REPLACE "\n" ";" lines "${lines}")
  list(LENGTH lines count)
  if(result EQUAL 0 AND count EQUAL 2)
    list(GET lines 0 top)
    list(GET lines 1 hash)
    file(REAL_PATH "${SOURCE_DIR}" source)
    file(REAL_PATH "${top}" top)
    # Only the sources' own repository counts: a tarball unpacked inside
    # some other checkout has no commit of its own.
    if(top STREQUAL source AND hash MATCHES "^[0-9a-f]+$")
      set(commit "${hash}")
    endif()
  endif()
endif()

set(text "// Generated at build time by cmake/BuildInfo.cmake.
#include \"AppModel/BuildInfo.h\"

namespace velmora::app::BuildInfo {

QString version() { return QStringLiteral(\"${VERSION}\"); }
QString commit() { return QStringLiteral(\"${commit}\"); }

} // namespace velmora::app::BuildInfo
")
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
