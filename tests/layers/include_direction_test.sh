#!/usr/bin/env bash
# The source folders are layers: a file includes only its own folder and the
# folders below it. render/ and gpu/ sit side by side and never include each
# other; gl/ is beside the library that needs no context, so grammar/ up to
# export/ never include it. The writers and the drawing read what a
# derivation makes (scene/) and never the engine that makes it. Every #include "folder/file" that breaks this is
# named with its file and line. Run from the source root (or give it as $2).
ROOT=${2:-.}
cd "$ROOT" || exit 1

# The folders each folder may include besides its own, from the bottom.
FOLDERS=(base footprints gl grammar scene rules engine export render gpu session app)
declare -A MAY_INCLUDE=(
    [base]=""
    [footprints]="base"
    [gl]="base"
    [grammar]="base"
    [scene]="base grammar"
    [rules]="base grammar"
    [engine]="base footprints grammar scene rules"
    [export]="base scene"
    [render]="base gl scene export"
    [gpu]="base footprints gl grammar scene rules engine export"
    [session]="base footprints gl grammar scene rules engine export render gpu"
    [app]="base footprints gl grammar scene rules engine export render gpu session"
)

faults=0
checked=0
for folder in "${FOLDERS[@]}"; do
    [ -d "$folder" ] || { echo "no folder $folder/"; faults=$((faults + 1)); continue; }
    allowed=" $folder ${MAY_INCLUDE[$folder]} "
    while IFS=: read -r file line included; do
        checked=$((checked + 1))
        target=${included%%/*}
        case "$allowed" in
        *" $target "*) ;;
        *)
            echo "$file:$line: $folder/ includes $included, from $target/, which it may not"
            faults=$((faults + 1))
            ;;
        esac
    done < <(grep -rnoE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"/]+/[^"]*"' "$folder" \
                 --include='*.h' --include='*.cpp' --include='*.c' --include='*.y' --include='*.l' |
             sed -E 's/^([^:]*):([0-9]+):.*"([^"]*)"$/\1:\2:\3/')
done

# A pattern that stopped matching would pass a tree of wrong includes.
[ "$checked" -gt 0 ] || { echo "no includes found under $PWD"; exit 1; }
[ "$faults" = 0 ] || { echo "$faults includes go the wrong way"; exit 1; }
echo "$checked includes checked, all downwards"
