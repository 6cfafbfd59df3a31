# Helpers shared by the subsystem folders.
#
# Every test carries one ctest label (ctest -L LABEL runs those):
#   unit         one part on its own, in a few seconds
#   integration  the program as the start-up wires it (a test linking
#                duradir_shell), the built program run as a process, a real
#                JACK server, an install
#   sanitizer    a test program rebuilt under AddressSanitizer + UBSan or
#                ThreadSanitizer
#   fuzz         a libFuzzer target replaying its committed seeds

# duradir_add_test(NAME <name> SOURCES <files...> LIBS <targets...>
#                  [TIMEOUT <s>] [LABELS <labels...>])
# One QtTest program, registered with ctest. Widgets run offscreen so that no
# display is needed. Without LABELS the label is "integration" for a test
# linking duradir_shell, else "unit".
function(duradir_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  # The RtAudio module's code linked in: a test program takes its RtAudio
  # drivers from itself, not from duradir-audio.so.
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test duradir_testsupport ${T_LIBS} duradir_rtaudio_code)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if(NOT T_LABELS)
    if(duradir_shell IN_LIST T_LIBS)
      set(T_LABELS integration)
    else()
      set(T_LABELS unit)
    endif()
  endif()
  # Each test program keeps its settings (and the notes of its ends) in
  # folders of its own, never in the user's.
  set_tests_properties(${T_NAME} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    LABELS "${T_LABELS}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}.config;XDG_STATE_HOME=${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}.state")
endfunction()

# The variant trees, built under the build folder by cmake/run-variant.sh:
#   asan  clang, AddressSanitizer + UBSan, and the libFuzzer targets (which
#         need clang and use the same sanitizers, so they share the tree)
#   tsan  g++, ThreadSanitizer
# Variant tests of the main tree only run programs; one setup test per tree
# (variant_<tree>_build) configures it and builds every target its tests
# need in one go, before any of them runs.
function(_duradir_variant_tree variant out)
  if(variant STREQUAL "fuzz" OR variant STREQUAL "asan")
    set(${out} asan PARENT_SCOPE)
  elseif(variant STREQUAL "tsan")
    set(${out} tsan PARENT_SCOPE)
  else()
    message(FATAL_ERROR "unknown variant ${variant}")
  endif()
endfunction()

function(_duradir_in_variant_tree out)
  if(DURADIR_ASAN OR DURADIR_TSAN OR DURADIR_FUZZ)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# duradir_add_variant_test(NAME <test> VARIANT asan|tsan|fuzz TARGET <target>
#                          [ARGS <args...>] [TIMEOUT <s>])
# A ctest test that runs <target> as built in a variant tree, with ARGS.
# Not registered inside a variant tree itself.
function(duradir_add_variant_test)
  cmake_parse_arguments(V "" "NAME;VARIANT;TARGET;TIMEOUT" "ARGS" ${ARGN})
  _duradir_in_variant_tree(_inside)
  if(_inside)
    return()
  endif()
  if(NOT V_TIMEOUT)
    set(V_TIMEOUT 300)
  endif()
  _duradir_variant_tree(${V_VARIANT} _tree)
  if(V_VARIANT STREQUAL "fuzz")
    set(_label fuzz)
  else()
    set(_label sanitizer)
  endif()
  set_property(GLOBAL APPEND PROPERTY DURADIR_VARIANT_TARGETS_${_tree} ${V_TARGET})
  add_test(NAME ${V_NAME}
    COMMAND ${PROJECT_SOURCE_DIR}/cmake/run-variant.sh run ${CMAKE_BINARY_DIR}/variant-${_tree}
            ${V_VARIANT} ${V_TARGET} ${V_ARGS})
  set_tests_properties(${V_NAME} PROPERTIES
    TIMEOUT ${V_TIMEOUT}
    LABELS ${_label}
    FIXTURES_REQUIRED variant_${_tree}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/${V_NAME}.config")
endfunction()

# duradir_add_fuzzer(NAME <target> TEST <test> SOURCES <files...>
#                    LIBS <targets...> SEEDS <folders...> [OPTIONS <args...>])
# A libFuzzer target (built in the asan tree only) and its ctest test, which
# replays the seed folders once (-runs=0) and fails on a crash, a sanitizer
# report or an input over the memory or time limits. OPTIONS are libFuzzer options used both
# there and by scripts/fuzz, which fuzzes for as long as asked and keeps what
# it finds in <build>/fuzz/<target>/corpus; the seeds are only read.
function(duradir_add_fuzzer)
  cmake_parse_arguments(F "" "NAME;TEST" "SOURCES;LIBS;SEEDS;OPTIONS" ${ARGN})
  if(DURADIR_FUZZ)
    add_executable(${F_NAME} ${F_SOURCES})
    target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  endif()
  _duradir_in_variant_tree(_inside)
  if(_inside)
    return()
  endif()
  set(_dir ${CMAKE_BINARY_DIR}/fuzz/${F_NAME})
  file(MAKE_DIRECTORY ${_dir}/corpus ${_dir}/artifacts)
  # What scripts/fuzz needs to know of the target, one item a line.
  string(REPLACE ";" "\n" _options "${F_OPTIONS}")
  string(REPLACE ";" "\n" _seeds "${F_SEEDS}")
  file(WRITE ${_dir}/options.txt "${_options}\n")
  file(WRITE ${_dir}/seeds.txt "${_seeds}\n")
  duradir_add_variant_test(NAME ${F_TEST} VARIANT fuzz TARGET ${F_NAME}
    ARGS -runs=0 ${F_OPTIONS} -artifact_prefix=${_dir}/artifacts/ ${F_SEEDS})
endfunction()

# duradir_add_variant_builds()
# The setup test of each variant tree; called once, after every folder of
# tests has registered its variant tests.
function(duradir_add_variant_builds)
  _duradir_in_variant_tree(_inside)
  if(_inside)
    return()
  endif()
  foreach(_tree asan tsan)
    get_property(_targets GLOBAL PROPERTY DURADIR_VARIANT_TARGETS_${_tree})
    if(NOT _targets)
      continue()
    endif()
    list(REMOVE_DUPLICATES _targets)
    set(_name variant_${_tree}_build)
    add_test(NAME ${_name}
      COMMAND ${PROJECT_SOURCE_DIR}/cmake/run-variant.sh build ${CMAKE_BINARY_DIR}/variant-${_tree}
              ${_tree} ${PROJECT_SOURCE_DIR} ${_targets})
    if(_tree STREQUAL "asan")
      set(_labels "sanitizer;fuzz")
    else()
      set(_labels sanitizer)
    endif()
    # Started first: everything of its tree waits for it.
    set_tests_properties(${_name} PROPERTIES
      TIMEOUT 1800
      COST 1000
      LABELS "${_labels}"
      FIXTURES_SETUP variant_${_tree})
  endforeach()
endfunction()
