# The product configuration and the download-information query, part of the engine
# library.
target_sources(engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CConfigure.cpp
  ${CMAKE_CURRENT_LIST_DIR}/configure_file_labels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/number_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/update_service_address.cpp)
