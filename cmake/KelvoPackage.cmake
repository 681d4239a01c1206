# Helpers shared by every package: application packages, native services,
# tests and benchmarks.

# kelvo_package(<name> SOURCES ... [LIBS ...])
# An application package: a static library linked into app.so. Its src/
# folder is the include root, so files include "services/x.h" or "ui/y.h"
# within the package and "<package>/..." is never needed across packages:
# other packages include by the path below their own src/ root.
function(kelvo_package name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  # The headers are listed too, so Qt's moc sees a new one at once.
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/src/*.h")
  add_library(${name} STATIC ${P_SOURCES} ${headers})
  target_include_directories(${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC ${P_LIBS} PRIVATE kelvo_warnings)
  set_property(GLOBAL APPEND PROPERTY KELVO_APP_PACKAGES ${name})
  if(KELVO_BUILD_TESTS AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/test/CMakeLists.txt")
    add_subdirectory(test)
  endif()
endfunction()

# kelvo_native_service(<name> ENTRY <RegistrationFunction> SOURCES ... [LIBS ...])
# A native service: a shared library in the bundle with one registration
# entry; include/ holds its interface header (what the application sees)
# and its registration header (what the host sees).
function(kelvo_native_service name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  set(target kelvo_${name})
  add_library(${target} SHARED ${P_SOURCES})
  target_include_directories(${target} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/include")
  target_link_libraries(${target} PUBLIC kelvo_engine_plugin ${P_LIBS} PRIVATE kelvo_warnings)
  target_compile_definitions(${target} PRIVATE KELVO_SERVICE_IMPLEMENTATION)
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  kelvo_bundle_target(${target})
  # The interface alone, for the application and its tests.
  add_library(${target}_interface INTERFACE)
  target_include_directories(${target}_interface INTERFACE "${CMAKE_CURRENT_SOURCE_DIR}/include")
  target_link_libraries(${target}_interface INTERFACE kelvo_engine_app ${P_LIBS})
  set_property(GLOBAL APPEND PROPERTY KELVO_NATIVE_SERVICES ${target})
  if(KELVO_BUILD_TESTS AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/test/CMakeLists.txt")
    add_subdirectory(test)
  endif()
endfunction()

# kelvo_test(<name> SOURCES ... LIBS ... [LABELS ...])
# A GoogleTest program with the shared test main (offscreen Qt, an
# application object, a temporary HOME and data home per program).
function(kelvo_test name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  target_link_libraries(${name} PRIVATE kelvo_testing ${P_LIBS} kelvo_warnings)
  set(properties ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  if(P_LABELS)
    list(APPEND properties LABELS "${P_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
  # For the pass that runs each program whole (scripts/test-whole-programs):
  # the program and the folder ctest runs it in.
  set_property(GLOBAL APPEND PROPERTY KELVO_TEST_PROGRAMS "$<TARGET_FILE:${name}>\t${CMAKE_CURRENT_BINARY_DIR}")
endfunction()

# Writes build/test_programs.txt: one line a test program, its path and its
# working folder separated by a tab.
function(kelvo_write_test_programs)
  get_property(programs GLOBAL PROPERTY KELVO_TEST_PROGRAMS)
  list(JOIN programs "\n" content)
  file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/test_programs.txt" CONTENT "${content}\n")
endfunction()

# kelvo_bench(<name> SOURCES ... LIBS ...): a Google Benchmark program.
function(kelvo_bench name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${P_SOURCES})
  target_link_libraries(${name} PRIVATE benchmark::benchmark ${P_LIBS} kelvo_warnings)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
endfunction()

# app.so: every application package, whole, behind the one exported entry.
function(kelvo_add_application)
  get_property(packages GLOBAL PROPERTY KELVO_APP_PACKAGES)
  add_library(kelvo_app SHARED "${CMAKE_SOURCE_DIR}/kelvo_norra_camera/src/app_entry.cpp")
  target_include_directories(kelvo_app PRIVATE "${CMAKE_SOURCE_DIR}/kelvo_norra_camera/src")
  target_link_libraries(kelvo_app PRIVATE ${packages} kelvo_warnings)
  get_property(assets GLOBAL PROPERTY KELVO_BUNDLE_ASSET_TARGETS)
  if(assets)
    add_dependencies(kelvo_app ${assets})
  endif()
  set_target_properties(kelvo_app PROPERTIES
    OUTPUT_NAME app PREFIX "" SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY "${KELVO_BUNDLE_DATA_DIR}"
    RUNTIME_OUTPUT_DIRECTORY "${KELVO_BUNDLE_DATA_DIR}"  # a DLL on Windows, still named app.so
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  if(NOT MSVC)
    target_link_options(kelvo_app PRIVATE -Wl,--exclude-libs,ALL -Wl,--no-undefined)
  endif()
endfunction()
