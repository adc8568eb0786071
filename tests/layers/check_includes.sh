#!/usr/bin/env bash
# The layers' arrows run one way: main -> platform -> runtime <- animator. Fails, naming each
# offending line, when the run-time includes the animator or a platform, when the animator
# includes a platform, or when anything but the desktop host includes SDL.
set -uo pipefail
cd "${1:?the source tree}/src" || exit 2

failed=0
offenders() {  # offenders WHAT FOLDERS... -- PATTERN
    local what=$1
    shift
    local folders=()
    while [[ $1 != -- ]]; do folders+=("$1"); shift; done
    local found
    found=$(grep -rnE "$2" "${folders[@]}" --include='*.hpp' --include='*.cpp' 2>/dev/null)
    if [[ -n $found ]]; then
        echo "$what:"
        echo "$found"
        failed=1
    fi
}

offenders "runtime/ includes the animator or a platform" runtime -- '#include +"(animator|platform)/'
offenders "animator/ includes a platform" animator -- '#include +"platform/'
offenders "platform/ includes the animator, which only main may see" platform -- '#include +"animator/'
sdl_outside=$(grep -rlE '#include +[<"]SDL' . --include='*.hpp' --include='*.cpp' | grep -v '^\./platform/sdl/')
if [[ -n $sdl_outside ]]; then
    echo "SDL included outside platform/sdl/:"
    echo "$sdl_outside"
    failed=1
fi
[[ $failed -eq 0 ]] && echo "layers: every include keeps to its layer"
exit $failed
