# Helpers shared by the subsystem folders.

# duradir_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [TIMEOUT <s>])
# One QtTest program, registered with ctest. Widgets run offscreen so that no
# display is needed.
function(duradir_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test duradir_testsupport ${T_LIBS})
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  # Each test program keeps its settings (and the notes of its ends) in
  # folders of its own, never in the user's.
  set_tests_properties(${T_NAME} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}.config;XDG_STATE_HOME=${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}.state")
endfunction()

# duradir_add_fuzzer(NAME <name> SOURCES <files...> LIBS <targets...>)
# A libFuzzer target; only built when DURADIR_FUZZ is on.
function(duradir_add_fuzzer)
  cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT DURADIR_FUZZ)
    return()
  endif()
  add_executable(${F_NAME} ${F_SOURCES})
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
endfunction()

# duradir_add_variant_test(NAME <test> VARIANT asan|tsan|fuzz TARGET <target>
#                          [ARGS <args...>] [TIMEOUT <s>])
# A ctest test that builds <target> in a sanitizer or fuzzing variant of the
# tree (under the build folder) and runs it with ARGS. Tests of one variant
# never run at the same time, since they share that variant's tree.
# Not registered inside a variant tree itself.
function(duradir_add_variant_test)
  cmake_parse_arguments(V "" "NAME;VARIANT;TARGET;TIMEOUT" "ARGS" ${ARGN})
  if(DURADIR_ASAN OR DURADIR_TSAN OR DURADIR_FUZZ)
    return()
  endif()
  if(NOT V_TIMEOUT)
    set(V_TIMEOUT 900)
  endif()
  set(_dir ${CMAKE_BINARY_DIR}/variant-${V_VARIANT})
  add_test(NAME ${V_NAME}
    COMMAND ${PROJECT_SOURCE_DIR}/cmake/run-variant.sh ${PROJECT_SOURCE_DIR} ${_dir}
            ${V_VARIANT} ${V_TARGET} ${V_ARGS})
  set_tests_properties(${V_NAME} PROPERTIES
    TIMEOUT ${V_TIMEOUT}
    RESOURCE_LOCK variant_${V_VARIANT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8")
endfunction()
