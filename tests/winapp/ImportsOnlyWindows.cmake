# Run as a script: the program imports nothing but Windows' own DLLs, so it
# is one file to copy (the C++ runtime linked in, fbclient.dll loaded only
# when it connects).
#   cmake -D OBJDUMP=... -D PROGRAM=... -P ImportsOnlyWindows.cmake
cmake_minimum_required(VERSION 3.22)
set(windows KERNEL32 USER32 GDI32 COMCTL32 SHELL32 OLE32 ADVAPI32 BCRYPT MSVCRT WS2_32)
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE headers RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} cannot read ${PROGRAM}")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
if(NOT imports)
  message(FATAL_ERROR "${PROGRAM} shows no imports: not a Windows program?")
endif()
foreach(line IN LISTS imports)
  string(REGEX REPLACE "DLL Name: ([^.]+)\\.[dD][lL][lL].*" "\\1" name "${line}")
  string(TOUPPER "${name}" name)
  if(NOT name IN_LIST windows)
    message(FATAL_ERROR "${PROGRAM} imports ${line}: not one of Windows' own DLLs")
  endif()
endforeach()
message(STATUS "${PROGRAM} imports only Windows' own DLLs")
