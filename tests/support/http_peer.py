"""A small HTTP server for download tests, on 127.0.0.1 with a port the system chooses.

Prints its port on the first line, then serves files from the folder given as first argument (typed
by their extension, "image/jpeg" when it tells nothing) and a few scripted answers:
  /cut/<name>?length=1   the first half of the file, then the connection is closed (with the
                         whole file's length, or without any)
  /redirect?to=<url>&code=<c>&lower=1   a redirect; lower=1 writes the header as "location",
                       without "to" there is none
  /empty               200 with an empty body
  /loop                a redirect to itself
  /auth/<user>/<password>/<name>   Basic login, then the file <name> of the folder
  /status/<code>       that status with a short body
  /endless             a body that never ends
  /slow/<name>?pause=<s>   the file one byte at a time, <s> seconds apart (1 unless given)
  /silent              reads the request and never answers
  /headers             the request headers of every earlier request, one per line
  /requests            the path of every earlier request, one per line
  /clients             the client port of every earlier request, one per line: requests made
                       on one kept connection share it
  /pace?over=<s>&pieces=<n>&stop=<k>&turns=<a>,<b>   from then on every file of the folder is
                       sent in <n> pieces (20 unless given), the first at once and the others
                       spread over <s> seconds; with stop, only the first <k> pieces come and the
                       connection then stays open in silence; with turns, whatever file is asked
                       for, the files named are sent one after the other in turn. /pace alone
                       sends files at once again.
"""
import http.server
import mimetypes
import os
import sys
import time
import urllib.parse
import base64

FOLDER = sys.argv[1]
SEEN = []
PATHS = []
CLIENTS = []
PACE = {}
TURNS = [0]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_body(self, code, body, content_type="application/octet-stream", extra=()):
        self.send_response(code)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(url.query))
        parts = [urllib.parse.unquote(p) for p in url.path.split("/")[1:]]
        if parts[0] == "headers":
            text = "".join("%s %s\n" % entry for entry in SEEN)
            self.send_body(200, text.encode(), "text/plain")
            return
        if parts[0] == "requests":
            self.send_body(200, "".join(p + "\n" for p in PATHS).encode(), "text/plain")
            return
        if parts[0] == "clients":
            self.send_body(200, "".join("%d\n" % c for c in CLIENTS).encode(), "text/plain")
            return
        if parts[0] == "pace":
            PACE.clear()
            PACE.update(query)
            self.send_body(200, b"paced", "text/plain")
            return
        PATHS.append(self.path)
        CLIENTS.append(self.client_address[1])
        for name, value in self.headers.items():
            SEEN.append((name, value))
        if parts[0] == "cut":
            with open(os.path.join(FOLDER, parts[1]), "rb") as f:
                body = f.read()
            self.send_response(200)
            if query.get("length") == "1":
                self.send_header("Content-Length", str(len(body)))
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(body[:len(body) // 2])
            self.wfile.flush()
            self.close_connection = True
        elif parts[0] == "redirect":
            name = "location" if query.get("lower") == "1" else "Location"
            extra = [(name, query["to"])] if "to" in query else []
            self.send_body(int(query.get("code", "302")), b"moved", "text/plain", extra)
        elif parts[0] == "empty":
            self.send_body(200, b"")
        elif parts[0] == "loop":
            self.send_body(302, b"again", "text/plain", [("Location", "/loop")])
        elif parts[0] == "auth":
            expected = base64.b64encode(("%s:%s" % (parts[1], parts[2])).encode()).decode()
            if self.headers.get("Authorization") != "Basic " + expected:
                self.send_body(401, b"login", "text/plain",
                               [("WWW-Authenticate", 'Basic realm="cameras"')])
                return
            self.send_file(parts[3])
        elif parts[0] == "status":
            self.send_body(int(parts[1]), b"status body", "text/plain")
        elif parts[0] == "slow":
            with open(os.path.join(FOLDER, parts[1]), "rb") as f:
                body = f.read()
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            try:
                for i in range(len(body)):
                    self.wfile.write(body[i:i + 1])
                    self.wfile.flush()
                    time.sleep(float(query.get("pause", "1")))
            except OSError:
                self.close_connection = True
        elif parts[0] == "silent":
            time.sleep(3600)
        elif parts[0] == "endless":
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            try:
                while True:
                    self.wfile.write(b"y" * 65536)
            except OSError:
                pass
            self.close_connection = True
        else:
            self.send_file(url.path[1:])

    def send_file(self, name):
        if PACE.get("turns"):
            turns = PACE["turns"].split(",")
            name = turns[TURNS[0] % len(turns)]
            TURNS[0] += 1
        path = os.path.join(FOLDER, name)
        try:
            with open(path, "rb") as f:
                body = f.read()
        except OSError:
            self.send_body(404, b"not found", "text/plain")
            return
        content_type = mimetypes.guess_type(name)[0] or "image/jpeg"
        if PACE:
            self.send_paced(body, content_type, dict(PACE))
        else:
            self.send_body(200, body, content_type)

    def send_paced(self, body, content_type, pace):
        count = min(int(pace.get("pieces", "20")), max(len(body), 1))
        stop = int(pace.get("stop", count))
        pause = float(pace.get("over", "0")) / max(count - 1, 1)
        size = -(-len(body) // count)
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        try:
            for index in range(count):
                if index == stop:
                    time.sleep(3600)
                if index > 0:
                    time.sleep(pause)
                self.wfile.write(body[index * size:(index + 1) * size])
                self.wfile.flush()
        except OSError:
            self.close_connection = True


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
server.serve_forever()
