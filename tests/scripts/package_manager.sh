# A stand-in package manager for the script tests, so that no test installs
# into the machine it runs on, nor fails because another install holds the
# real one's locks. Sourced.
#
# standin_package_manager DIR puts apt-get, apt-cache, dpkg, dpkg-query and
# sudo stand-ins first on PATH, and points apt's configuration (which the
# scripts read for the lock files) at DIR, where the tests hold real locks.
# Every apt-get call is recorded in $STANDIN_CALLS. What they answer:
#   FAKE_STATUS   dpkg's state of every package (unset: dpkg knows none)
#   FAKE_ABSENT   packages the archive lacks
#   FAKE_APT_FAILS  apt-get install fails as for an unknown package
# apt-get takes the locks apt 2.6 takes: the lists' for update, without
# waiting; dpkg's frontend lock otherwise, waiting only when given
# DPkg::Lock::Timeout. Each prints as much as a real one.

standin_package_manager() {
    local dir=$1
    mkdir -p "$dir/bin" "$dir/dpkg" "$dir/lists" "$dir/archives"
    touch "$dir/dpkg/lock-frontend" "$dir/dpkg/lock" "$dir/lists/lock" "$dir/archives/lock"
    printf 'Dir::State::status "%s/dpkg/status";\nDir::State::Lists "%s/lists/";\nDir::Cache::Archives "%s/archives/";\n' \
        "$dir" "$dir" "$dir" >"$dir/apt.conf"
    export APT_CONFIG=$dir/apt.conf STANDIN_CALLS=$dir/calls PATH=$dir/bin:$PATH
    : >"$STANDIN_CALLS"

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
eval "$(apt-config shell status Dir::State::status/f lists Dir::State::lists/d)"
if [ "$1" = update ]; then
    take_lock "${lists}lock" 0 || exit 100
else
    take_lock "${status%/*}/lock-frontend" "$timeout" || exit 100
fi
for i in $(seq 300); do echo "Unpacking package-$i ..."; done
[ "$1" = update ] || [ -z "${FAKE_APT_FAILS:-}" ] || { echo "E: Unable to locate package"; exit 100; }
STANDIN
    # take_lock FILE SECONDS: fcntl's lock on FILE, as apt takes it, waiting
    # up to SECONDS for a holder to let go; the kernel does the waiting.
    cat >"$dir/bin/take_lock" <<'STANDIN'
#!/usr/bin/env python3
import fcntl, signal, sys
path, timeout = sys.argv[1], int(sys.argv[2])
with open(path, "w") as lock:
    try:
        fcntl.lockf(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except OSError:
        if timeout == 0:
            sys.exit(f"E: Could not get lock {path}. It is held by another process")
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
    rm -f "$1.held"
    python3 -c 'import fcntl, signal, sys
lock = open(sys.argv[1], "w")
fcntl.lockf(lock, fcntl.LOCK_EX)
open(sys.argv[2], "w").close()
signal.pause()' "$1" "$1.held" &
    lock_holder_PID=$!
    until [ -e "$1.held" ]; do sleep 0.05; done
}

release_lock() {
    kill "$lock_holder_PID"
    wait "$lock_holder_PID" 2>/dev/null || true
}
