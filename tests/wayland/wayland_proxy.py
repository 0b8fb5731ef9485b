"""Stand-ins for a compositor on a Wayland socket of the test's own: a relay to a real compositor
that leaves out the globals named (the registry's global events for them), and broken servers
that accept and close at once, or answer with garbage. Each serves from a thread of its own until
closed; the socket lies in the session's runtime folder, open to the session's uid."""

import array
import os
import socket
import struct
import threading

DISPLAY_OBJECT = 1
GET_REGISTRY = 1  # wl_display.get_registry
GLOBAL = 0  # wl_registry.global


class _Server:
    def __init__(self, path):
        self.path = path
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(path)
        os.chmod(path, 0o777)
        self.listener.listen(4)
        self.closing = False
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while not self.closing:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            threading.Thread(target=self.serve, args=(client,), daemon=True).start()

    def close(self):
        self.closing = True
        self.listener.close()
        os.unlink(self.path)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class ClosingServer(_Server):
    """Accepts and closes the connection at once."""

    def serve(self, client):
        client.close()


class GarbageServer(_Server):
    """Answers whatever comes with what no compositor sends: an event wl_display does not have,
    then bytes that make no message."""

    def serve(self, client):
        try:
            client.recv(4096)
            client.sendall(struct.pack("=II", DISPLAY_OBJECT, 8 << 16 | 9) + b"\xff" * 56)
            client.recv(4096)
        except OSError:
            pass
        client.close()


def _recv(sock):
    """Bytes and file descriptors as they come."""
    fds = array.array("i")
    data, ancillary, _, _ = sock.recvmsg(65536, socket.CMSG_SPACE(28 * fds.itemsize))
    for level, kind, payload in ancillary:
        if level == socket.SOL_SOCKET and kind == socket.SCM_RIGHTS:
            fds.frombytes(payload[:len(payload) - len(payload) % fds.itemsize])
    return data, list(fds)


def _send(sock, data, fds):
    """Sends `data` with `fds`; descriptors with no data to go with them wait in `fds` (a stream
    socket drops descriptors sent with no byte)."""
    if not data:
        return
    ancillary = [(socket.SOL_SOCKET, socket.SCM_RIGHTS, array.array("i", fds))] if fds else []
    sock.sendmsg([data], ancillary)
    for fd in fds:
        os.close(fd)
    fds.clear()


def _messages(buffer):
    """Splits whole messages off the front of `buffer`: [(object, opcode, bytes)], the rest."""
    out = []
    while len(buffer) >= 8:
        obj, word = struct.unpack_from("=II", buffer)
        size = word >> 16
        if size < 8 or len(buffer) < size:
            break
        out.append((obj, word & 0xFFFF, buffer[:size]))
        buffer = buffer[size:]
    return out, buffer


class DroppingRelay(_Server):
    """Passes everything between the client and the compositor on `upstream` (file descriptors
    included), but for the registry's announcements of the interfaces in `drop`."""

    def __init__(self, path, upstream, drop):
        self.upstream, self.drop = upstream, set(drop)
        super().__init__(path)

    def serve(self, client):
        server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        server.connect(self.upstream)
        registries = set()
        threading.Thread(target=self._up, args=(client, server, registries), daemon=True).start()
        pending, fds = b"", []
        try:
            while True:
                data, more = _recv(server)
                if not data:
                    break
                fds += more
                messages, pending = _messages(pending + data)
                kept = b"".join(raw for obj, opcode, raw in messages
                                if not (obj in registries and opcode == GLOBAL and
                                        self._interface(raw) in self.drop))
                _send(client, kept, fds)
        except OSError:
            pass
        client.close()
        server.close()

    @staticmethod
    def _interface(raw):
        length, = struct.unpack_from("=I", raw, 12)
        return raw[16:16 + length - 1].decode()

    @staticmethod
    def _up(client, server, registries):
        pending, fds = b"", []
        try:
            while True:
                data, more = _recv(client)
                if not data:
                    break
                fds += more
                messages, pending = _messages(pending + data)
                for obj, opcode, raw in messages:
                    if obj == DISPLAY_OBJECT and opcode == GET_REGISTRY:
                        registries.add(struct.unpack_from("=I", raw, 8)[0])
                _send(server, data, fds)
        except OSError:
            pass
        server.shutdown(socket.SHUT_RDWR)
