# bash completion for vondle-cli: commands, options and their values, and file names, filtered to
# archives where a command reads archives.

_vondle_cli() {
    local cur prev words cword
    _init_completion || return

    # The endings vondle takes for archives.
    local archives='zip|7z|rar|tar|gz|tgz|bz2|tbz2|tbz|tb2|xz|txz|cab|iso|arj|lzh|z|001|zst|tzst|taz|lzma|lz|tlz|cpio'
    local command='' names=false i
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
        --) [[ -n $command ]] && names=true ;;
        --compressor) [[ -z $command ]] && ((i++)) ;;
        -*) ;;
        *) [[ -z $command ]] && command=${words[i]} ;;
        esac
    done

    if ! $names; then
        case $prev in
        --compressor) _filedir; return ;;
        --output) _filedir; return ;;
        --to) _filedir -d; return ;;
        --format) COMPREPLY=($(compgen -W 'zip 7z tar tar.gz' -- "$cur")); return ;;
        --level) COMPREPLY=($(compgen -W '0 1 2 3 4 5 6 7 8 9' -- "$cur")); return ;;
        --name-encoding)
            COMPREPLY=($(compgen -W 'auto gb18030 big5 shift_jis koi8-r cp866 cp1251 utf-8 cp437' \
                -- "$cur"))
            return
            ;;
        --volume-mb | --name | --only) return ;;
        esac
    fi

    local options
    case $command in
    '')
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W '--compressor --version --help' -- "$cur"))
        else
            COMPREPLY=($(compgen -W 'compress list extract test' -- "$cur"))
        fi
        return
        ;;
    compress)
        options='--format --level --volume-mb --keep-mac-metadata --password-env --password-prompt
            --output --to --name --help'
        ;;
    list) options='--json --name-encoding --password-env --password-prompt --help' ;;
    extract) options='--to --name-encoding --only --password-env --password-prompt --help' ;;
    test) options='--password-env --password-prompt --help' ;;
    *) return ;;
    esac

    if ! $names && [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options --" -- "$cur"))
        return
    fi
    if [[ $command == compress ]]; then
        _filedir
    else
        _filedir "$archives"
    fi
}
complete -F _vondle_cli vondle-cli
