# The driver on the disk, and the tests that run this build beside the browser build
# (build-web, which make web builds before make test runs the tests): the records driver's
# reports, and whole sessions of the program through the headless display.
add_executable(records_driver records_driver.cpp)
target_link_libraries(records_driver PRIVATE bookshop_records)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(browser_build ${PROJECT_SOURCE_DIR}/build-web/tests/browser_linux)
add_test(NAME browser_linux.records_agree
         COMMAND ${Python3_EXECUTABLE} -B ${CMAKE_CURRENT_SOURCE_DIR}/compare_builds.py
                 $<TARGET_FILE:records_driver> ${browser_build}/records_driver.js)
add_test(NAME browser_linux.sessions_agree
         COMMAND ${Python3_EXECUTABLE} -B ${CMAKE_CURRENT_SOURCE_DIR}/compare_sessions.py
                 $<TARGET_FILE:bookshop> ${browser_build}/bookshop_in_node.js)
set_tests_properties(browser_linux.records_agree browser_linux.sessions_agree
                     PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE ${BOOKSHOP_SKIPPED_STATUS})
