#!/usr/bin/env bash
# The layers' arrows run one way: main -> platform -> runtime <- animator. Fails, naming each
# offending line, when the run-time includes the animator or a platform, when the animator
# includes a platform, when a platform includes the animator, when anything but platform/sdl/
# includes SDL, anything but platform/x11/ (and SDL's own window-system header in
# platform/sdl/) includes X11, or anything but platform/wayland/ includes Wayland's client
# headers. Every include form counts: quoted or angled, by the tree's path
# or relative to the file. A layer's folder that is missing is a failure too, so that the check
# never passes for want of anything to read.
set -uo pipefail
tree="${1:?the source tree}"
cd "$tree/src" 2>/dev/null || { echo "layers: no src/ under $tree"; exit 2; }

failed=0
for folder in runtime animator platform platform/sdl platform/x11 platform/wayland; do
    if [[ ! -d $folder ]]; then
        echo "layers: the folder src/$folder is missing"
        failed=1
    fi
done

# Every include of every C or C++ file (a header with an uncommon ending too), as
# "FILE:LINE:TARGET", the target as the tree names it:
# a relative one is resolved against the file's folder, an angled one is kept as written.
includes() {
    find . -regextype posix-extended -regex '.*\.(c|cc|cpp|cxx|h|hh|hpp|hxx|inc|inl|ipp|tpp)' -print0 | sort -z |
        while IFS= read -r -d '' file; do
            file=${file#./}
            local number=0
            while IFS= read -r line || [[ -n $line ]]; do
                number=$((number + 1))
                [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*([\"\<])([^\"\>]+)[\"\>] ]] || continue
                local target=${BASH_REMATCH[2]}
                if [[ ${BASH_REMATCH[1]} == '"' && ! -e $target && -e $(dirname "$file")/$target ]]; then
                    target=$(realpath -m --relative-to=. "$(dirname "$file")/$target")
                fi
                echo "$file:$number:$target"
            done <"$file"
        done
}
all=$(includes)

offenders() {  # offenders WHAT FILE-PATTERN TARGET-PATTERN [ALLOWED-FILE-PATTERN]
    local found
    found=$(grep -E "^$2:[0-9]+:$3" <<<"$all" | { [[ -n ${4:-} ]] && grep -vE "^$4:" || cat; })
    if [[ -n $found ]]; then
        echo "$1:"
        echo "$found"
        failed=1
    fi
}

offenders "runtime/ includes the animator or a platform" 'runtime/[^:]*' '(animator|platform)/'
offenders "animator/ includes a platform" 'animator/[^:]*' 'platform/'
offenders "platform/ includes the animator, which only main may see" 'platform/[^:]*' 'animator/'
offenders "SDL included outside platform/sdl/" '[^:]*' '(SDL2?/|SDL[_.])' 'platform/sdl/[^:]*'
offenders "X11 included outside platform/x11/" '[^:]*' 'X11/' 'platform/x11/[^:]*'
offenders "Wayland included outside platform/wayland/" '[^:]*' '(wayland-|xdg-shell)' 'platform/wayland/[^:]*'
offenders "runtime/ or animator/ includes a system header of the platform's" '(runtime|animator)/[^:]*' \
    '(sys/|unistd|fcntl|poll|signal|termios|dlfcn|emscripten)'

[[ $failed -eq 0 ]] && echo "layers: every include keeps to its layer"
exit $failed
