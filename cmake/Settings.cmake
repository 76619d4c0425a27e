# Hosts of every outside service. Release defaults are placeholders; the "local"
# preset points them all at the vendor stand-in on 127.0.0.1.
set(DL_UPDATE_HOST "update.example.com" CACHE STRING "Update service, primary host")
set(DL_UPDATE_REGIONAL_HOST "update-eu.example.com" CACHE STRING "Update service, regional host")
set(DL_CDN_HOST "cdn.example.com" CACHE STRING "Host of Download_url (vendor CDN)")
set(DL_DOWNLOAD_HOST "download.example.com" CACHE STRING "Host of Extra_download_url")
set(DL_ALERT_HOST "alert.example.com" CACHE STRING "Alert service")
set(DL_ANALYTICS_HOST "analytics.example.com" CACHE STRING "Analytics collection host")
set(DL_UA_PROPERTY_ID "UA-00000000-1" CACHE STRING "Universal Analytics property id")
set(DL_GA4_MEASUREMENT_ID "G-EXAMPLE000" CACHE STRING "GA4 measurement id")
set(DL_COLLECTOR_HOST "collector.example.com" CACHE STRING "JSON analytics collector")
set(DL_TEST_COLLECTOR_HOST "collector-test.example.com" CACHE STRING "JSON analytics test collector")
set(DL_USERLOG_BASE "https://userlog.example.com" CACHE STRING "Default base address of the user-log service")
set(DL_BASE_ADDRESS_FILE_URL "http://www.example.com/downloads/service/softwarelog.txt" CACHE STRING "Remote base-address file")
set(DL_GEOLOCATION_URL "http://geo.example.com/csv" CACHE STRING "IP-geolocation service")
set(DL_ROUTE_PROBE_IPV4 "192.0.2.1" CACHE STRING "Public IPv4 whose route picks the client-id adapter")
set(DL_FEEDBACK_HOST "feedback.example.com" CACHE STRING "Feedback-ticket API")
set(DL_PORTAL_DOMAIN "portal.example.com" CACHE STRING "Channel name of site 90")
set(DL_CA_FILE "" CACHE STRING "CA file for every HTTPS request (empty: the system's)")
set(DL_CODESIGN_TRUST_FILE "" CACHE STRING "Trust anchors for signature checks (empty: the system's)")
# The demo product's code-signing CA is made at build time in the build folder
# (tools/demo-product); the local preset trusts it when no trust file is named.
set(DL_DEMO_CA_DIR ${CMAKE_BINARY_DIR}/demo-codesign)
option(DL_TRUST_DEMO_CA "Trust the demo code-signing CA when DL_CODESIGN_TRUST_FILE is empty" OFF)
if(DL_TRUST_DEMO_CA AND DL_CODESIGN_TRUST_FILE STREQUAL "")
  # A normal variable over the empty cache entry: the path depends on the build folder.
  set(DL_CODESIGN_TRUST_FILE ${DL_DEMO_CA_DIR}/ca.pem)
endif()
# The vendor stand-in makes a new TLS CA at each start and writes it where the demo
# asks (--ca-out); the local preset's HTTPS requests trust that file.
set(DL_DEMO_TLS_CA_FILE ${CMAKE_BINARY_DIR}/demo/vendor-ca.pem)
if(DL_TRUST_DEMO_CA AND DL_CA_FILE STREQUAL "")
  set(DL_CA_FILE ${DL_DEMO_TLS_CA_FILE})
endif()

set(DL_SETTINGS_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_SOURCE_DIR}/cmake/build_settings.h.in ${DL_SETTINGS_DIR}/build_settings.h @ONLY)
# The generated header, for the libraries that read the settings.
add_library(build_settings INTERFACE)
target_include_directories(build_settings INTERFACE ${DL_SETTINGS_DIR})
