# Fails the build when a layer other than platform includes an outside
# library's header: only src/platform may see SDL2, Box2D, librsvg, libcurl
# or SQLite. Run with -DSRC=<src dir>.
file(GLOB_RECURSE files "${SRC}/*.h" "${SRC}/*.cpp")
set(bad "")
foreach(f ${files})
  if(f MATCHES "/src/platform/")
    continue()
  endif()
  file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](SDL|SDL2/|box2d/|librsvg/|rsvg|curl/|sqlite3|cairo|glib)")
  foreach(l ${lines})
    list(APPEND bad "${f}: ${l}")
  endforeach()
endforeach()
if(bad)
  list(JOIN bad "\n  " msg)
  message(FATAL_ERROR "Outside library headers belong to src/platform only:\n  ${msg}")
endif()
