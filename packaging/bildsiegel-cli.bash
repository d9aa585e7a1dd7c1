# bash completion for bildsiegel-cli
_bildsiegel_cli() {
    local cur prev words cword
    _init_completion -s || return

    case $prev in
        --output)
            _filedir -d
            return ;;
        --watermark)
            _filedir '@(png|PNG|jpg|JPG|jpeg|JPEG|tif|TIF|tiff|TIFF|webp|WEBP|bmp|BMP)'
            return ;;
        --files-from|--preset|--save-preset)
            _filedir
            return ;;
        --position)
            COMPREPLY=($(compgen -W 'top-left top-center top-right middle-left center middle-right bottom-left bottom-center bottom-right' -- "$cur"))
            return ;;
        --on-conflict)
            COMPREPLY=($(compgen -W 'skip rename' -- "$cur"))
            return ;;
        --metadata)
            COMPREPLY=($(compgen -W 'all no-gps minimal' -- "$cur"))
            return ;;
        --format)
            COMPREPLY=($(compgen -W 'same jpg png webp tif' -- "$cur"))
            return ;;
        --visibility|--jobs|--max-size|--suffix)
            return ;;
    esac
    $split && return

    if [[ $cur == -* ]]; then
        # The options the installed tool offers, so new ones complete without a change here.
        COMPREPLY=($(compgen -W '$(bildsiegel-cli --help 2>/dev/null | grep -oE "^  (-h, )?--[a-z-]+" | sed "s/^  \(-h, \)\?//")' -- "$cur"))
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
        return
    fi
    _filedir '@(png|PNG|jpg|JPG|jpeg|JPEG|tif|TIF|tiff|TIFF|webp|WEBP|bmp|BMP)'
} && complete -F _bildsiegel_cli bildsiegel-cli
