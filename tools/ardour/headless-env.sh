# Sourced by the Ardour checks: a private home and user folders for one headless Ardour run,
# removed on exit, with the LV2 bundle folder LV2_DIR on LV2_PATH. Needs ardour7-lua.
command -v ardour7-lua > /dev/null || { echo "ardour7-lua (Debian's ardour) is needed" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "${work}"' EXIT
export HOME="${work}/home" LUMENARA_USER_ROOT="${work}/user" LUMENARA_MACHINE_ROOT="${work}/machine" \
       LUMENARA_DESKTOP="${work}/desktop" LV2_PATH="${LV2_DIR}"
mkdir -p "${HOME}"

# Ardour 7.3's AVX-512F mixing routines (x86_functions_avx512f.cc) step 4 or 8 floats at a time
# while lining their two pointers up to 64 bytes without looking at how many are left, so when the
# pointers never line up they write up to 7 floats past the end. On export, PortExportChannel::read
# mixes each 1024-frame block into its 4 KB buffer this way; where the heap put that buffer and
# the channel's delay line 32 bytes apart modulo 64 (both at 16 modulo 32), every block writes 4
# floats over the next heap block's malloc header and glibc aborts later, whatever plug-in the
# session holds. On such a CPU the checks run Ardour with its AVX and FMA routines only (its own
# ARDOUR_FPU_FLAGS, unless the caller set it), so that a fault they report is the instrument's.
if [[ -z "${ARDOUR_FPU_FLAGS:-}" ]] && grep -qw avx512f /proc/cpuinfo; then
    # flush-to-zero, denormals-are-zero, SSE, SSE2 (0x0f), AVX (0x10), FMA (0x40)
    flags=$((0x0f | 0x10))
    grep -qw fma /proc/cpuinfo && flags=$((flags | 0x40))
    export ARDOUR_FPU_FLAGS="${flags}"
fi
