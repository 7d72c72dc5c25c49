# Copies the manual into the program folder: every page and the stylesheet
# from SOURCE_DIR to TARGET_DIR, and each picture a page shows from the
# tests' screenshots in SHOTS to TARGET_DIR/images. A picture the tests have
# not made (yet) leaves its page with the figure taken out, so that no page
# links to a file that is not there.
#   cmake -DSOURCE_DIR=... -DTARGET_DIR=... -DSHOTS=... -DFILES=a.htm|b.css -P CopyManual.cmake
foreach(var SOURCE_DIR TARGET_DIR SHOTS FILES)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "CopyManual.cmake: ${var} is not set")
  endif()
endforeach()

string(REPLACE "|" ";" files "${FILES}")
file(MAKE_DIRECTORY "${TARGET_DIR}/images")
foreach(name IN LISTS files)
  if(NOT name MATCHES "\\.htm$")
    configure_file("${SOURCE_DIR}/${name}" "${TARGET_DIR}/${name}" COPYONLY)
    continue()
  endif()
  file(READ "${SOURCE_DIR}/${name}" page)
  string(REGEX MATCHALL "src=\"images/[A-Za-z0-9_]+\\.png\"" pictures "${page}")
  foreach(picture IN LISTS pictures)
    string(REGEX REPLACE "^src=\"images/([A-Za-z0-9_]+)\\.png\"$" "\\1" shot "${picture}")
    if(EXISTS "${SHOTS}/${shot}.png")
      configure_file("${SHOTS}/${shot}.png" "${TARGET_DIR}/images/${shot}.png" COPYONLY)
    else()
      # A figure is written on one line of its page.
      string(REGEX REPLACE "<figure class=\"shot\"><img src=\"images/${shot}\\.png\"[^\n]*</figure>\n?" "" page "${page}")
    endif()
  endforeach()
  set(target "${TARGET_DIR}/${name}")
  set(old "")
  if(EXISTS "${target}")
    file(READ "${target}" old)
  endif()
  if(NOT old STREQUAL page)
    file(WRITE "${target}" "${page}")
  endif()
endforeach()
