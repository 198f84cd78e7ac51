"""What Chromium fetched over the network, from its DevTools protocol: the
browser tests (web_test.py) and bench/web_figures.py count a visit's bytes
with it, the service worker's included, which the page's own DevTools
session does not see."""
import json
import socket
import threading
import urllib.parse
import urllib.request

import wsproto
import wsproto.events


class Network:
    """What the browser fetched over the network, read from Chromium's DevTools
    protocol on a connection of its own to the whole browser: every page and
    service worker, each attached as it starts, before its first request.

    settled() tells whether every request begun has ended; requests() lists
    (target type, path, response status, bytes on the wire with headers,
    bytes of the body, served by the worker) for each request of the origin
    that has ended."""

    def __init__(self, driver, origin):
        self.origin = origin
        address = driver.capabilities["goog:chromeOptions"]["debuggerAddress"]
        with urllib.request.urlopen(f"http://{address}/json/version") as answer:
            url = urllib.parse.urlsplit(json.load(answer)["webSocketDebuggerUrl"])
        self.socket = socket.create_connection((url.hostname, url.port))
        self.connection = wsproto.WSConnection(wsproto.ConnectionType.CLIENT)
        self.lock = threading.Lock()
        self.sent = 0
        self.targets, self.responses, self.started, self.ended = {}, {}, set(), []
        self.opened = threading.Event()
        self.socket.sendall(self.connection.send(wsproto.events.Request(host=url.netloc,
                                                                        target=url.path)))
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()
        if not self.opened.wait(10):
            raise AssertionError("no DevTools connection")
        self.send("Target.setAutoAttach", {"autoAttach": True, "waitForDebuggerOnStart": True,
                                           "flatten": True})

    def close(self):
        if self.reader.is_alive():
            with self.lock:
                self.socket.sendall(self.connection.send(
                    wsproto.events.CloseConnection(code=1000)))
            self.reader.join(10)
        self.socket.close()

    def send(self, method, params, session=None):
        with self.lock:
            self.sent += 1
            message = {"id": self.sent, "method": method, "params": params}
            if session:
                message["sessionId"] = session
            self.socket.sendall(self.connection.send(wsproto.events.Message(
                data=json.dumps(message))))

    def read(self):
        text = ""
        while True:
            try:
                data = self.socket.recv(1 << 16)
            except OSError:
                return
            if not data:
                return
            self.connection.receive_data(data)
            for event in self.connection.events():
                if isinstance(event, wsproto.events.AcceptConnection):
                    self.opened.set()
                elif isinstance(event, wsproto.events.CloseConnection):
                    return
                elif isinstance(event, wsproto.events.Message):
                    text += event.data
                    if event.message_finished:
                        self.handle(json.loads(text))
                        text = ""

    def handle(self, message):
        method, params = message.get("method"), message.get("params", {})
        session = message.get("sessionId")
        if method == "Target.attachedToTarget":
            attached = params["sessionId"]
            with self.lock:
                self.targets[attached] = params["targetInfo"]["type"]
            self.send("Network.enable", {}, attached)
            self.send("Runtime.runIfWaitingForDebugger", {}, attached)
        elif method == "Network.requestWillBeSent":
            if params["request"]["url"].startswith(self.origin):
                with self.lock:
                    self.started.add((session, params["requestId"]))
        elif method == "Network.responseReceived":
            response = params["response"]
            if response["url"].startswith(self.origin):
                with self.lock:
                    self.responses[(session, params["requestId"])] = response
        elif method in ("Network.loadingFinished", "Network.loadingFailed"):
            with self.lock:
                self.ended.append((session, params["requestId"],
                                   params.get("encodedDataLength", 0)))

    def settled(self):
        # Every request of the origin that began has ended.
        with self.lock:
            return self.started <= {(session, request) for session, request, _ in self.ended}

    def requests(self):
        with self.lock:
            listed = []
            for session, request, wire in self.ended:
                response = self.responses.get((session, request))
                if response:
                    path = urllib.parse.urlsplit(response["url"]).path
                    listed.append((self.targets.get(session), path, response["status"], wire,
                                   wire - response.get("encodedDataLength", 0),
                                   response.get("fromServiceWorker", False)))
            return listed
