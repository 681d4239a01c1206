# The fuzz build: clang's libFuzzer with the address and undefined-behaviour
# sanitizers, in a build tree of its own (scripts/fuzz). Every library the
# targets link is built with coverage and the sanitizers too, so a fault deep
# in a reader is caught where it happens.
#
# -fno-sanitize=function: with all three sanitizers, clang 14 cannot compile
# coroutine code ("Cannot represent a difference across sections").
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "KELVO_FUZZ needs clang (scripts/fuzz configures it)")
endif()
set(KELVO_FUZZ_SANITIZERS -fsanitize=address,undefined -fno-sanitize=function -fno-sanitize-recover=undefined)
add_compile_options(-fsanitize=fuzzer-no-link ${KELVO_FUZZ_SANITIZERS} -fno-omit-frame-pointer)
add_link_options(${KELVO_FUZZ_SANITIZERS})

# kelvo_fuzz_target(<name> LIBS ... [SOURCES ...] [DICT <dictionary>])
# One fuzz target: fuzz/<name>.cpp (unless SOURCES say otherwise) linked
# with the libraries whose reader it feeds. Its seed corpus is
# fuzz/corpus/<name>/ and its dictionary fuzz/dict/<dictionary>.dict.
function(kelvo_fuzz_target name)
  cmake_parse_arguments(P "" "DICT" "SOURCES;LIBS" ${ARGN})
  if(NOT P_SOURCES)
    set(P_SOURCES "${name}.cpp")
  endif()
  set(target fuzz_${name})
  add_executable(${target} ${P_SOURCES})
  target_link_libraries(${target} PRIVATE kelvo_fuzz_support ${P_LIBS})
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz")
  add_dependencies(kelvo_fuzz_targets ${target})
  set(options "corpus=${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name}\n")
  if(P_DICT)
    string(APPEND options "dict=${CMAKE_CURRENT_SOURCE_DIR}/dict/${P_DICT}.dict\n")
  endif()
  file(WRITE "${CMAKE_BINARY_DIR}/fuzz/${target}.options" "${options}")
endfunction()
