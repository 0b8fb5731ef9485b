# What `cmake --install` lays out. On Linux the GNU directories: the program, its desktop entry,
# the icon under hicolor (scalable and the rendered sizes), the AppStream metainfo, the manual
# page in section 6, and README and LICENSE in the documentation directory. On Windows the
# portable layout: kelpo.exe with README.md and LICENSE beside it.
include(GNUInstallDirs)

if(WIN32)
  install(TARGETS kelpo RUNTIME DESTINATION .)
  install(FILES README.md LICENSE DESTINATION .)
  return()
endif()

install(TARGETS kelpo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(kelpo_data ${PROJECT_SOURCE_DIR}/data)
install(FILES ${kelpo_data}/${KELPO_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# Where the metainfo's screenshot is published: data/screenshot.png, the play screen at 1280 x 720.
# The project has no web site yet; set this to the address where that file is served.
set(KELPO_SCREENSHOT_URL "https://example.org/kelpo/screenshot.png" CACHE STRING
    "Web address of the screenshot named in the AppStream metainfo")
configure_file(${kelpo_data}/${KELPO_APP_ID}.metainfo.xml.in
               ${PROJECT_BINARY_DIR}/data/${KELPO_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/data/${KELPO_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

install(FILES ${kelpo_data}/icons/${KELPO_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
file(GLOB kelpo_icon_sizes LIST_DIRECTORIES true RELATIVE ${kelpo_data}/icons
     ${kelpo_data}/icons/*x*)
foreach(size IN LISTS kelpo_icon_sizes)
  install(FILES ${kelpo_data}/icons/${size}/${KELPO_APP_ID}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps)
endforeach()

# The manual page and the change log, compressed as Debian and most distributions keep them (-n:
# no name or time stamp inside, so the same source gives the same file).
configure_file(${kelpo_data}/kelpo.6.in ${PROJECT_BINARY_DIR}/data/kelpo.6 @ONLY)
configure_file(${kelpo_data}/changelog.in ${PROJECT_BINARY_DIR}/data/changelog @ONLY)
foreach(name kelpo.6 changelog)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/data/${name}.gz
                     COMMAND gzip -9nc ${name} > ${name}.gz
                     DEPENDS ${PROJECT_BINARY_DIR}/data/${name}
                     WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/data VERBATIM)
endforeach()
add_custom_target(kelpo_compressed_docs ALL
                  DEPENDS ${PROJECT_BINARY_DIR}/data/kelpo.6.gz ${PROJECT_BINARY_DIR}/data/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/data/kelpo.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

# The documentation: README, the licence, and the same licence and the change log in the form
# Debian's tools read (copyright, changelog.gz). The copyright is the Debian package's own, one file
# for both.
install(FILES README.md LICENSE ${PROJECT_SOURCE_DIR}/debian/copyright
              ${PROJECT_BINARY_DIR}/data/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
