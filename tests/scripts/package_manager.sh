# A stand-in package manager for the script tests, so that no test installs
# into the machine it runs on, nor fails because another install holds the
# real one's locks. Sourced.
#
# standin_package_manager DIR puts apt-get, apt-cache, dpkg, dpkg-query and
# sudo stand-ins first on PATH, and points apt's configuration (which the
# scripts read for the lock files) at DIR, where the tests hold real locks.
# Every apt-get call is recorded in $STANDIN_CALLS, and each lock it found
# held in $STANDIN_LOCKS ("refused FILE", or "waits for FILE"). What they answer:
#   FAKE_STATUS   dpkg's state of every package (unset: dpkg knows none)
#   FAKE_ABSENT   packages the archive lacks
#   FAKE_APT_FAILS  apt-get install fails as for an unknown package
# apt-get takes the locks apt 2.6 takes: the lists' for update, without
# waiting; for an install dpkg's frontend lock, waiting only when given
# DPkg::Lock::Timeout, then the download folder's, without waiting. Each
# prints as much as a real one.

standin_package_manager() {
    local dir=$1
    mkdir -p "$dir/bin" "$dir/dpkg" "$dir/lists" "$dir/archives"
    touch "$dir/dpkg/lock-frontend" "$dir/dpkg/lock" "$dir/lists/lock" "$dir/archives/lock"
    printf 'Dir::State::status "%s/dpkg/status";\nDir::State::Lists "%s/lists/";\nDir::Cache::Archives "%s/archives/";\n' \
        "$dir" "$dir" "$dir" >"$dir/apt.conf"
    export APT_CONFIG=$dir/apt.conf STANDIN_CALLS=$dir/calls STANDIN_LOCKS=$dir/locks PATH=$dir/bin:$PATH
    : >"$STANDIN_CALLS"
    : >"$STANDIN_LOCKS"

    cat >"$dir/bin/apt-get" <<'STANDIN'
#!/bin/sh
echo "apt-get $*" >>"$STANDIN_CALLS"
timeout=0
while [ $# -gt 0 ]; do
    case $1 in
    -o) case $2 in DPkg::Lock::Timeout=*) timeout=${2#*=} ;; esac; shift 2 ;;
    -*) shift ;;
    *) break ;;
    esac
done
eval "$(apt-config shell status Dir::State::status/f lists Dir::State::lists/d archives Dir::Cache::archives/d)"
if [ "$1" = update ]; then
    take_lock "${lists}lock" 0 || exit 100
else
    take_lock "${status%/*}/lock-frontend" "$timeout" && take_lock "${archives}lock" 0 || exit 100
fi
for i in $(seq 300); do echo "Unpacking package-$i ..."; done
[ "$1" = update ] || [ -z "${FAKE_APT_FAILS:-}" ] || { echo "E: Unable to locate package"; exit 100; }
STANDIN
    # take_lock FILE SECONDS: fcntl's lock on FILE, as apt takes it, waiting
    # up to SECONDS for a holder to let go; the kernel does the waiting. Its
    # refusal is in Polish where the locale says so, as apt's own is.
    cat >"$dir/bin/take_lock" <<'STANDIN'
#!/usr/bin/env python3
import fcntl, os, signal, sys
path, timeout = sys.argv[1], int(sys.argv[2])
locale = next((os.environ[name] for name in ("LC_ALL", "LC_MESSAGES", "LANG") if os.environ.get(name)), "C")
if locale.split(".")[0] not in ("C", "POSIX") and os.environ.get("LANGUAGE"):
    locale = os.environ["LANGUAGE"]
could_not = "E: Nie udało się uzyskać blokady" if locale.startswith("pl") else "E: Could not get lock"
with open(path, "w") as lock:
    try:
        fcntl.lockf(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except OSError:
        with open(os.environ["STANDIN_LOCKS"], "a") as found:
            print(f"refused {path}" if timeout == 0 else f"waits for {path}", file=found)
        if timeout == 0:
            sys.exit(f"{could_not} {path}")
        signal.signal(signal.SIGALRM, lambda *_: sys.exit(f"E: Unable to acquire the lock ({path})"))
        signal.alarm(timeout)
        fcntl.lockf(lock, fcntl.LOCK_EX)
STANDIN
    cat >"$dir/bin/dpkg-query" <<'STANDIN'
#!/bin/sh
# dpkg-query -W -f=FORMAT PACKAGE, with ${Status} and ${db:Status-Status}.
[ -n "${FAKE_STATUS:-}" ] || { echo "dpkg-query: no packages found matching $3" >&2; exit 1; }
want=install
[ "$FAKE_STATUS" != config-files ] || want=deinstall
printf "$(printf '%s' "${2#-f=}" | sed "s/[\$]{Status}/$want ok $FAKE_STATUS/; s/[\$]{db:Status-Status}/$FAKE_STATUS/")"
STANDIN
    cat >"$dir/bin/dpkg" <<'STANDIN'
#!/bin/sh
[ "$1" = --print-foreign-architectures ] || for i in $(seq 50); do echo "dpkg: line $i"; done
STANDIN
    # As the real one, it writes its version table after the candidate.
    cat >"$dir/bin/apt-cache" <<'STANDIN'
#!/bin/sh
case " ${FAKE_ABSENT:-} " in
*" $2 "*) printf '%s:\n  Installed: (none)\n  Candidate: (none)\n' "$2" ;;
*) printf '%s:\n  Installed: (none)\n  Candidate: 1.0-1\n' "$2" ;;
esac
sleep 0.2
printf '  Version table:\n     1.0-1 500\n'
STANDIN
    # Keeps PATH, where the real sudo would put the real apt-get back.
    printf '#!/bin/sh\nexec "$@"\n' >"$dir/bin/sudo"
    chmod +x "$dir/bin/"*
}

# hold_lock FILE: a process of the test's that holds FILE's lock, as another
# package manager would, until release_lock; returns once it holds it.
hold_lock() {
    rm -f "$1.held" "$1.renamed"
    python3 -c 'import fcntl, signal, sys
def rename(*_):
    with open("/proc/self/comm", "w") as comm:
        comm.write("renamed-holder")
    open(sys.argv[2] + ".renamed", "w").close()
signal.signal(signal.SIGUSR1, rename)
lock = open(sys.argv[1], "w")
fcntl.lockf(lock, fcntl.LOCK_EX)
open(sys.argv[2] + ".held", "w").close()
while True:
    signal.pause()' "$1" "$1" &
    lock_holder_PID=$!
    lock_held=$1
    until [ -e "$1.held" ]; do sleep 0.05; done
}

# rename_holder: the holder's name reads otherwise from now on, as a program
# that renames itself, or whose /proc entry could not be read for a moment.
rename_holder() {
    kill -USR1 "$lock_holder_PID"
    until [ -e "$lock_held.renamed" ]; do sleep 0.05; done
}

# lock_found_held FILE: how many times apt-get found FILE's lock held.
lock_found_held() {
    awk -v file="$1" '$NF == file' "$STANDIN_LOCKS" | wc -l
}

release_lock() {
    kill "$lock_holder_PID"
    wait "$lock_holder_PID" 2>/dev/null || true
}
