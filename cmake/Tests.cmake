find_package(GTest REQUIRED)
include(GoogleTest)

file(GLOB TAVO_FAKE_SOURCES CONFIGURE_DEPENDS tests/fakes/*.cpp)
add_library(tavo_fakes STATIC ${TAVO_FAKE_SOURCES})
target_include_directories(tavo_fakes PUBLIC tests)
target_compile_options(tavo_fakes PRIVATE ${TAVO_WARNINGS})
target_link_libraries(tavo_fakes PUBLIC tavo_core)

# One unit-test binary per folder of tests/.
foreach(folder shell settings pages emr dictation assist platform)
    file(GLOB _sources CONFIGURE_DEPENDS tests/${folder}/*_test.cpp)
    if(_sources)
        add_executable(unit_${folder} ${_sources} $<TARGET_OBJECTS:tavo_version>)
        target_compile_options(unit_${folder} PRIVATE ${TAVO_WARNINGS})
        target_compile_definitions(unit_${folder} PRIVATE TAVO_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/${folder}"
            TAVO_ENGINE_BUNDLE_PATH="${TAVO_ENGINE_BUNDLE}")
        target_link_libraries(unit_${folder} PRIVATE tavo_fakes GTest::gtest GTest::gmock GTest::gtest_main)
        gtest_discover_tests(unit_${folder} PROPERTIES LABELS unit DISCOVERY_TIMEOUT 30)
    endif()
endforeach()

if(EXISTS ${CMAKE_SOURCE_DIR}/tests/gui/CMakeLists.txt)
    add_subdirectory(tests/gui)
endif()

find_package(benchmark REQUIRED)
file(GLOB TAVO_BENCH_SOURCES CONFIGURE_DEPENDS bench/*.cpp)
foreach(src ${TAVO_BENCH_SOURCES})
    get_filename_component(name ${src} NAME_WE)
    add_executable(bench_${name} ${src} $<TARGET_OBJECTS:tavo_version>)
    target_link_libraries(bench_${name} PRIVATE tavo_core benchmark::benchmark)
endforeach()

# The start-up benchmark's reference program.
add_executable(bench_blank_webview bench/reference/blank_webview.cpp)
target_link_libraries(bench_blank_webview PRIVATE Qt6::Widgets Qt6::WebEngineWidgets)
set_target_properties(bench_blank_webview PROPERTIES AUTOMOC OFF)

# The X11 port's pure pieces (keyboard-map planning), without a display.
file(GLOB _x11_sources CONFIGURE_DEPENDS tests/x11/*_test.cpp)
if(_x11_sources)
    add_executable(unit_x11 ${_x11_sources} $<TARGET_OBJECTS:tavo_version>)
    target_compile_options(unit_x11 PRIVATE ${TAVO_WARNINGS})
    target_link_libraries(unit_x11 PRIVATE tavo_platform_x11 GTest::gtest GTest::gtest_main)
    gtest_discover_tests(unit_x11 PROPERTIES LABELS unit DISCOVERY_TIMEOUT 30)
endif()
