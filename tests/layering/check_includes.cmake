# cmake -DROOT=<source root> -P check_includes.cmake
# Every library is one folder under ROOT and all of them share ROOT as their include
# root, so the compiler would let any file include any header. This check reads the
# include lines instead: a file may include headers of its own folder and of the
# folders its row names (a row may also name single headers: the event seam). The
# window system's headers belong to the GTK host's files (ui/gtk_*) alone, so the
# toolkit's core stays what the headless host needs. It prints every include that
# breaks the table, and every file outside a known folder, and fails if there was one.
cmake_minimum_required(VERSION 3.25)

# Bottom-up; a folder may include itself and what its row lists.
set(dl_layers platform engine config system telemetry ui flow Common)
set(dl_may_include_platform)
set(dl_may_include_engine platform telemetry/event_tracker.h)
set(dl_may_include_config platform engine telemetry/event_tracker.h)
set(dl_may_include_system platform telemetry/event_tracker.h)
set(dl_may_include_telemetry platform)
set(dl_may_include_ui platform)
set(dl_may_include_flow platform engine config system telemetry/event_tracker.h)
set(dl_may_include_Common platform engine config system telemetry ui flow)

get_filename_component(ROOT "${ROOT}" ABSOLUTE)
if(NOT IS_DIRECTORY "${ROOT}")
  message(FATAL_ERROR "check_includes: ROOT '${ROOT}' is not a folder")
endif()

set(dl_violations 0)
function(dl_report text)
  message("${text}")
  math(EXPR count "${dl_violations} + 1")
  set(dl_violations ${count} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE dl_sources RELATIVE "${ROOT}" "${ROOT}/*.h" "${ROOT}/*.cpp")
if(NOT dl_sources)
  message(FATAL_ERROR "check_includes: no source files under ${ROOT}")
endif()
list(SORT dl_sources)
foreach(source IN LISTS dl_sources)
  if(NOT source MATCHES "^([^/]+)/")
    dl_report("${source}: lies outside every library folder")
    continue()
  endif()
  set(folder ${CMAKE_MATCH_1})
  if(NOT folder IN_LIST dl_layers)
    dl_report("${source}: folder '${folder}' has no row in the layering table")
    continue()
  endif()
  set(allowed ${folder} ${dl_may_include_${folder}})
  file(STRINGS "${ROOT}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line IN LISTS includes)
    if(line MATCHES "include[ \t]*\"([^\"]*)\"")
      set(header ${CMAKE_MATCH_1})
      # A quoted name without a folder is a neighbour or the generated settings header.
      if(NOT header MATCHES "^([^/]+)/")
        continue()
      endif()
    elseif(line MATCHES "include[ \t]*<([^>]*)>")
      set(header ${CMAKE_MATCH_1})
      if(header MATCHES "^(gtk|gdk|atk)/" AND NOT source MATCHES "^ui/gtk_")
        dl_report("${source}: only the GTK host (ui/gtk_*) may include <${header}>")
        continue()
      endif()
      # Other system headers pass; only our own folders are checked in angle brackets too.
      if(NOT header MATCHES "^([^/]+)/" OR NOT CMAKE_MATCH_1 IN_LIST dl_layers)
        continue()
      endif()
    else()
      continue()
    endif()
    set(target_folder ${CMAKE_MATCH_1})
    if(NOT target_folder IN_LIST allowed AND NOT header IN_LIST allowed)
      dl_report("${source}: ${folder} may not include \"${header}\"")
    endif()
  endforeach()
endforeach()

if(dl_violations GREATER 0)
  message(FATAL_ERROR "check_includes: ${dl_violations} include(s) break the layering")
endif()
list(LENGTH dl_sources count)
message("check_includes: ${count} files follow the layering")
