# The driver on the disk, and the test that runs it beside the browser build's driver
# (build-web, which make web builds before make test runs the tests).
add_executable(records_driver records_driver.cpp)
target_link_libraries(records_driver PRIVATE bookshop_records)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME browser_linux.records_agree
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/compare_builds.py
                 $<TARGET_FILE:records_driver>
                 ${PROJECT_SOURCE_DIR}/build-web/tests/browser_linux/records_driver.js)
set_tests_properties(browser_linux.records_agree PROPERTIES TIMEOUT 120)
