"""A private Xvfb reached as if it were slow to answer, as a remote display
or a loaded server is: a display of its own on this machine whose every
answer from the server comes a fixed delay late. It forwards to the Xvfb's
socket, and passes on the file descriptors that the server and its clients
hand over (shared memory), as a local server does."""

import array
import contextlib
import errno
import heapq
import os
import random
import socket
import threading
import time

# Far above the numbers Xvfb -displayfd picks, which start at the first free one.
NUMBERS = range(5000, 6000)
CHUNK = 65536
MAX_FDS = 16


def _free_display():
    """A listening socket at an X display number no server has: the abstract
    name that libxcb tries first."""
    for number in random.Random(os.getpid()).sample(NUMBERS, 200):
        if os.path.exists(f"/tmp/.X11-unix/X{number}") or os.path.exists(f"/tmp/.X{number}-lock"):
            continue
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            listener.bind(f"\0/tmp/.X11-unix/X{number}")
        except OSError as error:
            listener.close()
            if error.errno == errno.EADDRINUSE:
                continue
            raise
        listener.listen(16)
        return number, listener
    raise RuntimeError("no free X display number")


def _receive(source):
    """The next chunk and the descriptors that came with it; empty at the end."""
    fds = array.array("i")
    data, ancillary, _, _ = source.recvmsg(CHUNK, socket.CMSG_LEN(MAX_FDS * fds.itemsize))
    for level, kind, payload in ancillary:
        if level == socket.SOL_SOCKET and kind == socket.SCM_RIGHTS:
            fds.frombytes(payload[:len(payload) - len(payload) % fds.itemsize])
    return data, list(fds)


def _send(target, data, fds):
    ancillary = [(socket.SOL_SOCKET, socket.SCM_RIGHTS, array.array("i", fds))] if fds else []
    sent = target.sendmsg([data], ancillary)
    if sent < len(data):
        target.sendall(data[sent:])
    for fd in fds:
        os.close(fd)


def _forward(source, target, delay):
    """Each chunk from source reaches target delay seconds after it came."""
    due, ready = [], threading.Condition()

    def send():
        while True:
            with ready:
                while not due or due[0][0] > time.monotonic():
                    ready.wait(due[0][0] - time.monotonic() if due else None)
                _, _, data, fds = heapq.heappop(due)
            if not data:
                with contextlib.suppress(OSError):
                    target.shutdown(socket.SHUT_WR)
                return
            try:
                _send(target, data, fds)
            except OSError:
                return

    sender = threading.Thread(target=send, daemon=True)
    sender.start()
    order = 0
    while True:
        try:
            data, fds = _receive(source)
        except OSError:
            data, fds = b"", []
        with ready:
            order += 1
            heapq.heappush(due, (time.monotonic() + delay, order, data, fds))
            ready.notify()
        if not data:
            break
    sender.join()


@contextlib.contextmanager
def slow_link(x, delay):
    """A DISPLAY for x, the Xvfb, whose every answer comes delay seconds
    late, for the length of the block."""
    number, listener = _free_display()
    server_socket = f"/tmp/.X11-unix/X{x.name.lstrip(':')}"
    links = []

    def serve():
        with contextlib.suppress(OSError):
            while True:
                client, _ = listener.accept()
                server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                server.connect(server_socket)
                links.extend((client, server))
                threading.Thread(target=_forward, args=(client, server, 0), daemon=True).start()
                threading.Thread(target=_forward, args=(server, client, delay),
                                 daemon=True).start()

    threading.Thread(target=serve, daemon=True).start()
    try:
        yield f":{number}"
    finally:
        listener.close()
        for link in links:
            with contextlib.suppress(OSError):
                link.close()
