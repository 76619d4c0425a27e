# The src/ root library: the download engine (and, beside it, the configuration record).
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
target_include_directories(engine PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(engine PUBLIC platform CURL::libcurl PkgConfig::TINYXML2 OpenSSL::Crypto
                                    Threads::Threads)
include(${CMAKE_CURRENT_LIST_DIR}/config.cmake)
