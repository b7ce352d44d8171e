"""Discovery against a printer answering on a veth network, only inside a private network
namespace (scripts/in-private-net; ctest runs the suite there): nothing may leave the machine."""
from __future__ import annotations

import shutil
import socket
import subprocess
import threading

import pytest

import vkprinter

LINK, PEER, ADDRESS = "vkpydisc0", "vkpydisc1", "10.231.7.1"
MAC = bytes([0x00, 0x11, 0x22, 0xAA, 0xBB, 0xCC])


def _only_loopback() -> bool:
    return [name for _, name in socket.if_nameindex()] == ["lo"]


@pytest.fixture
def veth_network():
    if not _only_loopback():
        pytest.skip("broadcasts only inside a private network namespace (scripts/in-private-net)")
    if shutil.which("ip") is None:
        pytest.skip("the ip tool is not installed")
    for command in (f"ip link add {LINK} type veth peer name {PEER}",
                    f"ip addr add {ADDRESS}/24 dev {LINK}", f"ip link set {PEER} up",
                    f"ip link set {LINK} up"):
        subprocess.run(command.split(), check=True)
    yield
    subprocess.run(f"ip link del {LINK}".split(), check=False)


class Responder:
    """Answers every search query with one 184-byte answer naming the printer."""

    def __init__(self, name: bytes):
        self.queries = 0
        self._socket = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self._socket.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self._socket.bind(("", 3289))
        self._socket.settimeout(0.2)
        answer = bytearray(184)
        answer[0:6] = b"EPSONq"
        answer[14:20] = MAC
        answer[56:56 + len(name)] = name
        self._answer = bytes(answer)
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._serve, daemon=True)
        self._thread.start()

    def _serve(self) -> None:
        while not self._stop.is_set():
            try:
                query, sender = self._socket.recvfrom(200)
            except socket.timeout:
                continue
            if query.startswith(b"EPSONQ"):
                self.queries += 1
                self._socket.sendto(self._answer, sender)

    def stop(self) -> None:
        self._stop.set()
        self._thread.join(5)
        self._socket.close()


def test_discover_reports_each_printer_once(veth_network):
    responder = Responder("Counter 1 收银".encode("utf-8"))
    reported = []
    try:
        found = vkprinter.discover(timeout=2, on_found=reported.append)
    finally:
        responder.stop()
    expected = vkprinter.NetworkPrinter(ip=ADDRESS, mac="00-11-22-AA-BB-CC",
                                        name="Counter 1 收银", local_ip=ADDRESS)
    assert found == [expected]
    assert reported == [expected]
    assert responder.queries >= 2  # answered every query; reported once all the same
    assert expected.uri == f"tcp://{ADDRESS}:9100"


def test_discover_without_printers_finds_nothing(veth_network):
    assert vkprinter.discover(timeout=0) == []
