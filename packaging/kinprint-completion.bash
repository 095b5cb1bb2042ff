# bash completion for kinprint-chart, kinprint-preview and kinprint-report.
# Installed as kinprint-chart, with kinprint-preview and kinprint-report as
# links to it: bash loads a command's completion by the command's name.

# Sets the array typed_files (the caller's local) to the words before the
# current one that name files: no options, and not the value of an option
# taking one.
_kinprint_typed_files() {
    local i
    typed_files=()
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
            -o | --generations | --living | --split | --find | --format | --paper | --margin | \
                --scale | --overlap | --poster-height | --dpi | --family | --paper-width) ((i++)) ;;
            -*) ;;
            *) typed_files+=("${COMP_WORDS[i]}") ;;
        esac
    done
}

# The people of a GEDCOM file as xrefs without their at signs, for PERSON.
# Large files are left alone: listing them would keep the shell waiting.
_kinprint_people() {
    local file=$1
    file=${file/#\~/$HOME}
    [[ -r $file ]] || return
    (($(stat -c %s -- "$file" 2>/dev/null || echo 0) <= 16777216)) || return
    LC_ALL=C awk '$1 == "0" && $3 ~ /^INDI/ && $2 ~ /^@.*@$/ { x = $2; gsub("@", "", x); print x }' \
        "$file" 2>/dev/null
}

_kinprint() {
    local cur prev words cword
    if declare -F _init_completion > /dev/null; then
        _init_completion -s || return
    else
        cur=${COMP_WORDS[COMP_CWORD]}
        prev=${COMP_WORDS[COMP_CWORD - 1]}
    fi
    local program=${1##*/}
    local opts files='\.(txt|TXT|ged|GED)$'

    case $program in
        kinprint-report)
            opts='--find -o --generations --living --split --help --version'
            ;;
        kinprint-preview)
            opts='--family --format --dpi --crisp --as-printed --paper-width --paper --margin
                  --actual-size --tiles --scale --overlap --poster --poster-height --text --trim
                  --stats --help --version'
            files='\.(prn|PRN)$'
            ;;
        *)
            opts='--ibm --lq --format --text --find --book --index --split --generations --living --dpi
                  --crisp --as-printed --paper-width --paper --margin --actual-size --tiles --scale
                  --overlap --poster --poster-height --trim --help --version'
            ;;
    esac

    local values=
    case $prev in
        --generations) values='1 2 3 4 5 6 7' ;;
        --living) values='include no-dates private exclude' ;;
        --family) values='ibm lq' ;;
        --format)
            if [[ $program == kinprint-preview ]]; then
                values='png pdf svg'
            else
                values='prn pdf svg png'
            fi
            ;;
        --paper) values='letter a4 legal a3 tabloid' ;;
        --split)
            COMPREPLY=($(compgen -d -- "$cur"))
            return
            ;;
        -o)
            COMPREPLY=($(compgen -f -- "$cur"))
            return
            ;;
        --dpi | --margin | --scale | --overlap | --poster-height | --paper-width | --find)
            return
            ;;
    esac
    # A word that an option takes, or an option.
    if [[ -n $values || $cur == -* ]]; then
        COMPREPLY=($(compgen -W "${values:-$opts}" -- "$cur"))
        return
    fi

    # PERSON, right after the GEDCOM file (the first one typed).
    local typed_files f
    _kinprint_typed_files
    if [[ $program != kinprint-preview ]]; then
        local ged=
        for f in "${typed_files[@]}"; do
            case $f in *.ged | *.GED) ged=$f; break ;; esac
        done
        if [[ -n $ged && ${COMP_WORDS[COMP_CWORD - 1]} == "$ged" ]]; then
            COMPREPLY=($(compgen -W "$(_kinprint_people "$ged")" -- "$cur"))
            [[ ${#COMPREPLY[@]} -gt 0 ]] && return
        fi
    fi

    # The first file named is the input: offer the files of its kind (and
    # folders to walk into) first; any other place takes any name.
    local IFS=$'\n'
    compopt -o filenames 2> /dev/null
    if [[ ${#typed_files[@]} -eq 0 ]]; then
        COMPREPLY=()
        for f in $(compgen -f -- "$cur"); do
            [[ -d $f || $f =~ $files ]] && COMPREPLY+=("$f")
        done
        [[ ${#COMPREPLY[@]} -gt 0 ]] && return
    fi
    COMPREPLY=($(compgen -f -- "$cur"))
}

complete -F _kinprint kinprint-chart kinprint-preview kinprint-report
