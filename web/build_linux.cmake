# The browser build's fonts are prepared with this, from the same packaged files.
add_executable(bookshop-prepare-fonts prepare_fonts.cpp)
target_link_libraries(bookshop-prepare-fonts PRIVATE bookshop_drawing)
# build/bookshop-prepare-fonts, which make web hands to the browser build.
set_target_properties(bookshop-prepare-fonts PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
# The page's copy of the PC key codes is written with this, from screen/console/pc_keys.h.
add_executable(bookshop-write-pc-keys write_pc_keys.cpp)
set_target_properties(bookshop-write-pc-keys PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
