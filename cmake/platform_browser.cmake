# The browser (Emscripten): the fonts that the Linux build's bookshop-prepare-fonts wrote, no
# PNG files (the page saves screenshots itself), the page's canvas for the window.
set(BOOKSHOP_WINDOW browser)

# C++ exceptions (ProgramEnd) must reach main through Asyncify's waits.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# Nothing beyond what Emscripten brings (the page's files have no access lists).
add_library(bookshop_file_libraries INTERFACE)
add_library(bookshop_font_libraries INTERFACE)
add_library(bookshop_png_libraries INTERFACE)
add_library(bookshop_thread_libraries INTERFACE)
add_library(bookshop_window_libraries INTERFACE)

# Beside the program and its page (web/), only the two programs for node that the Linux
# build's tests run beside its own, to hold this build to Linux's (tests/browser_linux).
set(BOOKSHOP_PLATFORM_FOLDERS tests/browser_linux)
