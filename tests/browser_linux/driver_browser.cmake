# The driver for node, on Emscripten's file system in memory, the page's own: the same door
# and library calls as the page makes. Its code is compiled synchronously: the asynchronous
# way would load it through node's fetch, which cannot take a file's path.
add_executable(records_driver records_driver.cpp kept_stock_browser.cpp)
target_link_libraries(records_driver PRIVATE bookshop_records)
set_target_properties(records_driver PROPERTIES SUFFIX ".js")
target_link_options(records_driver PRIVATE -sENVIRONMENT=node -sWASM_ASYNC_COMPILATION=0
                    -sALLOW_MEMORY_GROWTH -sEXIT_RUNTIME=1)
