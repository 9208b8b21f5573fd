# The packages (scripts/package.sh runs CPack): on Linux a Debian package,
# for Windows a zip for the store PCs. Each takes what the build installs.
# Included after every layer's folder, so the programs' targets exist.

# The programs of this build, in the order they are named: the window and
# the command line. The target "programs" builds just these (./run, the
# packages); packaged-programs.txt names their files, for the packages'
# checks (a Windows build from Debian may build no window).
set(programs)
foreach(target IN ITEMS Update_TaxRate_SPrice_Vorn update-selling-price)
  if(TARGET ${target})
    list(APPEND programs ${target})
  endif()
endforeach()
add_custom_target(programs)
if(programs)
  add_dependencies(programs ${programs})
endif()
# The packages take the compressed manual page with the programs.
if(TARGET man-page)
  add_dependencies(programs man-page)
endif()
set(programFiles)
foreach(target IN LISTS programs)
  list(APPEND programFiles "$<TARGET_FILE_NAME:${target}>")
endforeach()
list(JOIN programFiles "\n" programFiles)
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/packaged-programs.txt CONTENT "${programFiles}\n")

# The Qt window, installed beside the command line (app/ only builds it).
if(NOT WIN32 AND TARGET Update_TaxRate_SPrice_Vorn)
  install(TARGETS Update_TaxRate_SPrice_Vorn RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

set(CPACK_PACKAGE_NAME update-selling-price)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Update Selling Price")
set(CPACK_PACKAGE_CONTACT "Update Selling Price maintainers <maintainers@update-selling-price.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "recomputes tax-inclusive selling prices in a back-office Firebird database")
set(CPACK_PACKAGE_DESCRIPTION
  "When the sales-tax rate changes, the window Update_TaxRate_SPrice_Vorn and \
the command line update-selling-price recompute the prices of the \
departments, PLUs and scanned PLUs in VURADEZ.GDB, journal every price they \
replace and can put it back exactly.")
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_SOURCE_DIR}/dist)

if(WIN32)
  # Unpacked, one folder holding the programs and README.txt (with Windows'
  # line ends, for Notepad), which says where to put them.
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt
                 ${CMAKE_BINARY_DIR}/packaging/README.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/README.txt DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-windows-x64)
else()
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/README.Debian ${PROJECT_SOURCE_DIR}/packaging/debian/copyright
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_PACKAGE_NAME})
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  # update-selling-price_VERSION_amd64.deb
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION misc)
  # The Firebird client is loaded at run time, so dpkg-shlibdeps cannot see
  # it; it adds the libraries the programs link (Qt, the C++ runtime).
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libfbclient2 (>= 3.0)")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
