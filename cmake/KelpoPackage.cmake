# Packages made by CPack from the install rules: on Linux a Debian package (`cpack -G DEB` in the
# build directory), on Windows an NSIS installer and a zip of the portable program (`cpack` in
# the Windows build directory, with Debian's makensis).
set(CPACK_PACKAGE_NAME kelpo)
set(CPACK_PACKAGE_VENDOR "the kelpo developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# Lines of at most 72 characters: the Debian package shows them as they are.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "kelpo covers the whole screen with one window and keeps the mouse\n"
  "pointer in a corner, so that a small child can press any key and click\n"
  "anywhere without reaching another program. Every key paints the screen\n"
  "a new colour and plays a sound; a kitten rides on the hidden pointer,\n"
  "the mouse buttons swap it for a puppy, and each animal answers with its\n"
  "own voice. Escape ends the toy.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "${KELPO_MAINTAINER}")

if(WIN32)
  set(CPACK_GENERATOR NSIS ZIP)
  set(CPACK_SYSTEM_NAME win64)
  set(CPACK_PACKAGE_INSTALL_DIRECTORY kelpo)
  set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY kelpo)
  # One Start-menu shortcut, "Kelpo", to kelpo.exe; the uninstaller comes with every NSIS install.
  set(CPACK_PACKAGE_EXECUTABLES kelpo Kelpo)
  set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
  set(CPACK_NSIS_PACKAGE_NAME Kelpo)
  set(CPACK_NSIS_DISPLAY_NAME Kelpo)
  set(CPACK_NSIS_INSTALLED_ICON_NAME kelpo.exe)
  kelpo_media_entries(Icon icon)
  set(CPACK_NSIS_MUI_ICON ${icon_FILES})
  set(CPACK_NSIS_MUI_UNIICON ${icon_FILES})
  set(CPACK_NSIS_MODIFY_PATH OFF)
  set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
  # A 64-bit installer for the 64-bit program: it needs no 32-bit layer (WoW64) and writes the
  # 64-bit registry and Program Files directly.
  set(CPACK_NSIS_DEFINES "Target amd64-unicode")
  # kelpo.exe is linked stripped; stripping it again would only rewrite its headers.
  set(CPACK_STRIP_FILES OFF)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  # x11 rather than games: the program lives in /usr/bin with every other desktop program, where
  # Debian's games section expects /usr/games.
  set(CPACK_DEBIAN_PACKAGE_SECTION x11)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The dependencies come from the shared libraries the program links (dpkg-shlibdeps).
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
