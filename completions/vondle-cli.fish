# fish completion for vondle-cli: commands, options and their values, and file names, filtered to
# archives where a command reads archives.

set -l commands compress list extract test
set -l top "not __fish_seen_subcommand_from $commands"

# Folders to reach archives, and the files whose endings vondle takes for archives.
function __vondle_cli_archives
    set -l token (commandline -ct)
    for path in $token*
        if test -d $path
            echo $path/
        else if string match -qir '\.(zip|7z|rar|tar|gz|tgz|bz2|tbz2|tbz|tb2|xz|txz|cab|iso|arj|lzh|z|001|zst|tzst|taz|lzma|lz|tlz|cpio)$' -- $path
            echo $path
        end
    end
end

complete -c vondle-cli -f
complete -c vondle-cli -n $top -l compressor -r -F -d 'Run this program instead of the bundled 7zz'
complete -c vondle-cli -n $top -l version -d 'Print the version'
complete -c vondle-cli -n $top -l help -d 'Print the usage'
complete -c vondle-cli -n $top -a compress -d 'Pack files and folders into a new archive'
complete -c vondle-cli -n $top -a list -d 'List the members of an archive'
complete -c vondle-cli -n $top -a extract -d 'Unpack archives into new folders'
complete -c vondle-cli -n $top -a test -d 'Test the integrity of archives'

set -l compress '__fish_seen_subcommand_from compress'
complete -c vondle-cli -n $compress -l format -x -a 'zip 7z tar tar.gz' -d 'Archive format'
complete -c vondle-cli -n $compress -l level -x -a '0 1 2 3 4 5 6 7 8 9' -d 'Compression level'
complete -c vondle-cli -n $compress -l volume-mb -x -d 'Split into volumes of this many MB'
complete -c vondle-cli -n $compress -l keep-mac-metadata -d 'Keep the desktop metadata files'
complete -c vondle-cli -n $compress -l output -r -F -d 'The archive to create'
complete -c vondle-cli -n $compress -l to -x -a '(__fish_complete_directories)' -d 'The folder to create the archive in'
complete -c vondle-cli -n $compress -l name -x -d 'The name of the archive made with --to'
complete -c vondle-cli -n $compress -F

set -l readers '__fish_seen_subcommand_from list extract test'
set -l encodings 'auto gb18030 big5 shift_jis koi8-r cp866 cp1251 utf-8 cp437'
complete -c vondle-cli -n '__fish_seen_subcommand_from list' -l json -d 'Print the members as JSON'
complete -c vondle-cli -n '__fish_seen_subcommand_from list extract' -l name-encoding -x -a $encodings -d 'Encoding of ZIP file names stored without one'
complete -c vondle-cli -n '__fish_seen_subcommand_from extract' -l to -x -a '(__fish_complete_directories)' -d 'The folder to create the new folders in'
complete -c vondle-cli -n '__fish_seen_subcommand_from extract' -l only -x -d 'Unpack only this member'
complete -c vondle-cli -n $readers -a '(__vondle_cli_archives)'

set -l anyCommand "__fish_seen_subcommand_from $commands"
complete -c vondle-cli -n $anyCommand -l password-env -d 'Password from the environment variable VONDLE_PASSWORD'
complete -c vondle-cli -n $anyCommand -l password-prompt -d 'Password typed at the terminal'
complete -c vondle-cli -n $anyCommand -l help -d 'Print the usage'
