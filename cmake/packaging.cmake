# The Debian package that ./package.sh builds with CPack: the files a user gets beside the programs
# (manual pages, documentation, a sample CDE.DAT, a desktop entry, the server as a system service),
# and the package's own data.
# Whatever the tree installs goes in, so the package follows the install rules of each folder.

set(SUMFORGE_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(SUMFORGE_PACKAGING_BUILD_DIR ${PROJECT_BINARY_DIR}/packaging)

# Debian wants manual pages and changelogs compressed with gzip at its best; -n leaves the file's
# name and time out, so that the same sources give the same package.
find_program(GZIP gzip REQUIRED)
configure_file(${SUMFORGE_PACKAGING_DIR}/sumforge-print.1.in ${SUMFORGE_PACKAGING_BUILD_DIR}/sumforge-print.1 @ONLY)
# sumforge(1) lists the exercises, their operations and their limits as the catalogue has them.
configure_file(${SUMFORGE_PACKAGING_DIR}/sumforge.1.in ${SUMFORGE_PACKAGING_BUILD_DIR}/sumforge.1.lists @ONLY)
add_custom_command(OUTPUT ${SUMFORGE_PACKAGING_BUILD_DIR}/sumforge.1
                   COMMAND sumforge-manual-lists < ${SUMFORGE_PACKAGING_BUILD_DIR}/sumforge.1.lists
                           > ${SUMFORGE_PACKAGING_BUILD_DIR}/sumforge.1
                   DEPENDS sumforge-manual-lists ${SUMFORGE_PACKAGING_BUILD_DIR}/sumforge.1.lists)
set(sumforge_gzipped_files)
foreach(file ${SUMFORGE_PACKAGING_BUILD_DIR}/sumforge.1 ${SUMFORGE_PACKAGING_BUILD_DIR}/sumforge-print.1
             ${SUMFORGE_PACKAGING_DIR}/changelog)
  get_filename_component(name ${file} NAME)
  set(gzipped ${SUMFORGE_PACKAGING_BUILD_DIR}/${name}.gz)
  add_custom_command(OUTPUT ${gzipped} COMMAND ${GZIP} -9 -n -c ${file} > ${gzipped} DEPENDS ${file})
  list(APPEND sumforge_gzipped_files ${gzipped})
endforeach()
add_custom_target(sumforge_packaging_files ALL DEPENDS ${sumforge_gzipped_files})

install(FILES ${SUMFORGE_PACKAGING_BUILD_DIR}/sumforge.1.gz ${SUMFORGE_PACKAGING_BUILD_DIR}/sumforge-print.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${SUMFORGE_PACKAGING_DIR}/copyright
              ${SUMFORGE_PACKAGING_BUILD_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The guides beside the README, with the pictures they show, so that its links hold when installed.
file(GLOB sumforge_guides ${PROJECT_SOURCE_DIR}/docs/*.md ${PROJECT_SOURCE_DIR}/docs/*.png)
install(FILES ${sumforge_guides} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
install(FILES ${PROJECT_SOURCE_DIR}/demo/CDE.DAT DESTINATION ${CMAKE_INSTALL_DATADIR}/sumforge)
# The desktop entry starts its launcher, which opens the terminal window; in the build tree the
# launcher stands beside sumforge, as its tests run it.
set(SUMFORGE_DESKTOP_LAUNCHER ${CMAKE_INSTALL_FULL_LIBEXECDIR}/sumforge/sumforge-desktop)
configure_file(${SUMFORGE_PACKAGING_DIR}/sumforge.desktop.in ${SUMFORGE_PACKAGING_BUILD_DIR}/sumforge.desktop @ONLY)
configure_file(${SUMFORGE_PACKAGING_DIR}/sumforge-desktop ${SUMFORGE_BIN_DIR}/sumforge-desktop COPYONLY)
install(FILES ${SUMFORGE_PACKAGING_BUILD_DIR}/sumforge.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(PROGRAMS ${SUMFORGE_PACKAGING_DIR}/sumforge-desktop DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/sumforge)

# sumforge-serve.service with its user, state folder and settings. Installed in /usr, as the
# package is, they go to the folders that the system's systemd reads (its units in
# /lib/systemd/system on Debian 12) and to /etc; under another prefix (as a test's
# `cmake --install --prefix`), below it, never to the system's own. The maintainer scripts make
# the user and the folder, leave the unit disabled, and delete the state on purge only.
set(SUMFORGE_SERVICE_DIR ${SUMFORGE_PACKAGING_DIR}/service)
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  pkg_get_variable(SUMFORGE_SYSTEMD_UNIT_DIR systemd systemdsystemunitdir)
  pkg_get_variable(SUMFORGE_SYSUSERS_DIR systemd sysusersdir)
  pkg_get_variable(SUMFORGE_TMPFILES_DIR systemd tmpfilesdir)
  if(NOT SUMFORGE_SYSTEMD_UNIT_DIR OR NOT SUMFORGE_SYSUSERS_DIR OR NOT SUMFORGE_TMPFILES_DIR)
    message(FATAL_ERROR "systemd's folders are unknown: pkg-config finds no systemd.pc (Debian package systemd)")
  endif()
  set(SUMFORGE_DEFAULTS_DIR ${CMAKE_INSTALL_FULL_SYSCONFDIR}/default)
else()
  set(SUMFORGE_SYSTEMD_UNIT_DIR lib/systemd/system)
  set(SUMFORGE_SYSUSERS_DIR lib/sysusers.d)
  set(SUMFORGE_TMPFILES_DIR lib/tmpfiles.d)
  set(SUMFORGE_DEFAULTS_DIR ${CMAKE_INSTALL_SYSCONFDIR}/default)
endif()
install(FILES ${SUMFORGE_SERVICE_DIR}/sumforge-serve.service DESTINATION ${SUMFORGE_SYSTEMD_UNIT_DIR})
# The daily backup of the server's journal and accounts, in its state folder.
install(FILES ${SUMFORGE_SERVICE_DIR}/sumforge-backup.service ${SUMFORGE_SERVICE_DIR}/sumforge-backup.timer
        DESTINATION ${SUMFORGE_SYSTEMD_UNIT_DIR})
install(FILES ${SUMFORGE_SERVICE_DIR}/sysusers.conf DESTINATION ${SUMFORGE_SYSUSERS_DIR} RENAME sumforge.conf)
install(FILES ${SUMFORGE_SERVICE_DIR}/tmpfiles.conf DESTINATION ${SUMFORGE_TMPFILES_DIR} RENAME sumforge.conf)
install(FILES ${SUMFORGE_SERVICE_DIR}/default DESTINATION ${SUMFORGE_DEFAULTS_DIR} RENAME sumforge)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sumforge)
set(CPACK_PACKAGE_VENDOR "Sumforge Classroom Software")
set(CPACK_PACKAGE_CONTACT "Sumforge Development Team <team@sumforge.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "arithmetic worksheets and answer keys for the classroom")
# No semicolons: CMake would read them as list separators.
set(CPACK_PACKAGE_DESCRIPTION [[
Sumforge prints arithmetic worksheets: a teacher picks an exercise (addition,
subtraction, multiplication or division of whole numbers or decimals), the
digit counts, the decimal places and the number of problems. Sumforge draws
random problems and prints the worksheet pages, then the answer-key pages,
under one sheet number.

The suite runs full-screen in a terminal of 80x25 characters. Its printouts
become PDF files, or go as ESC/P bytes to a line printer or a command. The
sumforge command also prints class sets without the screen, keeps a journal
of every printed set and reprints any of them.

Practice sheets mix exercises on one page, from presets or a sheet file, in
a font made for young readers. Class lists give each pupil a sheet of their
tier, and the scores entered become each pupil's progress. The sumforge
serve page offers the same in a browser, for the teachers of a school, each
signed in to their own classes and sets.]])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries' packages come from the programs themselves (dpkg-shlibdeps); the fonts are data:
# the worksheets are drawn in DejaVu Sans Mono, read from its file, and the practice sheets set in
# Andika, which fontconfig finds by its name.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, fonts-sil-andika")
set(SUMFORGE_MAINTAINER_DIR ${SUMFORGE_PACKAGING_DIR}/maintainer)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${SUMFORGE_MAINTAINER_DIR}/postinst ${SUMFORGE_MAINTAINER_DIR}/prerm
                                       ${SUMFORGE_MAINTAINER_DIR}/postrm ${SUMFORGE_MAINTAINER_DIR}/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The desktop entry's terminal: xterm shows the text-mode palette at 80x25; any other will do.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xterm | x-terminal-emulator")
# sumforge mark --retrain trains on opencv-doc's handwritten digits with the school's own; marking
# itself reads with the model the build trained and installed.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "opencv-doc")
include(CPack)
