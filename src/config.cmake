# The product configuration and server information, part of the engine library.
target_sources(engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CConfigure.cpp
  ${CMAKE_CURRENT_LIST_DIR}/configure_file_labels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cross_end_check.cpp
  ${CMAKE_CURRENT_LIST_DIR}/download_info_query.cpp
  ${CMAKE_CURRENT_LIST_DIR}/number_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/source_selection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/update_service_address.cpp)
