# The program's media: the one list of them. Each line is a resource name, its kind and its file
# in assets/. From it the build makes the table of media embedded in the Linux program
# (src/media), the Windows resource script (src/platform/win32) and the list of sounds the sound
# service prepares (media/ProgramSounds.h).
#
# Kinds: Wave (a sound, a "WAVE" resource), FormDescription (the stored window description, an
# RCDATA resource), Icon (the program's icon), Picture (a picture of the window description: it
# travels inside TFORM1 as its control's Picture.Data and is no resource of its own; listed here
# so that the list names every medium the program shows or plays).
set(KELPO_ASSETS_DIR "${PROJECT_SOURCE_DIR}/assets" CACHE PATH "Folder of the program's media")

set(KELPO_MEDIA
  IDR_WAVE1       Wave             IDR_WAVE1.wav
  IDR_WAVE2       Wave             IDR_WAVE2.wav
  IDR_WAVE3       Wave             IDR_WAVE3.wav
  IDR_WAVE4       Wave             IDR_WAVE4.wav
  IDR_WAVE5       Wave             IDR_WAVE5.wav
  IDR_WAVE6       Wave             IDR_WAVE6.wav
  IDR_WAVE7       Wave             IDR_WAVE7.wav
  IDR_WAVE8       Wave             IDR_WAVE8.wav
  IDR_WAVE9       Wave             IDR_WAVE9.wav
  IDR_WAVE10      Wave             IDR_WAVE10.wav
  IDR_WAVE11      Wave             IDR_WAVE11.wav
  IDR_WAVE12      Wave             IDR_WAVE12.wav
  IDR_WAVE13      Wave             IDR_WAVE13.wav
  IDR_WAVE14      Wave             IDR_WAVE14.wav
  IDR_WAVE_TCHA   Wave             IDR_WAVE_TCHA.wav
  IDR_WAVE_GATO   Wave             IDR_WAVE_GATO.wav
  IDR_WAVE_CAO    Wave             IDR_WAVE_CAO.wav
  TFORM1          FormDescription  TFORM1
  MAINICON        Icon             MAINICON.ico
  imgGato         Picture          imgGato.bmp
  imgCao          Picture          imgCao.bmp
)

# kelpo_media_entries(<kinds> <prefix>): the media of the given kinds (a list), in the list's
# order, as three lists of the same length: <prefix>_NAMES, <prefix>_KINDS and <prefix>_FILES (the
# absolute paths). A missing file stops the configuration.
function(kelpo_media_entries kinds prefix)
  list(LENGTH KELPO_MEDIA count)
  math(EXPR rest "${count} % 3")
  if(count EQUAL 0 OR NOT rest EQUAL 0)
    message(FATAL_ERROR "cmake/KelpoMedia.cmake: KELPO_MEDIA is not a list of name, kind, file")
  endif()
  set(names)
  set(kinds_found)
  set(files)
  math(EXPR last "${count} - 1")
  foreach(i RANGE 0 ${last} 3)
    math(EXPR k "${i} + 1")
    math(EXPR f "${i} + 2")
    list(GET KELPO_MEDIA ${i} name)
    list(GET KELPO_MEDIA ${k} kind)
    list(GET KELPO_MEDIA ${f} file)
    if(NOT kind MATCHES "^(Wave|FormDescription|Icon|Picture)$")
      message(FATAL_ERROR "cmake/KelpoMedia.cmake: ${name} has the unknown kind ${kind}")
    endif()
    if(NOT kind IN_LIST kinds)
      continue()
    endif()
    set(path "${KELPO_ASSETS_DIR}/${file}")
    if(NOT EXISTS "${path}")
      message(FATAL_ERROR "media file missing: ${path} (resource ${name})")
    endif()
    if(path MATCHES "[\"\\\\]")
      message(FATAL_ERROR "media path with a quote or backslash: ${path}")
    endif()
    list(APPEND names "${name}")
    list(APPEND kinds_found "${kind}")
    list(APPEND files "${path}")
  endforeach()
  set(${prefix}_NAMES "${names}" PARENT_SCOPE)
  set(${prefix}_KINDS "${kinds_found}" PARENT_SCOPE)
  set(${prefix}_FILES "${files}" PARENT_SCOPE)
endfunction()
