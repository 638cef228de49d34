# Installation: both editions, the man page, the desktop entry and the icon as
# PNGs, which a host tool makes at build time from icon 42 itself.
#   cmake --install build --prefix /usr/local
include(GNUInstallDirs)

install(TARGETS sample sample-no RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
set(SAMPLE_INSTALLED ${CMAKE_INSTALL_BINDIR}/sample ${CMAKE_INSTALL_BINDIR}/sample-no)

install(FILES ${CMAKE_SOURCE_DIR}/docs/sample.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/docs/sample.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
list(APPEND SAMPLE_INSTALLED ${CMAKE_INSTALL_MANDIR}/man1/sample.1
     ${CMAKE_INSTALL_DATADIR}/applications/sample.desktop)

add_executable(iconpng tools/iconpng.cpp app/resources.cpp app/texts_en.cpp platform/backend/palette16.cpp)
target_include_directories(iconpng PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(iconpng PRIVATE PkgConfig::LIBPNG)

set(SAMPLE_ICON_PNGS "")
foreach(cx 16 32 48 128)
  set(dir icons/hicolor/${cx}x${cx}/apps)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${dir}/sample.png
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/${dir}
                     COMMAND iconpng ${cx} ${CMAKE_BINARY_DIR}/${dir}/sample.png
                     DEPENDS iconpng VERBATIM)
  list(APPEND SAMPLE_ICON_PNGS ${CMAKE_BINARY_DIR}/${dir}/sample.png)
  install(FILES ${CMAKE_BINARY_DIR}/${dir}/sample.png DESTINATION ${CMAKE_INSTALL_DATADIR}/${dir})
  list(APPEND SAMPLE_INSTALLED ${CMAKE_INSTALL_DATADIR}/${dir}/sample.png)
endforeach()
add_custom_target(icons ALL DEPENDS ${SAMPLE_ICON_PNGS})

# Install into a fresh prefix of the build folder and look at what arrived.
if(NOT BUILD_TESTING)
  return()
endif()
set(SAMPLE_TEST_PREFIX ${CMAKE_BINARY_DIR}/install-test)
add_test(NAME install.clean COMMAND ${CMAKE_COMMAND} -E rm -rf ${SAMPLE_TEST_PREFIX})
add_test(NAME install.run COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --prefix ${SAMPLE_TEST_PREFIX})
add_test(NAME install.check COMMAND iconpng --check ${SAMPLE_TEST_PREFIX} ${SAMPLE_INSTALLED})
set_tests_properties(install.clean PROPERTIES FIXTURES_SETUP install_prefix)
set_tests_properties(install.run PROPERTIES FIXTURES_REQUIRED install_prefix FIXTURES_SETUP install_tree)
set_tests_properties(install.check PROPERTIES FIXTURES_REQUIRED install_tree)
