#!/usr/bin/env bash
# Builds a sanitizer variant of the tree, or runs one of its programs.
# usage: run-variant.sh build VARIANT_DIR TREE SOURCE_DIR TARGET...
#        run-variant.sh run VARIANT_DIR VARIANT TARGET [ARGS...]
#   TREE asan: clang, AddressSanitizer + UBSan, and the libFuzzer targets
#   TREE tsan: g++, ThreadSanitizer
#   VARIANT (of a test): asan, tsan or fuzz; fuzz runs from the asan tree
# The tree is configured once (again from scratch when its flags changed)
# and then only rebuilt, every TARGET in one build; its programs lie in
# VARIANT_DIR/bin. Optimised lightly, with line tables only: enough for the
# sanitizers' reports, and quick to build.
set -euo pipefail
mode="$1"; dir="$(realpath -m "$2")"; shift 2

case "$mode" in
  build)
    tree="$1"; src="$(cd "$2" && pwd)"; shift 2
    # Debug info names files relative to the source folder, so that the
    # compiler cache serves every clone of the tree alike.
    flags=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
           "-DCMAKE_CXX_FLAGS=-fdebug-prefix-map=$src=."
           -DDURADIR_BENCH=OFF -DCMAKE_RUNTIME_OUTPUT_DIRECTORY="$dir/bin")
    case "$tree" in
      asan) flags+=(-DCMAKE_CXX_COMPILER=clang++ -DDURADIR_ASAN=ON -DDURADIR_FUZZ=ON) ;;
      tsan) flags+=(-DCMAKE_CXX_COMPILER=g++ -DDURADIR_TSAN=ON) ;;
      *) echo "unknown variant tree $tree" >&2; exit 2 ;;
    esac
    # lld links the large sanitized programs several times faster.
    if command -v ld.lld >/dev/null; then
      flags+=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld)
    fi
    stamp="$dir/variant-flags"
    if [ ! -f "$dir/build.ninja" ] || [ "$(cat "$stamp" 2>/dev/null)" != "${flags[*]}" ]; then
      rm -rf "$dir"
      mkdir -p "$dir"
      cmake -S "$src" -B "$dir" "${flags[@]}" >"$dir.configure.log" 2>&1 ||
        { cat "$dir.configure.log"; exit 1; }
      printf '%s' "${flags[*]}" >"$stamp"
    fi
    cmake --build "$dir" --parallel "$(nproc)" --target "$@" >"$dir.build.log" 2>&1 ||
      { tail -n 80 "$dir.build.log"; exit 1; }
    ;;
  run)
    variant="$1"; target="$2"; shift 2
    if [ ! -x "$dir/bin/$target" ]; then
      echo "$target is not built in $dir (its variant_*_build test builds it)" >&2
      exit 1
    fi
    export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}"
    export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
    export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}"
    exec "$dir/bin/$target" "$@"
    ;;
  *)
    echo "usage: run-variant.sh build|run ..." >&2; exit 2 ;;
esac
