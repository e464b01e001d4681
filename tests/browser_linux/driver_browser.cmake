# The driver for node, on Emscripten's file system in memory, the page's own: the same door
# and library calls as the page makes. Its code is compiled synchronously: the asynchronous
# way would load it through node's fetch, which cannot take a file's path.
add_executable(records_driver records_driver.cpp stored_stock_browser.cpp)
target_link_libraries(records_driver PRIVATE bookshop_records)
set_target_properties(records_driver PROPERTIES SUFFIX ".js")
target_link_options(records_driver PRIVATE -sENVIRONMENT=node -sWASM_ASYNC_COMPILATION=0
                    -sALLOW_MEMORY_GROWTH -sEXIT_RUNTIME=1)

# The whole program for node with the headless display: the page's program (its Asyncify
# and its file system in memory) with the keys of standard input, for compare_sessions.py.
add_executable(bookshop_in_node ${PROJECT_SOURCE_DIR}/app/main.cpp stored_stock_browser.cpp)
target_link_libraries(bookshop_in_node
  PRIVATE bookshop_app bookshop_display_choice bookshop_door_files bookshop_text)
target_compile_definitions(bookshop_in_node PRIVATE BOOKSHOP_VERSION="${PROJECT_VERSION}")
add_dependencies(bookshop_in_node bookshop_prepared_fonts bookshop_pc_keys_js)
set_target_properties(bookshop_in_node PROPERTIES SUFFIX ".js" LINK_DEPENDS
  "${CMAKE_CURRENT_SOURCE_DIR}/session_in_node.js;${BOOKSHOP_PC_KEYS_JS};${CMAKE_BINARY_DIR}/fonts/stamp")
target_link_options(bookshop_in_node PRIVATE
  -sENVIRONMENT=node -sWASM_ASYNC_COMPILATION=0 -sALLOW_MEMORY_GROWTH -sEXIT_RUNTIME=1
  -sASYNCIFY "-sASYNCIFY_IMPORTS=['bookshop_web_next_key']" -lnodefs.js
  "SHELL:--js-library ${PROJECT_SOURCE_DIR}/screen/display/window_display_browser.js"
  "SHELL:--js-library ${BOOKSHOP_PC_KEYS_JS}"
  "SHELL:--pre-js ${CMAKE_CURRENT_SOURCE_DIR}/session_in_node.js"
  "SHELL:--exclude-file ${CMAKE_BINARY_DIR}/fonts/stamp"
  "SHELL:--embed-file ${CMAKE_BINARY_DIR}/fonts@/usr/share")
