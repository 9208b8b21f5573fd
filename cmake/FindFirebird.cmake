# Firebird 3 client: headers (firebird/Interface.h, Debian's firebird-dev) as
# Firebird::headers, and libfbclient as Firebird::fbclient. A Windows build
# from Debian takes the same headers, copied apart so that nothing else of
# /usr/include comes with them, and no library: fbclient.dll is loaded at run
# time.
find_path(Firebird_INCLUDE_DIR firebird/Interface.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH)
set(Firebird_HEADERS_DIR ${Firebird_INCLUDE_DIR})
if(WIN32)
  set(Firebird_LIBRARY none)
  if(Firebird_INCLUDE_DIR)
    set(Firebird_HEADERS_DIR ${CMAKE_BINARY_DIR}/firebird-headers)
    file(COPY ${Firebird_INCLUDE_DIR}/firebird ${Firebird_INCLUDE_DIR}/ibase.h ${Firebird_INCLUDE_DIR}/iberror.h
         DESTINATION ${Firebird_HEADERS_DIR})
  endif()
else()
  find_library(Firebird_LIBRARY NAMES fbclient libfbclient.so.2)
endif()
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Firebird REQUIRED_VARS Firebird_LIBRARY Firebird_INCLUDE_DIR)
if(Firebird_FOUND AND NOT TARGET Firebird::headers)
  add_library(Firebird::headers INTERFACE IMPORTED)
  set_target_properties(Firebird::headers PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${Firebird_HEADERS_DIR}")
  if(NOT WIN32)
    add_library(Firebird::fbclient UNKNOWN IMPORTED)
    set_target_properties(Firebird::fbclient PROPERTIES
      IMPORTED_LOCATION "${Firebird_LIBRARY}"
      INTERFACE_INCLUDE_DIRECTORIES "${Firebird_INCLUDE_DIR}")
  endif()
endif()
