# The browser build: the program as bookshop.js, .wasm and .data (the prepared fonts), its app
# icons, and the site folder (site/) with exactly the files to serve.
foreach(tool BOOKSHOP_PREPARE_FONTS BOOKSHOP_MAKE_ICON BOOKSHOP_WRITE_PC_KEYS)
  set(${tool} "" CACHE FILEPATH "${tool} of the Linux build")
  if(NOT ${tool})
    message(FATAL_ERROR "${tool} must name the Linux build's program")
  endif()
endforeach()
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(prepared_fonts ${CMAKE_BINARY_DIR}/fonts)
add_custom_command(
  OUTPUT ${prepared_fonts}/stamp
  COMMAND ${BOOKSHOP_PREPARE_FONTS} ${prepared_fonts}
  COMMAND ${CMAKE_COMMAND} -E touch ${prepared_fonts}/stamp
  DEPENDS ${BOOKSHOP_PREPARE_FONTS}
  COMMENT "Preparing the packaged fonts for the browser")
add_custom_target(bookshop_prepared_fonts DEPENDS ${prepared_fonts}/stamp)
add_dependencies(bookshop bookshop_prepared_fonts)

# The page's copy of the PC key codes, written by the Linux build's program from
# screen/console/pc_keys.h, so that it is the header's own.
set(pc_keys_js ${CMAKE_BINARY_DIR}/pc_keys.js)
add_custom_command(
  OUTPUT ${pc_keys_js}
  COMMAND ${BOOKSHOP_WRITE_PC_KEYS} > ${pc_keys_js}.new
  COMMAND ${CMAKE_COMMAND} -E rename ${pc_keys_js}.new ${pc_keys_js}
  DEPENDS ${BOOKSHOP_WRITE_PC_KEYS}
  COMMENT "Writing the page's PC key codes")
add_custom_target(bookshop_pc_keys_js DEPENDS ${pc_keys_js})
add_dependencies(bookshop bookshop_pc_keys_js)
# Every program that links window_display_browser.js links this too (tests/browser_linux/).
set(BOOKSHOP_PC_KEYS_JS ${pc_keys_js} PARENT_SCOPE)

set_target_properties(bookshop PROPERTIES SUFFIX ".js" LINK_DEPENDS
  "${PROJECT_SOURCE_DIR}/screen/display/window_display_browser.js;${pc_keys_js};${PROJECT_SOURCE_DIR}/records/stock_storage.js;${prepared_fonts}/stamp")
target_link_options(bookshop PRIVATE
  -sASYNCIFY
  "-sASYNCIFY_IMPORTS=['bookshop_web_next_key','bookshop_stock_load','bookshop_stock_lock','bookshop_stock_save_and_unlock']"
  -sALLOW_MEMORY_GROWTH
  -sFORCE_FILESYSTEM
  "SHELL:--js-library ${PROJECT_SOURCE_DIR}/screen/display/window_display_browser.js"
  "SHELL:--js-library ${pc_keys_js}"
  "SHELL:--js-library ${PROJECT_SOURCE_DIR}/records/stock_storage.js"
  "SHELL:--exclude-file ${prepared_fonts}/stamp"
  "SHELL:--preload-file ${prepared_fonts}@/usr/share")

# The app icons, drawn by the desktop icon's own code: the small one as the desktop's pixel
# icons are, the large ones from its scalable drawing (plain, and the maskable form).
set(icons ${CMAKE_BINARY_DIR}/icon-192.png ${CMAKE_BINARY_DIR}/icon-512.png
    ${CMAKE_BINARY_DIR}/icon-maskable-512.png)
add_custom_command(OUTPUT ${icons}
  COMMAND ${BOOKSHOP_MAKE_ICON} 192 icon-192.png
  COMMAND ${BOOKSHOP_MAKE_ICON} scalable icon.svg
  COMMAND ${RSVG_CONVERT} -w 512 -h 512 icon.svg -o icon-512.png
  COMMAND ${BOOKSHOP_MAKE_ICON} maskable icon-maskable.svg
  COMMAND ${RSVG_CONVERT} -w 512 -h 512 icon-maskable.svg -o icon-maskable-512.png
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  DEPENDS ${BOOKSHOP_MAKE_ICON}
  COMMENT "Drawing the app icons")

# The notices carry the program's own licence beside the fonts'.
set(license_file ${PROJECT_SOURCE_DIR}/LICENSE)
set(site_sources index.html page.js manifest.webmanifest service-worker.js make_site.py)
list(TRANSFORM site_sources PREPEND ${PROJECT_SOURCE_DIR}/web/)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/site.stamp
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/web/make_site.py ${PROJECT_SOURCE_DIR}/web
          ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}/site ${license_file}
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/site.stamp
  DEPENDS bookshop ${icons} ${site_sources} ${license_file}
          /usr/share/doc/hershey-fonts-data/copyright
          /usr/share/doc/console-setup-linux/copyright
          /usr/share/doc/console-setup-linux/copyright.fonts.gz
  COMMENT "Putting the site together in site/")
add_custom_target(site ALL DEPENDS ${CMAKE_BINARY_DIR}/site.stamp)
