#!/usr/bin/python3
"""A small HTTP server for the fetching tests: serves the files under ROOT
(laid out as NDBC's site), logs every request to LOG ("GET /path RANGE")
and answers a path as RULES says, a file of lines "PATH RULE" read again
at every request:

  404            not found
  503:N          503 the first N times, then the file
  cut:N          the first time, the announced length but only N bytes,
                 then the connection closed; afterwards the file
  cutalways:N    the same every time
  stall:N        the first time, the announced length, N bytes, then
                 nothing for 10 seconds; afterwards the file
  redirect:URL   302 to URL
  big:N          N bytes of zeros with their length announced
  bigstream:N    N bytes of zeros, no length announced

Ranges "bytes=N-" are answered with 206. The port it listens on (on
127.0.0.1, chosen by the system) is printed on the first line of standard
output. Usage: ndbc_server.py ROOT LOG RULES
"""
import http.server
import os
import sys
import threading
import time

root, log_path, rules_path = sys.argv[1:4]
lock = threading.Lock()
counts = {}


def rules():
    table = {}
    try:
        with open(rules_path) as f:
            for line in f:
                parts = line.split()
                if len(parts) == 2:
                    table[parts[0]] = parts[1]
    except FileNotFoundError:
        pass
    return table


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def do_GET(self):
        path = self.path.split("?")[0]
        rng = self.headers.get("Range", "-")
        with lock:
            with open(log_path, "a") as f:
                f.write("GET %s %s\n" % (path, rng))
            counts[path] = counts.get(path, 0) + 1
            seen = counts[path]
        rule = rules().get(path, "")
        if rule == "404":
            return self.answer(404, b"not here\n")
        if rule.startswith("503:") and seen <= int(rule[4:]):
            return self.answer(503, b"busy\n")
        if rule.startswith("redirect:"):
            self.send_response(302)
            self.send_header("Location", rule[len("redirect:"):])
            self.end_headers()
            return
        if rule.startswith("big:") or rule.startswith("bigstream:"):
            n = int(rule.split(":")[1])
            self.send_response(200)
            if rule.startswith("big:"):
                self.send_header("Content-Length", str(n))
            self.end_headers()
            block = b"\0" * 65536
            sent = 0
            try:
                while sent < n:
                    part = block[: min(len(block), n - sent)]
                    self.wfile.write(part)
                    sent += len(part)
            except (BrokenPipeError, ConnectionResetError):
                pass
            return
        local = os.path.join(root, path.lstrip("/"))
        if ".." in path.split("/") or not os.path.isfile(local):
            return self.answer(404, b"not here\n")
        with open(local, "rb") as f:
            body = f.read()
        if (rule.startswith("cut:") and seen == 1) or rule.startswith("cutalways:"):
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body[: int(rule.split(":")[1])])
            self.wfile.flush()
            self.close_connection = True
            return
        if rule.startswith("stall:") and seen == 1:
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body[: int(rule[6:])])
            self.wfile.flush()
            time.sleep(10)
            return
        start = 0
        if rng.startswith("bytes=") and rng.endswith("-"):
            start = int(rng[6:-1])
            if start >= len(body):
                return self.answer(416, b"")
            self.send_response(206)
            self.send_header("Content-Range", "bytes %d-%d/%d" % (start, len(body) - 1, len(body)))
        else:
            self.send_response(200)
        self.send_header("Content-Length", str(len(body) - start))
        self.send_header("Accept-Ranges", "bytes")
        self.end_headers()
        self.wfile.write(body[start:])

    def answer(self, code, body):
        self.send_response(code)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
