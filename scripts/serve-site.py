#!/usr/bin/env python3
"""Serves a folder with the two headers that WebAssembly threads need.

Usage: serve-site.py FOLDER PORT [--plain] [--listen ADDRESS] [--cert FILE --key FILE]
--plain sends no such headers, as a plain static host would (the page then isolates itself
through its service worker). --listen serves on another address than 127.0.0.1 (0.0.0.0 for
every one, as on a LAN); --cert and --key serve https with that PEM certificate chain and key,
which a browser needs to run the programs from any other host than localhost. Prints the
address once it is listening.
"""
import argparse
import functools
import http.server
import ssl


class Handler(http.server.SimpleHTTPRequestHandler):
    isolate = True

    def end_headers(self):
        if self.isolate:
            self.send_header("Cross-Origin-Opener-Policy", "same-origin")
            self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, format, *args):
        pass


Handler.extensions_map = {**Handler.extensions_map, ".wasm": "application/wasm",
                          ".js": "text/javascript"}


class Server(http.server.ThreadingHTTPServer):
    tls = None  # an ssl.SSLContext for https, or None

    def finish_request(self, request, client_address):
        # The handshake runs on the connection's own thread, so a slow client holds up no other.
        if self.tls is not None:
            try:
                request = self.tls.wrap_socket(request, server_side=True)
            except (ssl.SSLError, OSError):
                return
        super().finish_request(request, client_address)


def parse_arguments():
    parser = argparse.ArgumentParser(description="Serves the site's folder.")
    parser.add_argument("folder")
    parser.add_argument("port", type=int)
    parser.add_argument("--plain", action="store_true",
                        help="send no cross-origin isolation headers")
    parser.add_argument("--listen", default="127.0.0.1", metavar="ADDRESS",
                        help="the address to serve on (default 127.0.0.1)")
    parser.add_argument("--cert", metavar="FILE", help="PEM certificate chain, for https")
    parser.add_argument("--key", metavar="FILE", help="PEM private key, for https")
    arguments = parser.parse_args()
    if (arguments.cert is None) != (arguments.key is None):
        parser.error("--cert and --key go together")
    return arguments


def main():
    arguments = parse_arguments()
    Handler.isolate = not arguments.plain
    handler = functools.partial(Handler, directory=arguments.folder)
    with Server((arguments.listen, arguments.port), handler) as server:
        scheme = "http"
        if arguments.cert is not None:
            server.tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
            server.tls.load_cert_chain(arguments.cert, arguments.key)
            scheme = "https"
        host, port = server.server_address[:2]
        print(f"Serving {arguments.folder} on {scheme}://{host}:{port}/", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()
