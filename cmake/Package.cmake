# The Debian package of the installer (scripts/release): the program, its menu entry and
# icons, its manual page, the copyright file and the changelog. Only the installer is
# installed; the tools and libweblog.so stay in the build folder.
#
# The files made here belong to the target package_files; the package is packed from a build
# of the installer and package_files (install does not build `all`, see the release
# preset).
include(GNUInstallDirs)
find_program(GZIP gzip REQUIRED)

set(DL_PACKAGE_NAME ${DL_PRODUCT_PACKAGE})
set(DL_PACKAGING ${DL_PRODUCT_DIR}/packaging)
set(DL_PACKAGING_BASE ${DL_PRODUCT_BASE_DIR}/packaging)
set(DL_PACKAGE_STAGE ${CMAKE_BINARY_DIR}/package)
set(DL_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${DL_PACKAGE_NAME})

# A release stops when the changelog's newest entry is not the project's version; other
# builds only warn, so that a version bump does not stop the tests.
file(STRINGS ${DL_PACKAGING}/changelog dl_changelog_top LIMIT_COUNT 1)
if(NOT dl_changelog_top MATCHES "^${DL_PACKAGE_NAME} \\(${PROJECT_VERSION}\\) ")
  set(dl_changelog_severity WARNING)
  if(CMAKE_BUILD_TYPE STREQUAL "Release")
    set(dl_changelog_severity FATAL_ERROR)
  endif()
  message(${dl_changelog_severity}
          "${DL_PACKAGING}/changelog: the newest entry is not version ${PROJECT_VERSION}")
endif()

# gzip -n: no name or time stamp in the header, so the package does not change with the day.
function(dl_gzip_for_package source compressed)
  add_custom_command(
    OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${DL_PACKAGE_STAGE}
    COMMAND ${GZIP} -n -9 -c ${source} > ${compressed}
    DEPENDS ${source}
    VERBATIM)
endfunction()
dl_gzip_for_package(${DL_PACKAGING}/changelog ${DL_PACKAGE_STAGE}/changelog.gz)
# The manual page and the menu entry are the base's, with the product's names filled in.
set(dl_man_page ${CMAKE_BINARY_DIR}/generated/${DL_PACKAGE_NAME}.1)
set(dl_desktop_entry ${CMAKE_BINARY_DIR}/generated/${DL_PACKAGE_NAME}.desktop)
dl_product_text(${DL_PACKAGING_BASE}/downloader.1.in ${dl_man_page})
dl_product_text(${DL_PACKAGING_BASE}/downloader.desktop.in ${dl_desktop_entry})
dl_gzip_for_package(${dl_man_page} ${DL_PACKAGE_STAGE}/${DL_PACKAGE_NAME}.1.gz)
set(dl_package_outputs ${DL_PACKAGE_STAGE}/changelog.gz ${DL_PACKAGE_STAGE}/${DL_PACKAGE_NAME}.1.gz)

# Menu icons: the skin's logo at the usual sizes; 256 is the program's own icon.
set(dl_icon_sizes 16 24 32 48 64 128)
foreach(size IN LISTS dl_icon_sizes)
  set(png ${DL_PACKAGE_STAGE}/icons/${size}/${DL_PACKAGE_NAME}.png)
  dl_skin_png(${DL_PRODUCT_LOGO} ${png} ${size} ${size})
  list(APPEND dl_package_outputs ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${DL_SKIN_IMAGES}/icon.png RENAME ${DL_PACKAGE_NAME}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
install(FILES ${DL_PRODUCT_LOGO} RENAME ${DL_PACKAGE_NAME}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
add_custom_target(package_files ALL DEPENDS ${dl_package_outputs} ${DL_SKIN_IMAGES}/icon.png)

install(TARGETS downloader RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${dl_desktop_entry} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${DL_PACKAGE_STAGE}/${DL_PACKAGE_NAME}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${DL_PACKAGING}/copyright ${DL_PACKAGE_STAGE}/changelog.gz DESTINATION ${DL_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${DL_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The umask of the build must not decide the folders' modes.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_CONTACT "${DL_PRODUCT_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${DL_PRODUCT_SUMMARY}")
set(CPACK_PACKAGE_DESCRIPTION "${DL_PRODUCT_DESCRIPTION}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Libraries the program links come from dpkg-shlibdeps. By hand what no link shows: the
# system's CA bundle (HTTPS and the signature check trust it alone), xdg-open for links and
# folders, libcurl (loaded at the first request, not linked; 7.85 for its protocol lists
# by name). The Noto fonts draw the CJK, Arabic, Thai and Devanagari languages of the skin;
# without them those texts may show as boxes but the program works, hence Recommends.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ca-certificates, libcurl4 (>= 7.85.0), xdg-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, fonts-noto-core")
include(CPack)
