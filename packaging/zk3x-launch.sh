# Shared by the launchers zk32cp and zk3x-asio (sourced, with $prefix set
# to the installation): prepares the user's working folder and makes sure
# the server's class is registered, then changes into that folder.
#
# The panels load "Skinz\...", "Scenes\..." and "backgroundasio.bmp"
# relative to the folder they run in, and never create "Scenes" themselves.
# So each user gets $XDG_DATA_HOME/zk3x (~/.local/share/zk3x) with a folder
# Scenes of their own and links to the installed data (Skinz, the language
# files, the ASIO panel's background). What the user put there is kept: an
# entry is only made when missing, and only a link that leads nowhere (an
# installation that moved) is pointed at this one.

zk3x_share="$prefix/share/zk3x"
zk3x_work="${XDG_DATA_HOME:-${HOME:?}/.local/share}/zk3x"

mkdir -p "$zk3x_work/Scenes"
for zk3x_entry in "$zk3x_share"/*; do
    [ -e "$zk3x_entry" ] || continue
    zk3x_name="$(basename "$zk3x_entry")"
    [ "$zk3x_name" = Scenes ] && continue
    zk3x_place="$zk3x_work/$zk3x_name"
    if [ -L "$zk3x_place" ] && [ ! -e "$zk3x_place" ]; then
        rm -f "$zk3x_place"
    fi
    # A second start at the same moment (it brings the first panel forward)
    # may make the link first; either one will do.
    if [ ! -e "$zk3x_place" ] && [ ! -L "$zk3x_place" ]; then
        ln -s "$zk3x_entry" "$zk3x_place" 2>/dev/null || [ -e "$zk3x_place" ] ||
            echo "$(basename "$0"): can't link $zk3x_place" >&2
    fi
done

# The clients find the server through its class registration in the
# user's settings. Register this installation's server when there is none,
# or when the registered program is gone.
zk3x_class='HKCR\CLSID\{C573B3CB-731E-49ED-9A6B-C0B20746E078}\LocalServer32'
zk3x_command="$("$prefix/bin/zk3xreg" get "$zk3x_class" 2>/dev/null || true)"
case "$zk3x_command" in
\"*)
    zk3x_server="${zk3x_command#\"}"
    zk3x_server="${zk3x_server%%\"*}"
    ;;
*)
    zk3x_server="${zk3x_command% /*}"
    ;;
esac
if [ -z "$zk3x_server" ] || [ ! -x "$zk3x_server" ]; then
    "$prefix/bin/ZK3xService" /RegServer >/dev/null 2>&1 ||
        echo "$(basename "$0"): could not register the ZK3xService server" >&2
fi

cd "$zk3x_work"
