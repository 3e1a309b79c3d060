# The libFuzzer targets (clang, with ASan and UBSan) built in build-fuzz/ (preset fuzz) and
# run all five at once for FUZZ_SECONDS each (60 by default), starting from the seed corpora
# in fuzz/corpus; what they find is kept in a scratch corpus, not in the repository. A
# longer run: docs/reliability.md.
set -euo pipefail
source .ci/lib.sh
need_packages "${GLIMLIST_BUILD_PACKAGES[@]}" clang libclang-rt-dev
seconds="${FUZZ_SECONDS:-60}"
timed cmake --workflow --preset fuzz
targets=(fuzz_header fuzz_records fuzz_text fuzz_screen fuzz_names)

scratch=$(mktemp -d)
trap 'rm -rf "${scratch}"' EXIT
pids=()
for t in "${targets[@]}"; do
  mkdir -p "${scratch}/${t}"
  build-fuzz/fuzz/"${t}" -max_total_time="${seconds}" -print_final_stats=1 -artifact_prefix="${scratch}/${t}-" \
    "${scratch}/${t}" "fuzz/corpus/${t}" >"${scratch}/${t}.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if ! wait "${pids[$i]}"; then
    failed=1
    echo "--- ${t} found a failure:"
    tail -n 60 "${scratch}/${t}.log"
    # The first 320 bytes of each input that failed.
    for crash in "${scratch}/${t}"-*; do [[ ! -e ${crash} ]] || od -A d -t x1 -N 320 "${crash}"; done
  fi
  echo "${t}: $(grep -m1 -o 'stat::number_of_executed_units: [0-9]*' "${scratch}/${t}.log" | grep -o '[0-9]*$' || echo '?') executions"
done
exit "${failed}"
