"""Servers that take a connection and then never answer, as a stopped or
wedged daemon does: silent from the first byte, on a UNIX socket or over TCP,
or a bus that goes through D-Bus's authentication and then answers nothing,
not even Hello, each able to keep a record of who came and when they hung
up, as the only witness of what a client did with a bus that never answered;
and servers that refuse at once, as another user's bus or a peer that hangs
up does.
"""

import contextlib
import os
import signal
import queue
import socket
import subprocess
import threading
import time

GUID = "0123456789abcdef0123456789abcdef"


def authenticate(connection):
    """Says yes to whatever the client's SASL handshake asks, until BEGIN;
    whether BEGIN came."""
    pending = b""
    while True:
        chunk = connection.recv(4096)
        if not chunk:
            return False
        pending += chunk
        while b"\r\n" in pending:
            line, pending = pending.split(b"\r\n", 1)
            line = line.lstrip(b"\0")
            if line.startswith(b"AUTH") or line.startswith(b"DATA"):
                connection.sendall(f"OK {GUID}\r\n".encode())
            elif line.startswith(b"NEGOTIATE_UNIX_FD"):
                connection.sendall(b"AGREE_UNIX_FD\r\n")
            elif line.startswith(b"BEGIN"):
                return True


class Contact:
    """One connection a silent server took: when, whether its client went
    through authentication to its first call, and when it hung up."""

    def __init__(self):
        self.came = time.monotonic()
        self.authenticated = False
        self.hung_up = None
        self.gone = threading.Event()

    def leave(self):
        self.hung_up = time.monotonic()
        self.gone.set()

    def held(self, patience):
        """Seconds from the connection to the hang-up, or None where the client
        still holds it after patience seconds."""
        if not self.gone.wait(timeout=patience):
            return None
        return self.hung_up - self.came


class Contacts:
    """The connections that one or more silent servers took, in order."""

    def __init__(self):
        self._lock = threading.Lock()
        self._taken = []

    def add(self):
        contact = Contact()
        with self._lock:
            self._taken.append(contact)
        return contact

    def mark(self):
        with self._lock:
            return len(self._taken)

    def connections(self, mark):
        """How many came since mark."""
        with self._lock:
            return len(self._taken) - mark

    def holds(self, mark, patience):
        """held(patience) of each connection since mark that went through
        authentication: a call then waits for its answer as long as its client
        lets it, where a client still authenticating waits as libdbus does."""
        with self._lock:
            taken = self._taken[mark:]
        return [contact.held(patience) for contact in taken if contact.authenticated]


class StoppedBus:
    """What a bus stopped with SIGSTOP saw: the connections waiting in its
    listening socket's queue, which the kernel keeps, hung up or not, until the
    bus takes them. How long each was held it cannot tell."""

    def __init__(self, address):
        # unix:path=... or unix:abstract=..., as dbus-daemon prints it
        where = dict(part.split("=", 1) for part in address.split(":", 1)[1].split(","))
        self.socket = where["path"] if "path" in where else "@" + where["abstract"]

    def mark(self):
        # ss once listed nothing for a socket that was there, on a machine
        # under heavy load: it is asked again before that counts.
        for _ in range(10):
            listening = subprocess.run(["ss", "-xlH", "src", self.socket], capture_output=True,
                                       text=True, check=True).stdout.split()
            if len(listening) > 2:
                return int(listening[2])
            time.sleep(0.05)
        raise RuntimeError(f"ss lists no listening socket {self.socket}")

    def connections(self, mark):
        return self.mark() - mark

    def holds(self, mark, patience):
        return []


@contextlib.contextmanager
def stopped(pid):
    """The process pid stopped with SIGSTOP while the block runs, as a daemon
    that hangs is."""
    os.kill(pid, signal.SIGSTOP)
    try:
        yield
    finally:
        with contextlib.suppress(ProcessLookupError):
            os.kill(pid, signal.SIGCONT)


@contextlib.contextmanager
def silent_server(address, family=socket.AF_UNIX, authenticating=False, contacts=None):
    """A socket bound to address ('\\0' first for the abstract namespace; a
    (host, port) pair for TCP) that takes every connection and never says a
    word, or only the words of authentication, noting each in contacts where
    given. Yields the address it listens at."""
    listener = socket.socket(family, socket.SOCK_STREAM)
    listener.bind(address)
    listener.listen(16)
    taken = []

    def serve(connection, contact):
        with contextlib.suppress(OSError):
            if authenticating and authenticate(connection) and contact is not None:
                contact.authenticated = True
            while connection.recv(4096):  # read and never answer
                pass
        if contact is not None:
            contact.leave()

    def take():
        with contextlib.suppress(OSError):  # closed when the block ends
            while True:
                connection = listener.accept()[0]
                taken.append(connection)
                contact = contacts.add() if contacts is not None else None
                if authenticating or contact is not None:
                    threading.Thread(target=serve, args=(connection, contact), daemon=True).start()

    threading.Thread(target=take, daemon=True).start()
    try:
        yield listener.getsockname()
    finally:
        listener.shutdown(socket.SHUT_RDWR)
        listener.close()
        for connection in taken:
            with contextlib.suppress(OSError):
                connection.shutdown(socket.SHUT_RDWR)
            connection.close()


@contextlib.contextmanager
def wedged_server(path):
    """A UNIX socket at path whose server never takes a connection, its queue
    already full of others': a connect there waits until it is taken, which
    is never. Yields path."""
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(path)
    listener.listen(0)
    waiting = []
    try:
        while True:  # until the queue takes no more
            client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            client.setblocking(False)
            try:
                client.connect(path)
            except BlockingIOError:
                client.close()
                break
            waiting.append(client)
        yield path
    finally:
        for client in waiting:
            client.close()
        listener.close()


@contextlib.contextmanager
def silent_tcp_buses(folder, contacts=None):
    """(tcp address, nonce-tcp address) of one silent peer on the loopback, the
    nonce file for the second written in folder."""
    with silent_server(("127.0.0.1", 0), socket.AF_INET, contacts=contacts) as (host, port):
        nonce = os.path.join(folder, "nonce")
        with open(nonce, "wb") as out:
            out.write(os.urandom(16))
        yield (f"tcp:host={host},port={port}",
               f"nonce-tcp:host={host},port={port},noncefile={nonce}")


def reject(connection):
    """Turns down every mechanism the client's SASL handshake offers, as a bus
    run by another user does, until the client gives up."""
    while True:
        chunk = connection.recv(4096)
        if not chunk:
            return
        if b"AUTH" in chunk:
            connection.sendall(b"REJECTED EXTERNAL\r\n")
        elif b"BEGIN" in chunk or b"CANCEL" in chunk or b"ERROR" in chunk:
            connection.sendall(b"REJECTED EXTERNAL\r\n")


@contextlib.contextmanager
def refusing_server(address, turns_away):
    """A socket at address that takes every connection and then closes it at
    once, or, where turns_away, rejects its authentication. Yields the
    address."""
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(address)
    listener.listen(16)

    def serve(connection):
        with contextlib.suppress(OSError), connection:
            if turns_away:
                reject(connection)

    def take():
        with contextlib.suppress(OSError):  # closed when the block ends
            while True:
                threading.Thread(target=serve, args=(listener.accept()[0],), daemon=True).start()

    threading.Thread(target=take, daemon=True).start()
    try:
        yield address
    finally:
        listener.shutdown(socket.SHUT_RDWR)
        listener.close()


@contextlib.contextmanager
def slow_bus(address, bus_path, delay):
    """A socket at address in front of the bus listening at bus_path, passing
    on everything, but what the bus says after authentication each time delay
    seconds late: a bus that answers, every answer slowly. Yields the
    address."""
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(address)
    listener.listen(16)

    def pass_on_late(source, target, late):
        """What source says, each chunk delay after it came once late is set."""
        held = queue.Queue()

        def send():
            with contextlib.suppress(OSError):
                while (item := held.get()) is not None:
                    due, chunk = item
                    time.sleep(max(0.0, due - time.monotonic()))
                    target.sendall(chunk)
            with contextlib.suppress(OSError):
                target.shutdown(socket.SHUT_WR)

        sender = threading.Thread(target=send, daemon=True)
        sender.start()
        with contextlib.suppress(OSError):
            while chunk := source.recv(65536):
                held.put((time.monotonic() + (delay if late.is_set() else 0.0), chunk))
        held.put(None)

    def pass_on(client, bus, late):
        """What the client says, at once; late set once it has authenticated."""
        with contextlib.suppress(OSError):
            while chunk := client.recv(65536):
                if b"BEGIN\r\n" in chunk:  # the first message may ride with it
                    late.set()
                bus.sendall(chunk)
        with contextlib.suppress(OSError):
            bus.shutdown(socket.SHUT_WR)

    def take():
        with contextlib.suppress(OSError):  # closed when the block ends
            while True:
                client = listener.accept()[0]
                bus = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                bus.connect(bus_path)
                late = threading.Event()
                threading.Thread(target=pass_on, args=(client, bus, late), daemon=True).start()
                threading.Thread(target=pass_on_late, args=(bus, client, late), daemon=True).start()

    threading.Thread(target=take, daemon=True).start()
    try:
        yield address
    finally:
        listener.shutdown(socket.SHUT_RDWR)
        listener.close()
