# The Windows packages, made by CPack from the install rules: an NSIS installer and a zip of the
# portable program (`cpack` in the Windows build directory, with Debian's makensis). On Linux the
# Debian package is made from debian/ by Debian's own tools (scripts/build-debian-package.sh).
if(NOT WIN32)
  return()
endif()
set(CPACK_PACKAGE_NAME kelpo)
set(CPACK_PACKAGE_VENDOR "the kelpo developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_CONTACT "${KELPO_MAINTAINER}")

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

include(CPack)
