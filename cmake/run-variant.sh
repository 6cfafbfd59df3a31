#!/usr/bin/env bash
# Builds one target in a sanitizer or fuzzing variant of the tree and runs it.
# usage: run-variant.sh SOURCE_DIR VARIANT_DIR VARIANT TARGET [ARGS...]
#   VARIANT: asan (AddressSanitizer + UBSan, g++), tsan (ThreadSanitizer, g++),
#            fuzz (libFuzzer + ASan + UBSan, clang)
# The variant tree is configured once and then only rebuilt; the program runs
# from VARIANT_DIR/bin with ARGS.
set -euo pipefail
src="$1"; dir="$2"; variant="$3"; target="$4"; shift 4

flags=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDURADIR_BENCH=OFF
       -DCMAKE_RUNTIME_OUTPUT_DIRECTORY="$dir/bin")
case "$variant" in
  asan) flags+=(-DDURADIR_ASAN=ON) ;;
  tsan) flags+=(-DDURADIR_TSAN=ON) ;;
  fuzz) flags+=(-DDURADIR_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++) ;;
  *) echo "unknown variant $variant" >&2; exit 2 ;;
esac

if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$src" -B "$dir" "${flags[@]}" >"$dir.configure.log" 2>&1 ||
    { cat "$dir.configure.log"; exit 1; }
fi
cmake --build "$dir" --target "$target" >"$dir.build.log" 2>&1 ||
  { tail -n 80 "$dir.build.log"; exit 1; }

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}"
exec "$dir/bin/$target" "$@"
