#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Serves wixa's built site on 127.0.0.1 as a static host should: each file
as its brotli (.br) or gzip (.gz) copy where the browser takes that encoding,
with the file's own type (application/wasm for the program), and with no
caching beyond asking again (the page names its files by build, so a
browser that asks again gets the new build at once), answered "not
modified" while a file is unchanged. The headers the site asks every host
to send (its Content-Security-Policy among them) are the build's
_headers file's, as Netlify and Cloudflare Pages read it.

    serve.py [--port N] SITE      N = 0 takes any free port; the address is printed
"""
import argparse
import http.server
import os
import sys
import urllib.parse

TYPES = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.wasm': 'application/wasm',
    '.json': 'application/json',
    '.webmanifest': 'application/manifest+json',
    '.png': 'image/png',
    '.svg': 'image/svg+xml',
    '.css': 'text/css; charset=utf-8',
}
ENCODINGS = (('br', '.br'), ('gzip', '.gz'))


def accepted(header):
    """The encodings an Accept-Encoding header takes (q=0 refuses one)."""
    taken = set()
    for part in header.split(','):
        name, _, parameters = part.strip().partition(';')
        quality = 1.0
        for parameter in parameters.split(';'):
            key, _, value = parameter.strip().partition('=')
            if key == 'q':
                try:
                    quality = float(value)
                except ValueError:
                    quality = 0.0
        if name and quality > 0:
            taken.add(name.strip().lower())
    return taken


def site_headers(site, path):
    """The headers the site's _headers file gives a request's path (from the
    site's folder): a line that starts in its first column is a path, or
    /* for every one; the indented "Name: value" lines under it are its."""
    headers, matches = {}, False
    try:
        with open(os.path.join(site, '_headers'), encoding='utf-8') as file:
            lines = file.read().splitlines()
    except OSError:
        return None
    for line in lines:
        if not line.strip() or line.lstrip().startswith('#'):
            continue
        if not line[0].isspace():
            pattern = line.strip()
            matches = pattern == path or (pattern.endswith('/*') and path.startswith(pattern[:-1]))
        elif matches:
            name, _, value = line.strip().partition(':')
            headers[name.strip()] = value.strip()
    return headers


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'

    def site_path(self):
        """The request's path from the site's folder."""
        return urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, 'index.html')
        base, extension = os.path.splitext(path)
        if extension in ('.br', '.gz') or not os.path.isfile(path):
            self.send_error(404)
            return None
        taken = accepted(self.headers.get('Accept-Encoding', ''))
        chosen, encoding = path, None
        for name, suffix in ENCODINGS:
            if name in taken and os.path.isfile(path + suffix):
                chosen, encoding = path + suffix, name
                break
        try:
            file = open(chosen, 'rb')
        except OSError:
            self.send_error(404)
            return None
        status = os.fstat(file.fileno())
        # Each encoding's copy is a representation of its own.
        tag = f'"{status.st_size:x}-{status.st_mtime_ns:x}-{encoding or "identity"}"'
        unchanged = tag in [t.strip() for t in self.headers.get('If-None-Match', '').split(',')]
        self.send_response(304 if unchanged else 200)
        self.send_header('Content-Type', TYPES.get(extension, 'application/octet-stream'))
        if not unchanged:
            self.send_header('Content-Length', str(status.st_size))
        if encoding:
            self.send_header('Content-Encoding', encoding)
        # The same address may be answered in more than one encoding.
        self.send_header('Vary', 'Accept-Encoding')
        self.send_header('ETag', tag)
        extra = site_headers(self.directory, self.site_path())
        if extra is None:  # a site built before it had its _headers
            extra = {'Cache-Control': 'no-cache', 'X-Content-Type-Options': 'nosniff'}
        for name, value in extra.items():
            self.send_header(name, value)
        self.end_headers()
        if unchanged:
            file.close()
            return None
        return file

    def log_message(self, format, *args):
        if os.environ.get('WIXA_SERVE_LOG'):
            super().log_message(format, *args)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--port', type=int, default=8080)
    parser.add_argument('site')
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.site, 'index.html')):
        sys.exit(f'serve: {args.site} has no index.html: build it with scripts/web')
    handler = lambda *a, **k: SiteHandler(*a, directory=args.site, **k)
    server = http.server.ThreadingHTTPServer(('127.0.0.1', args.port), handler)
    print(f'web: serving {args.site} at http://127.0.0.1:{server.server_address[1]}/', flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == '__main__':
    main()
