# SPDX-License-Identifier: GPL-3.0-or-later
# Installation: both editions, their man pages (compressed), the user guides,
# the desktop entry with its AppStream metainfo, the icon as PNGs,
# which a host tool makes at build time from icon 42 itself, and the
# copyright and changelog in the form Debian keeps them.
#   cmake --install build --prefix /usr/local
include(GNUInstallDirs)
find_program(GZIP_PROGRAM gzip REQUIRED DOC "gzip, which compresses the man page and the changelog")

install(TARGETS sample sample-no RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
set(SAMPLE_INSTALLED ${CMAKE_INSTALL_BINDIR}/sample ${CMAKE_INSTALL_BINDIR}/sample-no)

# gzip -n: no name or time stamp inside, so that every build gives the same bytes.
function(sample_gzip src out)
  add_custom_command(OUTPUT ${out}
                     COMMAND ${CMAKE_COMMAND} -E copy ${src} ${out}.tmp
                     COMMAND ${GZIP_PROGRAM} -9nf ${out}.tmp
                     COMMAND ${CMAKE_COMMAND} -E rename ${out}.tmp.gz ${out}
                     DEPENDS ${src} VERBATIM)
endfunction()
set(SAMPLE_DOCS ${CMAKE_BINARY_DIR}/docs)
file(MAKE_DIRECTORY ${SAMPLE_DOCS})
sample_gzip(${CMAKE_SOURCE_DIR}/docs/sample.1 ${SAMPLE_DOCS}/sample.1.gz)
sample_gzip(${CMAKE_SOURCE_DIR}/docs/sample-no.1 ${SAMPLE_DOCS}/sample-no.1.gz)
sample_gzip(${CMAKE_SOURCE_DIR}/packaging/changelog ${SAMPLE_DOCS}/changelog.Debian.gz)
# The user guides beside the README, compressed as Debian keeps documentation.
file(GLOB SAMPLE_GUIDES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.md)
set(SAMPLE_GUIDES_GZ "")
foreach(guide ${CMAKE_SOURCE_DIR}/README.md ${SAMPLE_GUIDES})
  get_filename_component(name ${guide} NAME)
  sample_gzip(${guide} ${SAMPLE_DOCS}/${name}.gz)
  list(APPEND SAMPLE_GUIDES_GZ ${SAMPLE_DOCS}/${name}.gz)
  list(APPEND SAMPLE_INSTALLED ${CMAKE_INSTALL_DOCDIR}/${name}.gz)
endforeach()
add_custom_target(docs ALL DEPENDS ${SAMPLE_DOCS}/sample.1.gz ${SAMPLE_DOCS}/sample-no.1.gz
                                   ${SAMPLE_DOCS}/changelog.Debian.gz ${SAMPLE_GUIDES_GZ})

# The English page under both names; the Norwegian edition's page where man
# finds it for a Norwegian locale.
file(CREATE_LINK sample.1.gz ${SAMPLE_DOCS}/sample-no-en.1.gz SYMBOLIC)
install(FILES ${SAMPLE_DOCS}/sample.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${SAMPLE_DOCS}/sample-no-en.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 RENAME sample-no.1.gz)
install(FILES ${SAMPLE_DOCS}/sample-no.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/nb/man1)
install(FILES ${SAMPLE_DOCS}/changelog.Debian.gz ${CMAKE_SOURCE_DIR}/packaging/copyright ${SAMPLE_GUIDES_GZ}
              ${CMAKE_SOURCE_DIR}/docs/screenshot.png DESTINATION ${CMAKE_INSTALL_DOCDIR})
list(APPEND SAMPLE_INSTALLED ${CMAKE_INSTALL_DOCDIR}/screenshot.png)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/sample.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/org.example.sample.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
list(APPEND SAMPLE_INSTALLED ${CMAKE_INSTALL_MANDIR}/man1/sample.1.gz ${CMAKE_INSTALL_MANDIR}/man1/sample-no.1.gz
     ${CMAKE_INSTALL_MANDIR}/nb/man1/sample-no.1.gz
     ${CMAKE_INSTALL_DOCDIR}/changelog.Debian.gz ${CMAKE_INSTALL_DOCDIR}/copyright
     ${CMAKE_INSTALL_DATADIR}/applications/sample.desktop
     ${CMAKE_INSTALL_DATADIR}/metainfo/org.example.sample.metainfo.xml)

add_executable(iconpng tools/iconpng.cpp app/resources.cpp app/texts_en.cpp platform/backend/icon.cpp
                       platform/fb/colors.cpp)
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

# The desktop entry and the metainfo as the desktop's own tools read them.
function(sample_tool_test name tool)
  string(MAKE_C_IDENTIFIER ${tool} var)
  find_program(${var}_PROGRAM ${tool} DOC "${tool}, which checks the desktop files in packaging/")
  if(${var}_PROGRAM)
    add_test(NAME ${name} COMMAND ${${var}_PROGRAM} ${ARGN})
  else()
    add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E echo "${tool} is not installed (tools/deps.sh installs it): skipped")
    set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "skipped")
  endif()
endfunction()
sample_tool_test(docs.desktop desktop-file-validate ${CMAKE_SOURCE_DIR}/packaging/sample.desktop)
sample_tool_test(docs.metainfo appstreamcli validate --no-net ${CMAKE_SOURCE_DIR}/packaging/org.example.sample.metainfo.xml)
