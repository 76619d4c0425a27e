# The product this build is for: a folder of data (products/<name>/) over the skin every
# product shares (products/base/). Read before project(), since the product's build facts
# give the version.
#
# A product folder holds product.cmake (its build facts), configure/configure.xml.in (the
# configuration file, hosts as @HOST@ fields), skin/ (files laid over the base skin: licence,
# logo, slides as SVG) and packaging/ (changelog, copyright). Texts of the base and the product
# carry the product's name as @SOFTWARE_NAME@, filled in from the configuration file's
# Software_name, so the name is written once.
set(DL_PRODUCT_DIR ${CMAKE_CURRENT_SOURCE_DIR}/products/velmora CACHE PATH
    "Folder of the product this downloader is built for")
get_filename_component(DL_PRODUCT_DIR ${DL_PRODUCT_DIR} ABSOLUTE
                       BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
set(DL_PRODUCT_BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/products/base)
set(DL_PRODUCT_CONFIGURE_TEMPLATE ${DL_PRODUCT_DIR}/configure/configure.xml.in)
foreach(required product.cmake configure/configure.xml.in packaging/changelog
        packaging/copyright)
  if(NOT EXISTS ${DL_PRODUCT_DIR}/${required})
    message(FATAL_ERROR "DL_PRODUCT_DIR=${DL_PRODUCT_DIR}: no ${required}")
  endif()
endforeach()
include(${DL_PRODUCT_DIR}/product.cmake)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${DL_PRODUCT_DIR}/product.cmake ${DL_PRODUCT_CONFIGURE_TEMPLATE})

# The value of one label of the configuration file template.
function(dl_configure_label name out)
  file(READ ${DL_PRODUCT_CONFIGURE_TEMPLATE} text)
  if(NOT text MATCHES "name=\"${name}\" text=\"([^\"]*)\"")
    message(FATAL_ERROR "${DL_PRODUCT_CONFIGURE_TEMPLATE}: no ${name} label")
  endif()
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()
dl_configure_label(Software_name DL_SOFTWARE_NAME)
dl_configure_label(Downloader_id DL_DOWNLOADER_ID)
if(DL_PRODUCT_CAPTION STREQUAL "")
  set(DL_PRODUCT_CAPTION "${DL_SOFTWARE_NAME}")
endif()
foreach(fact PACKAGE VERSION VENDOR CONTACT SUMMARY DESCRIPTION)
  if("${DL_PRODUCT_${fact}}" STREQUAL "")
    message(FATAL_ERROR "${DL_PRODUCT_DIR}/product.cmake: DL_PRODUCT_${fact} is not set")
  endif()
  string(REPLACE "@SOFTWARE_NAME@" "${DL_SOFTWARE_NAME}" DL_PRODUCT_${fact}
                 "${DL_PRODUCT_${fact}}")
endforeach()
if(NOT DL_PRODUCT_PACKAGE MATCHES "^[a-z0-9][a-z0-9.+-]+$")
  message(FATAL_ERROR "DL_PRODUCT_PACKAGE '${DL_PRODUCT_PACKAGE}' is not a Debian package name")
endif()

# The text of `source` with the product's fields filled in, in `out`.
function(dl_fill_product_fields source out)
  file(READ ${source} text)
  string(REPLACE "@SOFTWARE_NAME@" "${DL_SOFTWARE_NAME}" text "${text}")
  string(REPLACE "@SOFTWARE_NAME_UPPER@" "${DL_SOFTWARE_NAME_UPPER}" text "${text}")
  string(REPLACE "@PACKAGE@" "${DL_PRODUCT_PACKAGE}" text "${text}")
  string(REPLACE "@PACKAGE_UPPER@" "${DL_PRODUCT_PACKAGE_UPPER}" text "${text}")
  string(REPLACE "@SUMMARY@" "${DL_PRODUCT_SUMMARY}" text "${text}")
  string(REPLACE "@KEYWORDS@" "${DL_PRODUCT_KEYWORDS}" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
endfunction()

# An output that would not change is left alone, so nothing that depends on it is rebuilt.
function(dl_write_if_changed output text)
  set(old "")
  if(EXISTS ${output})
    file(READ ${output} old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE ${output} "${text}")
  endif()
endfunction()

# Writes `source` to `output` with the product's fields filled in.
function(dl_product_text source output)
  dl_fill_product_fields(${source} text)
  dl_write_if_changed(${output} "${text}")
endfunction()
string(TOUPPER "${DL_PRODUCT_PACKAGE}" DL_PRODUCT_PACKAGE_UPPER)
string(TOUPPER "${DL_SOFTWARE_NAME}" DL_SOFTWARE_NAME_UPPER)

# The unit of product facts linked into the installer (platform/product_identity.h): a product
# change recompiles this one file, not the libraries.
function(dl_define_product_identity)
  string(REPLACE "\\" "\\\\" DL_PRODUCT_CAPTION_LITERAL "${DL_PRODUCT_CAPTION}")
  string(REPLACE "\"" "\\\"" DL_PRODUCT_CAPTION_LITERAL "${DL_PRODUCT_CAPTION_LITERAL}")
  configure_file(${CMAKE_SOURCE_DIR}/cmake/product_identity.cpp.in
                 ${CMAKE_BINARY_DIR}/generated/product_identity.cpp @ONLY)
  add_library(product_identity OBJECT ${CMAKE_BINARY_DIR}/generated/product_identity.cpp)
  target_link_libraries(product_identity PUBLIC src_include_root)
endfunction()

# The facts the scripts and the tests read (scripts/lib/product.sh, testing_support::ProductFact),
# one key=value a line.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/product.env CONTENT
"dir=${DL_PRODUCT_DIR}
package=${DL_PRODUCT_PACKAGE}
caption=${DL_PRODUCT_CAPTION}
software_name=${DL_SOFTWARE_NAME}
version=${DL_PRODUCT_VERSION}
downloader_id=${DL_DOWNLOADER_ID}
")
