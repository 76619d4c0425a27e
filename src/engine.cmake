# The src/ root library: the download engine and, beside it, the configuration
# record. Its headers are published one by one as "engine/name.h", because the
# folder also holds the layers above.
add_library(engine STATIC
  ${CMAKE_CURRENT_LIST_DIR}/download_impl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/download_task_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/download_thread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/download_thread_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/downloader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/libcurl_tool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/task_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/thread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/thread_manager.cpp
)
file(GLOB engine_headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.h)
dl_publish_headers(engine engine ${engine_headers})
target_link_libraries(engine PUBLIC platform telemetry_interface build_settings CURL::libcurl
                                    PkgConfig::TINYXML2 OpenSSL::Crypto Threads::Threads)
include(${CMAKE_CURRENT_LIST_DIR}/config.cmake)
