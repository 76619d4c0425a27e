# Build facts of the product that its configure/configure.xml does not carry. The product's
# name is that file's Software_name; the texts of the skin and the package take it from there.
set(DL_PRODUCT_PACKAGE velmora-toolkit-downloader)  # Debian package, executable, icon, menu entry
set(DL_PRODUCT_VERSION 1.0.1.277)                  # the downloader's own version
set(DL_PRODUCT_CAPTION "")                         # window caption; empty: Software_name
set(DL_PRODUCT_VENDOR Velmora)
set(DL_PRODUCT_CONTACT "Velmora <support@example.com>")
set(DL_PRODUCT_SUMMARY "online installer of @SOFTWARE_NAME@")
set(DL_PRODUCT_DESCRIPTION
    "Shows one window; on Install it asks the vendor's update service for the
current installer of @SOFTWARE_NAME@, a set of tools for video files,
downloads it over several resumable connections, checks its digest and
signature, runs it with the chosen folder and language, and offers to start
the installed program.")
set(DL_PRODUCT_KEYWORDS "install;download;video;converter;toolkit;")
