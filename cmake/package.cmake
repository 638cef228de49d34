# SPDX-License-Identifier: GPL-3.0-or-later
# A Debian package of both editions, made by CPack from the install rules:
#   cmake --build build && (cd build && cpack)     -> build/package/sample_<version>_<arch>.deb
# Build it from a Release build with Debian's hardening flags, as
# tools/test.sh does (see docs/installing.md).
# SAMPLE_MAINTAINER is set beside the AppStream id in cmake/install.cmake.
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE SAMPLE_DEB_ARCH OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE SAMPLE_DPKG_STATUS)
if(NOT SAMPLE_DPKG_STATUS EQUAL 0)
  set(SAMPLE_DEB_ARCH unknown)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sample)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${SAMPLE_DEB_ARCH})
set(SAMPLE_DEB_FILE sample_${PROJECT_VERSION}-1_${SAMPLE_DEB_ARCH}.deb)
set(CPACK_DEBIAN_FILE_NAME ${SAMPLE_DEB_FILE})
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT ${SAMPLE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${SAMPLE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "8-bit logic analyser and oscilloscope for one I/O port")
set(CPACK_PACKAGE_DESCRIPTION "\
Sample turns one PC I/O port, typically a parallel-port register, into an
eight-bit logic analyser and oscilloscope. A burst of bytes is read from the
port into a buffer and shown in two panes: the eight bits of every byte as
logic traces, and every byte as a level. You zoom, scroll through the buffer,
place a one-sample cursor and search forward from it for a value, a range or
a bit pattern.

Without real port access the program reads a simulated bench of digital
signals and a sine; with the capability CAP_SYS_RAWIO it reads the port
itself (a debconf question, no by default, limits the program to the group
sample-ports and gives it that capability), and through ppdev it reads
parallel ports as a member of group lp. It also reads USB logic analysers
through libsigrok, records every burst as a sigrok session file, and serves
its window to VNC viewers and browsers.
The package holds the English edition (sample) and the Norwegian one
(sample-no).")
# The library dependencies are worked out from the binaries by dpkg-shlibdeps;
# the font is read from a fixed path.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The maintainer scripts ask debconf, make a system group and set the
# capability.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, debconf (>= 0.5) | debconf-2.0, adduser, libcap2-bin")
# The other side of the sigrok lines and recordings, of the VNC display in a
# browser, and the FX2 analysers' firmware.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "sigrok-cli, pulseview, novnc, sigrok-firmware-fx2lafw")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_SOURCE_DIR}/packaging/debian/config ${CMAKE_SOURCE_DIR}/packaging/debian/templates
    ${CMAKE_SOURCE_DIR}/packaging/debian/postinst ${CMAKE_SOURCE_DIR}/packaging/debian/postrm)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
include(CPack)

# Build the package, check it with lintian, unpack it into a scratch root and
# run both installed editions there headless with a one-line script, and
# install it in a throwaway copy of this system for its maintainer scripts.
option(SAMPLE_PACKAGE_TESTS "Also test the Debian package (needs dpkg-dev, fakeroot, lintian)" OFF)
if(NOT BUILD_TESTING OR NOT SAMPLE_PACKAGE_TESTS)
  return()
endif()
find_program(LINTIAN_PROGRAM lintian REQUIRED DOC "lintian, which checks the Debian package")
find_program(DPKG_PROGRAM dpkg REQUIRED DOC "dpkg, which unpacks the Debian package for its test")
set(SAMPLE_DEB ${CMAKE_BINARY_DIR}/package/${SAMPLE_DEB_FILE})
set(SAMPLE_DEB_ROOT ${CMAKE_BINARY_DIR}/package/root)
# The warnings lintian may report on this package, each with its reason in HACKING.md.
set(SAMPLE_LINTIAN_ACCEPTED initial-upload-closes-no-bugs)
add_test(NAME package.build COMMAND ${CMAKE_CPACK_COMMAND} --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake)
# lintian leaves a cache file of its own in TMPDIR: it gets a folder that goes after it.
add_test(NAME package.lintian
         COMMAND sh -c "d=$(mktemp -d) && TMPDIR=$d \"$@\"; s=$?; rm -rf \"$d\"; exit $s" sh
                 ${LINTIAN_PROGRAM} --fail-on error,warning --tag-display-limit 0
                 --suppress-tags=${SAMPLE_LINTIAN_ACCEPTED} ${SAMPLE_DEB})
add_test(NAME package.unpack COMMAND sh -c "rm -rf \"$1\" && \"$2\" -x \"$3\" \"$1\"" sh
                                     ${SAMPLE_DEB_ROOT} ${DPKG_PROGRAM} ${SAMPLE_DEB})
set_tests_properties(package.build PROPERTIES FIXTURES_SETUP deb)
set_tests_properties(package.lintian PROPERTIES FIXTURES_REQUIRED deb)
set_tests_properties(package.unpack PROPERTIES FIXTURES_REQUIRED deb FIXTURES_SETUP deb_root)
# The maintainer scripts installed, upgraded, reconfigured and purged in a throwaway copy of this system.
add_test(NAME package.maintainer_scripts COMMAND ${CMAKE_SOURCE_DIR}/tools/debtest.sh ${SAMPLE_DEB})
set_tests_properties(package.maintainer_scripts PROPERTIES FIXTURES_REQUIRED deb SKIP_RETURN_CODE 77)
foreach(exe sample sample-no)
  set(shot ${SAMPLE_DEB_ROOT}/${exe}.png)
  file(WRITE ${CMAKE_BINARY_DIR}/package/${exe}.script "shot ${shot}\n")
  add_test(NAME package.run.${exe}
           COMMAND sh -c "\"$1\" && test -s \"$2\"" sh ${SAMPLE_DEB_ROOT}/usr/${CMAKE_INSTALL_BINDIR}/${exe} ${shot})
  set_tests_properties(package.run.${exe} PROPERTIES FIXTURES_REQUIRED deb_root
                       ENVIRONMENT "PM_DISPLAY=headless;PM_SCRIPT=${CMAKE_BINARY_DIR}/package/${exe}.script")
endforeach()
