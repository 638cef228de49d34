# SPDX-License-Identifier: GPL-3.0-or-later
# Installation: both editions, their man pages (compressed), the user guides,
# the desktop entries with their AppStream metainfo, the icon as PNGs and
# SVG, which a host tool makes at build time from icon 42 itself, and the
# copyright and changelog in the form Debian keeps them.
#   cmake --install build --prefix /usr/local
include(GNUInstallDirs)
find_program(GZIP_PROGRAM gzip REQUIRED DOC "gzip, which compresses the man page and the changelog")

# The two names this project has no own of yet, each set here only: the
# AppStream id (which names the desktop entries, the metainfo and the icon)
# and the maintainer (the package, its changelog and copyright).
set(SAMPLE_APP_ID "org.example.sample" CACHE STRING "The AppStream component id, reverse DNS")
set(SAMPLE_MAINTAINER "sample maintainers <maintainers@users.noreply.c-seed-8cc15e67.example>" CACHE STRING
    "Maintainer of the Debian package: name <address>")
set(SAMPLE_PACKAGING ${CMAKE_BINARY_DIR}/packaging)
configure_file(packaging/app.desktop.in ${SAMPLE_PACKAGING}/${SAMPLE_APP_ID}.desktop @ONLY)
configure_file(packaging/app-no.desktop.in ${SAMPLE_PACKAGING}/${SAMPLE_APP_ID}.no.desktop @ONLY)
configure_file(packaging/metainfo.xml.in ${SAMPLE_PACKAGING}/${SAMPLE_APP_ID}.metainfo.xml @ONLY)
configure_file(packaging/changelog.in ${SAMPLE_PACKAGING}/changelog @ONLY)
configure_file(packaging/copyright.in ${SAMPLE_PACKAGING}/copyright @ONLY)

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
sample_gzip(${SAMPLE_PACKAGING}/changelog ${SAMPLE_DOCS}/changelog.Debian.gz)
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
install(FILES ${SAMPLE_DOCS}/changelog.Debian.gz ${SAMPLE_PACKAGING}/copyright ${SAMPLE_GUIDES_GZ}
              ${CMAKE_SOURCE_DIR}/docs/screenshot.png DESTINATION ${CMAKE_INSTALL_DOCDIR})
list(APPEND SAMPLE_INSTALLED ${CMAKE_INSTALL_DOCDIR}/screenshot.png)
install(FILES ${SAMPLE_PACKAGING}/${SAMPLE_APP_ID}.desktop ${SAMPLE_PACKAGING}/${SAMPLE_APP_ID}.no.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${SAMPLE_PACKAGING}/${SAMPLE_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
list(APPEND SAMPLE_INSTALLED ${CMAKE_INSTALL_MANDIR}/man1/sample.1.gz ${CMAKE_INSTALL_MANDIR}/man1/sample-no.1.gz
     ${CMAKE_INSTALL_MANDIR}/nb/man1/sample-no.1.gz
     ${CMAKE_INSTALL_DOCDIR}/changelog.Debian.gz ${CMAKE_INSTALL_DOCDIR}/copyright
     ${CMAKE_INSTALL_DATADIR}/applications/${SAMPLE_APP_ID}.desktop
     ${CMAKE_INSTALL_DATADIR}/applications/${SAMPLE_APP_ID}.no.desktop
     ${CMAKE_INSTALL_DATADIR}/metainfo/${SAMPLE_APP_ID}.metainfo.xml)

add_executable(iconpng tools/iconpng.cpp app/resources.cpp app/texts_en.cpp platform/backend/icon.cpp
                       platform/fb/colors.cpp)
target_include_directories(iconpng PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(iconpng PRIVATE PkgConfig::LIBPNG)

set(SAMPLE_ICONS "")
foreach(cx 16 32 48 128 scalable)
  if(cx STREQUAL scalable)
    set(dir icons/hicolor/scalable/apps)
    set(file ${SAMPLE_APP_ID}.svg)
    set(how --svg)
  else()
    set(dir icons/hicolor/${cx}x${cx}/apps)
    set(file ${SAMPLE_APP_ID}.png)
    set(how ${cx})
  endif()
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${dir}/${file}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/${dir}
                     COMMAND iconpng ${how} ${CMAKE_BINARY_DIR}/${dir}/${file}
                     DEPENDS iconpng VERBATIM)
  list(APPEND SAMPLE_ICONS ${CMAKE_BINARY_DIR}/${dir}/${file})
  install(FILES ${CMAKE_BINARY_DIR}/${dir}/${file} DESTINATION ${CMAKE_INSTALL_DATADIR}/${dir})
  list(APPEND SAMPLE_INSTALLED ${CMAKE_INSTALL_DATADIR}/${dir}/${file})
endforeach()
add_custom_target(icons ALL DEPENDS ${SAMPLE_ICONS})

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

# The desktop entries, the metainfo and the SVG icon as the desktop's own tools read them.
function(sample_tool_test name tool)
  string(MAKE_C_IDENTIFIER ${tool} var)
  find_program(${var}_PROGRAM ${tool} DOC "${tool}, which checks the package's desktop files")
  if(${var}_PROGRAM)
    add_test(NAME ${name} COMMAND ${${var}_PROGRAM} ${ARGN})
  else()
    add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E echo "${tool} is not installed (tools/deps.sh installs it): skipped")
    set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "skipped")
  endif()
endfunction()
sample_tool_test(docs.desktop desktop-file-validate ${SAMPLE_PACKAGING}/${SAMPLE_APP_ID}.desktop
                 ${SAMPLE_PACKAGING}/${SAMPLE_APP_ID}.no.desktop)
sample_tool_test(docs.metainfo appstreamcli validate --no-net --pedantic ${SAMPLE_PACKAGING}/${SAMPLE_APP_ID}.metainfo.xml)
# librsvg, which the desktops draw SVG icons with, draws the SVG as the PNGs are.
find_program(RSVG_CONVERT_PROGRAM rsvg-convert DOC "rsvg-convert (librsvg), which draws the SVG icon for its test")
foreach(cx 32 128)
  set(svg ${SAMPLE_TEST_PREFIX}/${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps/${SAMPLE_APP_ID}.svg)
  set(png ${SAMPLE_TEST_PREFIX}/${CMAKE_INSTALL_DATADIR}/icons/hicolor/${cx}x${cx}/apps/${SAMPLE_APP_ID}.png)
  if(RSVG_CONVERT_PROGRAM)
    add_test(NAME docs.svg_${cx} COMMAND sh -c "\"$1\" -w $2 -h $2 \"$3\" -o \"$5\" && \"$6\" --same \"$5\" \"$4\"" sh
                                         ${RSVG_CONVERT_PROGRAM} ${cx} ${svg} ${png} ${CMAKE_BINARY_DIR}/svg-${cx}.png
                                         $<TARGET_FILE:iconpng>)
    set_tests_properties(docs.svg_${cx} PROPERTIES FIXTURES_REQUIRED install_tree)
  else()
    add_test(NAME docs.svg_${cx} COMMAND ${CMAKE_COMMAND} -E echo
                                         "rsvg-convert is not installed (tools/deps.sh installs librsvg2-bin): skipped")
    set_tests_properties(docs.svg_${cx} PROPERTIES SKIP_REGULAR_EXPRESSION "skipped")
  endif()
endforeach()
