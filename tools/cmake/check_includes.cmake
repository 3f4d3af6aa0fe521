# Fails the build when a file includes an outside library's header outside the
# engine subsystem that wraps that library. Private linking hides most include
# paths, but Box2D, SQLite, libcurl and SDL2 live in /usr/include, so only this
# check stops a stray include. Run with -DSRC=<src dir> -DMODEL=<files>: MODEL
# lists, comma-separated and relative to SRC, the files of a subsystem's
# folder built apart from its outside library (the SDL-free drawing model in
# platform/render), which may include none of it.
#
# Each rule: a regular expression for the include, then the folders of
# src/platform allowed to use it.
cmake_minimum_required(VERSION 3.25)  # IN_LIST in script mode
set(rules
  "SDL2?/SDL_mixer|SDL_mixer"           "audio"
  "SDL2?/SDL_image|SDL_image"           "render"
  "SDL2?/SDL_ttf|SDL_ttf|hb\\.h|harfbuzz" "render"
  "librsvg/|rsvg|cairo|glib"            "render"
  "thai/"                               "render"
  "SDL2?/SDL|SDL\\.h|SDL_"               "render,audio,services"
  "box2d/"                              "physics"
  "sqlite3"                             "storage"
  "curl/"                               "net")

string(REPLACE "," ";" model "${MODEL}")
file(GLOB_RECURSE files "${SRC}/*.h" "${SRC}/*.cpp")
set(bad "")
foreach(f ${files})
  file(RELATIVE_PATH rel "${SRC}" "${f}")
  set(folder "")
  if(rel MATCHES "^platform/([^/]+)/" AND NOT rel IN_LIST model)
    set(folder "${CMAKE_MATCH_1}")
  endif()
  file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  set(n 0)
  foreach(l ${lines})
    if(NOT l MATCHES "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"]")
      continue()
    endif()
    set(header "${CMAKE_MATCH_1}")
    list(LENGTH rules count)
    math(EXPR last "${count} - 1")
    foreach(i RANGE 0 ${last} 2)
      math(EXPR j "${i} + 1")
      list(GET rules ${i} pattern)
      list(GET rules ${j} allowed)
      if(header MATCHES "^(${pattern})")
        string(REPLACE "," ";" allowed "${allowed}")
        list(FIND allowed "${folder}" found)
        if(found EQUAL -1)
          # file(STRINGS) drops line numbers; find the line again for the message.
          file(STRINGS "${f}" all)
          list(FIND all "${l}" at)
          math(EXPR line "${at} + 1")
          string(REPLACE ";" " or " where "${allowed}")
          set(why "")
          if(rel IN_LIST model)
            set(why ", not the SDL-free model of src/platform/render")
          endif()
          list(APPEND bad "${rel}:${line}: <${header}> belongs to src/platform/${where} only${why}")
        endif()
        break()
      endif()
    endforeach()
  endforeach()
endforeach()
if(bad)
  list(JOIN bad "\n  " msg)
  message(FATAL_ERROR "Outside library headers included outside their engine subsystem:\n  ${msg}")
endif()
