# Skin images: drawn as SVG in products/base/skin/skin (plain files and templates *.svg.in whose
# @NAME@ fields give the states of a control), rasterised with rsvg-convert at build time at 1x
# and 2x and packed into the skin archive. The PNGs live only in the build folder.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)

set(DL_SKIN_ART ${DL_PRODUCT_BASE_DIR}/skin/skin)
# The product's own images: its logo and its slides, laid over the base's.
set(DL_PRODUCT_ART ${DL_PRODUCT_DIR}/skin/skin)
set(DL_PRODUCT_LOGO ${DL_PRODUCT_ART}/logo.svg)
if(NOT EXISTS ${DL_PRODUCT_LOGO})
  message(FATAL_ERROR "${DL_PRODUCT_DIR}: no skin/skin/logo.svg")
endif()
set(DL_SKIN_IMAGES ${CMAKE_BINARY_DIR}/skin-images)
set_property(GLOBAL PROPERTY DL_SKIN_IMAGE_OUTPUTS "")

# Rasterises <svg> to <width>x<height> as <archive path>; without an archive path the PNG is
# made but not packed (the program icon).
function(dl_skin_png svg png width height)
  get_filename_component(dir ${png} DIRECTORY)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${RSVG_CONVERT} --width=${width} --height=${height} --format=png --output=${png} ${svg}
    DEPENDS ${svg}
    VERBATIM)
  set_property(GLOBAL APPEND PROPERTY DL_SKIN_IMAGE_OUTPUTS ${png})
endfunction()

# Packs <archive path> at 1x and, as name@2x.png, at 2x: windows of scale 2 paint the 2x one.
function(dl_skin_image svg archivePath width height)
  string(REGEX REPLACE "\\.png$" "@2x.png" archivePath2x ${archivePath})
  math(EXPR width2x "${width} * 2")
  math(EXPR height2x "${height} * 2")
  dl_skin_png(${svg} ${DL_SKIN_IMAGES}/${archivePath} ${width} ${height})
  dl_add_skin_file(${DL_SKIN_IMAGES}/${archivePath} ${archivePath} skin_images)
  dl_skin_png(${svg} ${DL_SKIN_IMAGES}/${archivePath2x} ${width2x} ${height2x})
  dl_add_skin_file(${DL_SKIN_IMAGES}/${archivePath2x} ${archivePath2x} skin_images)
endfunction()

# dl_skin_variant(<template> <archive path> <width> <height> NAME value NAME value ...)
function(dl_skin_variant template archivePath width height)
  set(fields ${ARGN})
  while(fields)
    list(POP_FRONT fields field value)
    set(${field} "${value}")
  endwhile()
  string(REPLACE "/" "_" stem ${archivePath})
  set(svg ${DL_SKIN_IMAGES}/svg/${stem}.svg)
  configure_file(${DL_SKIN_ART}/${template} ${svg} @ONLY)
  dl_skin_image(${svg} ${archivePath} ${width} ${height})
endfunction()

# Backgrounds, logo and slides.
dl_skin_image(${DL_SKIN_ART}/backgroud_setting.svg skin/backgroud_setting.png 650 360)
dl_skin_image(${DL_SKIN_ART}/backgroud_complete.svg skin/backgroud_complete.png 650 360)
dl_skin_image(${DL_PRODUCT_LOGO} skin/logo.png 72 72)
dl_skin_image(${DL_PRODUCT_LOGO} skin/logo_running.png 64 64)
dl_skin_png(${DL_PRODUCT_LOGO} ${DL_SKIN_IMAGES}/icon.png 256 256)
dl_set_skin_icon(${DL_SKIN_IMAGES}/icon.png)

# The slides are the product's skin/skin/anima/<n>.svg, each at the size its root element gives.
function(dl_svg_size svg outWidth outHeight)
  file(READ ${svg} head LIMIT 1024)
  if(NOT head MATCHES "<svg[^>]* width=\"([0-9]+)\"[^>]* height=\"([0-9]+)\"")
    message(FATAL_ERROR "${svg}: the svg element carries no width and height in pixels")
  endif()
  set(${outWidth} ${CMAKE_MATCH_1} PARENT_SCOPE)
  set(${outHeight} ${CMAKE_MATCH_2} PARENT_SCOPE)
endfunction()
file(GLOB dl_slides CONFIGURE_DEPENDS ${DL_PRODUCT_ART}/anima/*.svg)
if(NOT dl_slides)
  message(FATAL_ERROR "${DL_PRODUCT_DIR}: no slides (skin/skin/anima/<n>.svg)")
endif()
foreach(slide IN LISTS dl_slides)
  get_filename_component(name ${slide} NAME_WE)
  dl_svg_size(${slide} width height)
  dl_skin_image(${slide} skin/anima/${name}.png ${width} ${height})
endforeach()

# Title bar of the main window.
set(minus "M9 14 H19")
set(cross "M9.5 9.5 L18.5 18.5 M18.5 9.5 L9.5 18.5")
dl_skin_variant(title_button.svg.in skin/btn_min_normal.png 28 28 BACK "#1E2B37" BACK_OPACITY 0 INK "#5B6661" GLYPH "${minus}")
dl_skin_variant(title_button.svg.in skin/btn_min_hot.png 28 28 BACK "#1E2B37" BACK_OPACITY 0.08 INK "#1E2B37" GLYPH "${minus}")
dl_skin_variant(title_button.svg.in skin/btn_min_pushed.png 28 28 BACK "#1E2B37" BACK_OPACITY 0.16 INK "#1E2B37" GLYPH "${minus}")
dl_skin_variant(title_button.svg.in skin/btn_close_normal.png 28 28 BACK "#1E2B37" BACK_OPACITY 0 INK "#5B6661" GLYPH "${cross}")
dl_skin_variant(title_button.svg.in skin/btn_close_hot.png 28 28 BACK "#F0524F" BACK_OPACITY 1 INK "#FFFFFF" GLYPH "${cross}")
dl_skin_variant(title_button.svg.in skin/btn_close_pushed.png 28 28 BACK "#D43F3C" BACK_OPACITY 1 INK "#FFFFFF" GLYPH "${cross}")
dl_skin_variant(title_button.svg.in skin/btn_close_disabled.png 28 28 BACK "#1E2B37" BACK_OPACITY 0 INK "#C3CBC7" GLYPH "${cross}")

# Install and start button.
dl_skin_variant(install_button.svg.in skin/btn_install_normal.png 250 56 TOP "#34CC80" BOTTOM "#24B36B" SHADOW 0.35)
dl_skin_variant(install_button.svg.in skin/btn_install_hot.png 250 56 TOP "#44D98E" BOTTOM "#2BC276" SHADOW 0.4)
dl_skin_variant(install_button.svg.in skin/btn_install_pushed.png 250 56 TOP "#22A865" BOTTOM "#1D9A5B" SHADOW 0)
dl_skin_variant(install_button.svg.in skin/btn_install_disabled.png 250 56 TOP "#B5E5CB" BOTTOM "#A8DDC0" SHADOW 0)

# Check boxes, combo, browse and hide buttons, warning sign.
dl_skin_variant(checkbox.svg.in skin/checkbox_normal.png 16 16 FILL "#FFFFFF" STROKE "#B4C0B9" CHECK 0)
dl_skin_variant(checkbox.svg.in skin/checkbox_hot.png 16 16 FILL "#FFFFFF" STROKE "#28BF74" CHECK 0)
dl_skin_variant(checkbox.svg.in skin/checkbox_selected.png 16 16 FILL "#28BF74" STROKE "#28BF74" CHECK 1)
dl_skin_variant(checkbox.svg.in skin/checkbox_selected_hot.png 16 16 FILL "#34CC80" STROKE "#34CC80" CHECK 1)
dl_skin_variant(combo.svg.in skin/combo_normal.png 220 30 STROKE "#D3DDD7" STROKE_ARROW "#5B6661")
dl_skin_variant(combo.svg.in skin/combo_hot.png 220 30 STROKE "#28BF74" STROKE_ARROW "#28BF74")
set(browse W 100 H 32 INNER_W 98 INNER_H 30 RADIUS 6 STROKE "#28BF74" STROKE_WIDTH 1)
dl_skin_variant(pill_button.svg.in skin/btn_browse_normal.png 100 32 ${browse} FILL "#FFFFFF")
dl_skin_variant(pill_button.svg.in skin/btn_browse_hot.png 100 32 ${browse} FILL "#28BF74")
dl_skin_variant(pill_button.svg.in skin/btn_browse_pushed.png 100 32 ${browse} FILL "#1FA863")
set(hide W 96 H 30 INNER_W 94 INNER_H 28 RADIUS 6 STROKE_WIDTH 1)
dl_skin_variant(pill_button.svg.in skin/btn_hide_normal.png 96 30 ${hide} FILL "#FFFFFF" STROKE "#D3DDD7")
dl_skin_variant(pill_button.svg.in skin/btn_hide_hot.png 96 30 ${hide} FILL "#F0FAF4" STROKE "#28BF74")
set(exclamation "M20 9 V21")
dl_skin_variant(sign.svg.in skin/icon_warning.png 18 18 FILL "#F5A623" GLYPH "${exclamation}")

# Running page: slide dots, progress bar, licence scroll bar.
dl_skin_variant(dot.svg.in skin/dot_normal.png 12 12 R 4.5 FILL "#CBD6D0")
dl_skin_variant(dot.svg.in skin/dot_hot.png 12 12 R 4.5 FILL "#8FD8B1")
dl_skin_variant(dot.svg.in skin/dot_selected.png 12 12 R 5.2 FILL "#28BF74")
dl_skin_variant(progress.svg.in skin/progress_bg.png 650 6 FROM "#E5EEE9" TO "#E5EEE9")
dl_skin_variant(progress.svg.in skin/progress_fore.png 650 6 FROM "#28BF74" TO "#5EDB9B")
dl_skin_variant(scroll.svg.in skin/scroll_thumb.png 8 40 FILL "#C8D3CD")
dl_skin_variant(scroll.svg.in skin/scroll_thumb_hot.png 8 40 FILL "#98A7A0")
dl_skin_variant(scroll.svg.in skin/scroll_rail.png 8 40 FILL "#EEF3F0")

# Message box.
dl_skin_image(${DL_SKIN_ART}/bg_message.svg skin/bg_message.png 500 190)
dl_skin_variant(sign.svg.in skin/message_exclamation.png 40 40 FILL "#F5A623" GLYPH "${exclamation}")
dl_skin_variant(sign.svg.in skin/message_help.png 40 40 FILL "#28BF74" GLYPH "M14.5 15 a5.5 5.5 0 1 1 8 4.9 c-1.6 0.8 -2.5 1.7 -2.5 3.6")
set(yes W 110 H 28 INNER_W 108 INNER_H 26 RADIUS 4 STROKE_WIDTH 1)
dl_skin_variant(pill_button.svg.in skin/btn_yes.png 110 28 ${yes} FILL "#28BF74" STROKE "#24B36B")
dl_skin_variant(pill_button.svg.in skin/btn_yes_hot.png 110 28 ${yes} FILL "#34CC80" STROKE "#2BC276")
dl_skin_variant(pill_button.svg.in skin/btn_yes_pushed.png 110 28 ${yes} FILL "#1FA863" STROKE "#1D9A5B")
dl_skin_variant(pill_button.svg.in skin/btn_no.png 110 28 ${yes} FILL "#FFFFFF" STROKE "#CBD5D0")
dl_skin_variant(pill_button.svg.in skin/btn_no_hot.png 110 28 ${yes} FILL "#F1F5F3" STROKE "#AEBBB4")
dl_skin_variant(title_button.svg.in skin/msg_min_normal.png 20 20 BACK "#1E2B37" BACK_OPACITY 0 INK "#7B8580" GLYPH "${minus}")
dl_skin_variant(title_button.svg.in skin/msg_min_hot.png 20 20 BACK "#1E2B37" BACK_OPACITY 0.08 INK "#1E2B37" GLYPH "${minus}")
dl_skin_variant(title_button.svg.in skin/msg_close_normal.png 20 20 BACK "#1E2B37" BACK_OPACITY 0 INK "#7B8580" GLYPH "${cross}")
dl_skin_variant(title_button.svg.in skin/msg_close_hot.png 20 20 BACK "#F0524F" BACK_OPACITY 1 INK "#FFFFFF" GLYPH "${cross}")

# Overlay window: the card and 21 frames of the ring, one turn.
dl_skin_image(${DL_SKIN_ART}/waiting.svg skin/waiting.png 320 320)
foreach(frame RANGE 20)
  math(EXPR milli "${frame} * 360000 / 21")
  math(EXPR whole "${milli} / 1000")
  math(EXPR part "${milli} % 1000 + 1000")
  string(SUBSTRING ${part} 1 3 part)
  string(LENGTH ${frame} digits)
  set(name ${frame})
  if(digits EQUAL 1)
    set(name 0${frame})
  endif()
  dl_skin_variant(gif/ring.svg.in skin/gif/bg${name}.png 320 320 ANGLE ${whole}.${part})
endforeach()

get_property(outputs GLOBAL PROPERTY DL_SKIN_IMAGE_OUTPUTS)
add_custom_target(skin_images DEPENDS ${outputs})
