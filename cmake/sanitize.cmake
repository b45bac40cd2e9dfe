# Sanitizers apply to every target of the build when VEXA_SANITIZE is on.
if(VEXA_FUZZ)
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz-targets.txt "")
endif()
if(VEXA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# vexa_fuzzer(name sources... LIBS libs... [CORPUS dir]) adds a libFuzzer
# target whose seed corpus is dir (default corpus/<name>/, else corpus/). In
# a build with tests and without fuzzing it adds the same target with a main
# that replays inputs (fuzz/replay_main.cc), and a CTest that replays the
# seed corpus, so that every seed keeps passing in the ordinary and the
# sanitizer test runs.
function(vexa_fuzzer name)
  cmake_parse_arguments(F "" "CORPUS" "LIBS" ${ARGN})
  set(_seeds ${F_CORPUS})
  if(NOT _seeds)
    set(_seeds ${CMAKE_CURRENT_SOURCE_DIR}/corpus)
    if(IS_DIRECTORY ${_seeds}/${name})
      set(_seeds ${_seeds}/${name})
    endif()
  endif()
  if(NOT VEXA_FUZZ)
    add_executable(${name} ${F_UNPARSED_ARGUMENTS} ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cc)
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    vexa_warnings(${name})
    add_test(NAME fuzz_replay.${name} COMMAND ${name} ${_seeds})
    return()
  endif()
  add_executable(${name} ${F_UNPARSED_ARGUMENTS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  vexa_warnings(${name})
  # scripts/fuzz.sh reads this list: target name and its seed corpus.
  file(APPEND ${CMAKE_BINARY_DIR}/fuzz-targets.txt "${name} ${_seeds}\n")
endfunction()
