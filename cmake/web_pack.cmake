# One pack of the web build's data (cmake/web_page.cmake): the files of FROM
# (SOURCE@DESTINATION, as the packer takes it) whose names match KEEP, into
# OUT.data, and their places in it into OUT.json (app/web/packs.js reads
# both). Nothing is done when the pack is newer than each of its files.
#   cmake -DPACKER=file_packager.py -DOUT=build-web/dolphin-sounds -DFROM=dir@/game/sounds -DKEEP=*.wav -P web_pack.cmake
string(REPLACE "@" ";" _parts "${FROM}")
list(GET _parts 0 _source)
file(GLOB _all RELATIVE "${_source}" "${_source}/*")
string(REGEX REPLACE "([.+])" "\\\\\\1" _pattern "${KEEP}")
string(REPLACE "*" ".*" _pattern "${_pattern}")
set(_exclude)
set(_stale FALSE)
if(NOT EXISTS "${OUT}.json")
  set(_stale TRUE)
endif()
foreach(f ${_all})
  if(f MATCHES "^${_pattern}$")
    if("${_source}/${f}" IS_NEWER_THAN "${OUT}.data")
      set(_stale TRUE)
    endif()
  else()
    list(APPEND _exclude "*/${f}")
  endif()
endforeach()
if(NOT _stale)
  return()
endif()
execute_process(
  COMMAND python3 "${PACKER}" "${OUT}.data" --preload "${FROM}" --exclude ${_exclude}
          "--js-output=${OUT}.loader.js" --separate-metadata
  RESULT_VARIABLE _rc OUTPUT_VARIABLE _said ERROR_VARIABLE _said)
# Its one remark on success is about its own loader, which the page does not use.
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "Packing ${OUT}.data failed: ${_said}")
endif()
file(RENAME "${OUT}.loader.js.metadata" "${OUT}.json")
# The page has a loader of its own (app/web/packs.js).
file(REMOVE "${OUT}.loader.js")
