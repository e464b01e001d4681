# The browser build's page: bookshop.html, .js, .wasm and .data (the prepared fonts).
set(BOOKSHOP_PREPARE_FONTS "" CACHE FILEPATH "bookshop-prepare-fonts of the Linux build")
if(NOT BOOKSHOP_PREPARE_FONTS)
  message(FATAL_ERROR "BOOKSHOP_PREPARE_FONTS must name the Linux build's bookshop-prepare-fonts")
endif()

set(prepared_fonts ${CMAKE_BINARY_DIR}/fonts)
add_custom_command(
  OUTPUT ${prepared_fonts}/stamp
  COMMAND ${BOOKSHOP_PREPARE_FONTS} ${prepared_fonts}
  COMMAND ${CMAKE_COMMAND} -E touch ${prepared_fonts}/stamp
  DEPENDS ${BOOKSHOP_PREPARE_FONTS}
  COMMENT "Preparing the packaged fonts for the browser")
add_custom_target(bookshop_prepared_fonts DEPENDS ${prepared_fonts}/stamp)
add_dependencies(bookshop bookshop_prepared_fonts)

# The page is plain HTML that loads bookshop.js, copied beside it.
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/bookshop.html ${CMAKE_BINARY_DIR}/bookshop.html COPYONLY)
set_target_properties(bookshop PROPERTIES SUFFIX ".js" LINK_DEPENDS
                      "${PROJECT_SOURCE_DIR}/screen/display/window_display_browser.js;${prepared_fonts}/stamp")
target_link_options(bookshop PRIVATE
  -sASYNCIFY
  "-sASYNCIFY_IMPORTS=['bookshop_web_next_key','bookshop_web_keep_stock']"
  -sALLOW_MEMORY_GROWTH
  -sFORCE_FILESYSTEM
  -lidbfs.js
  --js-library ${PROJECT_SOURCE_DIR}/screen/display/window_display_browser.js
  --exclude-file ${prepared_fonts}/stamp
  --preload-file ${prepared_fonts}@/usr/share)
