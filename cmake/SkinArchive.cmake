# The skin archive: the base skin (products/base/skin) with the product's skin laid over it is
# staged in the build folder together with the files generated from templates, zipped, and linked into executables through a
# generated resource table (type "ZIPRES", id 138; the icon as "ICON", 143).
#
# Other folders add generated files before dl_define_skin_archive() runs:
#   dl_add_skin_file(<generated file> <path inside the archive> [<target making it>])

set(DL_SKIN_STAGE ${CMAKE_BINARY_DIR}/skin)
set(DL_SKIN_ZIP ${CMAKE_BINARY_DIR}/skin.zip)
find_program(DL_ZIP zip REQUIRED)
define_property(GLOBAL PROPERTY DL_SKIN_EXTRA BRIEF_DOCS "generated skin files" FULL_DOCS "pairs")
define_property(GLOBAL PROPERTY DL_SKIN_EXTRA_TARGETS BRIEF_DOCS "targets" FULL_DOCS "targets")

# The program icon (resource 143), when it is generated rather than kept in resources/.
function(dl_set_skin_icon generated)
  set_property(GLOBAL PROPERTY DL_SKIN_ICON ${generated})
endfunction()

function(dl_add_skin_file generated archivePath)
  set_property(GLOBAL APPEND PROPERTY DL_SKIN_EXTRA "${generated}|${archivePath}")
  if(ARGC GREATER 2)
    set_property(GLOBAL APPEND PROPERTY DL_SKIN_EXTRA_TARGETS ${ARGV2})
  endif()
endfunction()

# The product configuration, from its template and the build's host settings.
configure_file(${DL_PRODUCT_CONFIGURE_TEMPLATE}
               ${CMAKE_BINARY_DIR}/generated/configure.xml @ONLY NEWLINE_STYLE CRLF)
dl_add_skin_file(${CMAKE_BINARY_DIR}/generated/configure.xml configure/configure.xml)

# A language file of the base skin with the product's texts of that language laid over it
# (products/<name>/texts/<same file name>, else the product's English texts): each label there
# replaces the base's label of that name, which must exist.
function(dl_language_text source output)
  get_filename_component(name ${source} NAME)
  set(overlay ${DL_PRODUCT_DIR}/texts/${name})
  if(NOT EXISTS ${overlay})
    set(overlay ${DL_PRODUCT_DIR}/texts/language_english.xml)
  endif()
  dl_fill_product_fields(${source} text)
  if(NOT EXISTS ${overlay})
    dl_write_if_changed(${output} "${text}")
    return()
  endif()
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${overlay})
  file(READ ${overlay} rest)
  while(rest MATCHES "<Label name=\"([^\"]+)\" text=\"([^\"]*)\"")
    set(label "${CMAKE_MATCH_0}")
    set(key "<Label name=\"${CMAKE_MATCH_1}\" text=\"")
    string(REPLACE "@SOFTWARE_NAME@" "${DL_SOFTWARE_NAME}" value "${CMAKE_MATCH_2}")
    string(FIND "${text}" "${key}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${overlay}: ${CMAKE_MATCH_1} is not a text of ${source}")
    endif()
    string(LENGTH "${key}" keyLength)
    math(EXPR valueAt "${at} + ${keyLength}")
    string(SUBSTRING "${text}" 0 ${valueAt} head)
    string(SUBSTRING "${text}" ${valueAt} -1 tail)
    string(FIND "${tail}" "\"" end)
    string(SUBSTRING "${tail}" ${end} -1 tail)
    set(text "${head}${value}${tail}")
    string(FIND "${rest}" "${label}" labelAt)
    string(LENGTH "${label}" labelLength)
    math(EXPR labelEnd "${labelAt} + ${labelLength}")
    string(SUBSTRING "${rest}" ${labelEnd} -1 rest)
  endwhile()
  dl_write_if_changed(${output} "${text}")
endfunction()

function(dl_define_skin_archive)
  set(commands)
  set(depends)
  set(members)
  set(layers ${DL_PRODUCT_BASE_DIR}/skin)
  if(IS_DIRECTORY ${DL_PRODUCT_DIR}/skin)
    list(APPEND layers ${DL_PRODUCT_DIR}/skin)
  endif()
  foreach(layer IN LISTS layers)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS RELATIVE ${layer} ${layer}/*)
    list(FILTER sources EXCLUDE REGEX "\\.(svg|in|py|md)$")
    foreach(rel IN LISTS sources)
      list(APPEND depends ${layer}/${rel})
      list(APPEND members ${rel})
      # Texts naming the product get its name here, language files the product's own texts;
      # the archive holds plain files.
      set(text ${CMAKE_BINARY_DIR}/generated/skin-text/${rel})
      if(layer STREQUAL "${DL_PRODUCT_BASE_DIR}/skin" AND rel MATCHES "^language/language_[a-z]+\\.xml$")
        dl_language_text(${layer}/${rel} ${text})
        dl_add_skin_file(${text} ${rel})
        continue()
      endif()
      file(STRINGS ${layer}/${rel} named REGEX "@SOFTWARE_NAME(_UPPER)?@" LIMIT_COUNT 1)
      if(named)
        dl_product_text(${layer}/${rel} ${text})
        dl_add_skin_file(${text} ${rel})
      endif()
    endforeach()
    list(APPEND commands COMMAND ${CMAKE_COMMAND} -E copy_directory ${layer} ${DL_SKIN_STAGE})
  endforeach()
  get_property(extra GLOBAL PROPERTY DL_SKIN_EXTRA)
  get_property(extraTargets GLOBAL PROPERTY DL_SKIN_EXTRA_TARGETS)
  foreach(pair IN LISTS extra)
    string(REPLACE "|" ";" parts "${pair}")
    list(GET parts 0 generated)
    list(GET parts 1 rel)
    get_filename_component(relDir ${rel} DIRECTORY)
    list(APPEND commands COMMAND ${CMAKE_COMMAND} -E make_directory ${DL_SKIN_STAGE}/${relDir})
    list(APPEND commands COMMAND ${CMAKE_COMMAND} -E copy ${generated} ${DL_SKIN_STAGE}/${rel})
    list(APPEND depends ${generated})
    list(APPEND members ${rel})
  endforeach()
  list(REMOVE_DUPLICATES members)
  list(SORT members)
  string(REPLACE ";" "\n" memberLines "${members}")
  file(WRITE ${CMAKE_BINARY_DIR}/skin-members.txt "${memberLines}\n")

  add_custom_command(
    OUTPUT ${DL_SKIN_ZIP}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${DL_SKIN_STAGE}
    ${commands}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${DL_SKIN_ZIP}
    # A mistake in the product's data stops the build here rather than showing at run time.
    COMMAND product-check ${DL_SKIN_STAGE}
    # The same files give the same archive whoever builds them, when and under which umask:
    # fixed modes and times (in UTC, as zip stores local times), no owner fields (zip -X).
    # The stage is removed and made anew above, so it cannot be the working directory.
    COMMAND ${CMAKE_COMMAND} -E chdir ${DL_SKIN_STAGE} chmod 0644 ${members}
    COMMAND ${CMAKE_COMMAND} -E chdir ${DL_SKIN_STAGE}
            ${CMAKE_COMMAND} -E env TZ=UTC touch -d 2026-01-01T00:00:00 ${members}
    COMMAND ${CMAKE_COMMAND} -E chdir ${DL_SKIN_STAGE}
            ${CMAKE_COMMAND} -E env TZ=UTC ${DL_ZIP} -q -X -D ${DL_SKIN_ZIP} ${members}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    DEPENDS ${depends} ${extraTargets} product-check
    COMMENT "Checking and packing the skin archive"
    VERBATIM)
  add_custom_target(skin_archive DEPENDS ${DL_SKIN_ZIP})

  get_property(DL_ICON_FILE GLOBAL PROPERTY DL_SKIN_ICON)

  set(table ${CMAKE_BINARY_DIR}/generated/resource_table.cpp)
  set(blob ${CMAKE_BINARY_DIR}/generated/resource_blobs.S)
  set(asm "    .section .rodata\n")
  set(entries "")
  set(decls "")
  set(i 0)
  foreach(res "ZIPRES|138|${DL_SKIN_ZIP}" "ICON|143|${DL_ICON_FILE}")
    string(REPLACE "|" ";" parts "${res}")
    list(GET parts 0 type)
    list(GET parts 1 id)
    list(LENGTH parts n)
    if(n LESS 3)
      continue()
    endif()
    list(GET parts 2 file)
    if(file STREQUAL "")
      continue()
    endif()
    string(APPEND asm "    .balign 16\n    .global dl_res_${i}_begin\ndl_res_${i}_begin:\n"
                      "    .incbin \"${file}\"\n    .global dl_res_${i}_end\ndl_res_${i}_end:\n    .byte 0\n")
    string(APPEND decls "extern const unsigned char dl_res_${i}_begin[];\nextern const unsigned char dl_res_${i}_end[];\n")
    string(APPEND entries "      {\"${type}\", ${id}, dl_res_${i}_begin, dl_res_${i}_end},\n")
    list(APPEND blobFiles ${file})
    math(EXPR i "${i} + 1")
  endforeach()
  string(APPEND asm "    .section .note.GNU-stack,\"\",@progbits\n")
  file(WRITE ${blob} "${asm}")
  file(WRITE ${table}
    "// Generated by cmake/SkinArchive.cmake.\n#include \"platform/resources.h\"\n\n"
    "extern \"C\" {\n${decls}}\n\nnamespace platform {\n\n"
    "std::vector<ResourceEntry> LinkedResourceTable() {\n  return {\n${entries}  };\n}\n\n}  // namespace platform\n")
  set_source_files_properties(${blob} PROPERTIES OBJECT_DEPENDS "${blobFiles}")
  # An OBJECT library, so the table is always linked and overrides the empty default.
  add_library(skin_resources OBJECT ${table} ${blob})
  add_dependencies(skin_resources skin_archive)
  target_link_libraries(skin_resources PUBLIC platform)
endfunction()
