#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What makes wixa's site an installable web app that plays offline, added
to the site make_site.py has written (before it compresses the files):

- manifest.webmanifest: the program's name from its own texts
  (ui/texts/texts.h), its icons, the page's colours, standalone display,
  and start URL and scope relative to the site's folder, so that the app
  installs from any folder of any host;
- the icons a launcher cuts to its own shape (maskable) and the one iPad
  and iPhone put on the home screen, rendered at build time from
  packaging/web/icon-maskable.svg;
- app.js, the page's part: the worker's registration, and the question
  before a game under way would be lost;
- sw.js, the service worker, with this build's version and every file of
  the site with its SHA-256 written in;
- the Content-Security-Policy: in the page, as a <meta> (for hosts that
  send no headers of the site's choosing), and with the headers every
  host should send in _headers, the file Netlify and Cloudflare Pages read
  and serve.py sends from.

    web_app.py SITE     the worker written anew for the files in SITE (a
                        site changed after its build, as the web tests'
                        second build is)
"""
import base64
import hashlib
import json
import os
import re
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TEXTS = os.path.join(HERE, '..', '..', 'ui', 'texts', 'texts.h')

# What the browser never asks for: the compressed copies (the host sends
# them for the plain names, and the worker keeps what it is sent for
# those), the host's own settings, and the worker itself.
NOT_SITE_FILES = ('.br', '.gz')
HOST_FILES = ('_headers', 'sw.js')


def add_arguments(parser):
    parser.add_argument('--maskable-icons', nargs='+', required=True,
                        help='N.png rendered from icon-maskable.svg, 180 among them')


def make(out, args):
    """Adds the app's files to the site in `out`; index.html is written."""
    page_path = os.path.join(out, 'index.html')
    with open(page_path, encoding='utf-8') as file:
        page = file.read()
    shutil.copyfile(os.path.join(HERE, 'app.js'), os.path.join(out, 'app.js'))
    for icon in args.maskable_icons:
        shutil.copyfile(icon, os.path.join(out, 'icons', 'maskable-' + os.path.basename(icon)))
    write_manifest(out, page, [os.path.basename(icon) for icon in args.maskable_icons])
    with open(os.path.join(out, 'wixa.wasm'), 'rb') as file:
        program = file.read()
    policy = page_policy(page, program_style_sheets(program))
    if '@CSP@' not in page:
        sys.exit('web_app: index.html has no @CSP@ for its policy')
    # A <meta> policy cannot say who may frame the page: only the header can.
    meta = '; '.join(part for part in policy if not part.startswith('frame-ancestors'))
    page = page.replace('@CSP@', meta)
    with open(page_path, 'w', encoding='utf-8') as file:
        file.write(page)
    write_headers(out, policy)
    write_worker(out)


# --- the manifest --------------------------------------------------------------

def program_name():
    """The program's name as its caption shows it ("WIXAヌポカミ"), and its
    short form, the Latin letters it begins with ("WIXA")."""
    with open(TEXTS, encoding='utf-8') as file:
        texts = file.read()
    found = re.search(r'\bCaption\s*=\s*QStringLiteral\("((?:[^"\\]|\\.)*)"\)', texts)
    if not found:
        sys.exit(f'web_app: no Caption in {TEXTS}')
    caption = re.sub(r'\\u([0-9a-fA-F]{4})', lambda m: chr(int(m[1], 16)), found[1])
    # The caption is "　WIXAヌポカミ　(Ver.1.0　2026/12/15)", parted by
    # ideographic spaces.
    name = next(part for part in caption.split('\u3000') if part)
    return name, re.match(r'[A-Za-z]+', name)[0]


def page_colour(page, pattern, what):
    found = re.search(pattern, page)
    if not found:
        sys.exit(f'web_app: index.html names no {what}')
    return found[1]


def write_manifest(out, page, maskable):
    name, short_name = program_name()
    icons = [{'src': f'icons/{size}.png', 'sizes': f'{size}x{size}', 'type': 'image/png', 'purpose': 'any'}
             for size in (192, 512)]
    icons += [{'src': f'icons/maskable-{png}', 'sizes': '{0}x{0}'.format(png[:-4]), 'type': 'image/png',
               'purpose': 'maskable'} for png in maskable if png != '180.png']
    for icon in icons:
        if not os.path.isfile(os.path.join(out, icon['src'])):
            sys.exit(f'web_app: the manifest names {icon["src"]}, which the site lacks')
    manifest = {
        'name': name,
        'short_name': short_name,
        'lang': 'ja',
        'dir': 'ltr',
        # Relative to the manifest, which lies beside the page: the app is
        # the folder the site was put in, on whatever host. With no id of
        # its own the app is known by its start URL, so two copies in two
        # folders of one host are two apps.
        'start_url': './',
        'scope': './',
        'display': 'standalone',
        'orientation': 'any',
        # The window's bar and the splash in the page's colours: the
        # board's blue, and the form's grey the loading view shows.
        'theme_color': page_colour(page, r'<meta name="theme-color" content="(#[0-9a-fA-F]{6})"', 'theme-color'),
        'background_color': page_colour(page, r'--form:\s*(#[0-9a-fA-F]{6})', 'form colour (--form)'),
        'categories': ['games'],
        'icons': icons,
    }
    with open(os.path.join(out, 'manifest.webmanifest'), 'w', encoding='utf-8') as file:
        json.dump(manifest, file, ensure_ascii=False, indent=1)
        file.write('\n')


# --- the policy --------------------------------------------------------------

def digest_source(text):
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode('utf-8')).digest()).decode() + "'"


# A rule of a style sheet: a selector, and declarations in braces.
STYLE_RULE = re.compile(r'[\w\-.#\])*]\s*\{[^{}]*:[^{}]*\}')


def program_style_sheets(program):
    """The style sheets the program puts into the page as <style> elements
    (Qt's for its windows, the screen-reader layer's), as their texts lie in
    the WebAssembly's data: every string there that reads as a style sheet.
    A digest allows only a <style> of exactly that text, so one that the
    program never shows allows nothing an attacker could use."""
    sheets = []
    for chunk in re.findall(rb'[^\x00]{16,}', program):
        try:
            text = chunk.decode('utf-8')
        except UnicodeDecodeError:
            continue
        if all(c.isprintable() or c in '\n\t' for c in text) and STYLE_RULE.search(text):
            sheets.append(text)
    return sheets


def page_policy(page, program_sheets):
    """The page's Content-Security-Policy, directive by directive: the
    site's own files and nothing else; its inline script, its style and
    the program's style sheets by their digests; pictures also as data:
    URLs, as Qt gives a window's title-bar buttons and its cursors; and
    WebAssembly's compilation, which the page needs and nothing else: the
    worker's policy (write_headers) has none."""
    scripts = re.findall(r'<script>(.*?)</script>', page, re.S)
    styles = re.findall(r'<style>(.*?)</style>', page, re.S) + program_sheets
    if not program_sheets:
        sys.exit('web_app: the program holds no style sheet: Qt\'s would be refused')
    return [
        "default-src 'none'",
        "script-src 'self' 'wasm-unsafe-eval' " + ' '.join(map(digest_source, scripts)),
        "style-src " + ' '.join(dict.fromkeys(map(digest_source, styles))),
        "img-src 'self' data:",
        "connect-src 'self'",
        "manifest-src 'self'",
        "worker-src 'self'",
        "base-uri 'none'",
        "form-action 'none'",
        "frame-ancestors 'none'",
    ]


# The worker fetches the site's files, and runs no other code.
WORKER_POLICY = "default-src 'none'; connect-src 'self'"


def write_headers(out, policy):
    """_headers, in the form Netlify and Cloudflare Pages read (a path, then
    its headers indented); serve.py sends the same. Every file is asked
    again of the host before it is used (no-cache: the host answers "not
    modified" while it is unchanged), the worker too, so a new build is
    seen on the next visit."""
    lines = [
        '# What a host sends with wixa\'s site. Paths are from the site\'s folder.',
        '/*',
        '  Cache-Control: no-cache',
        '  X-Content-Type-Options: nosniff',
        '  Referrer-Policy: no-referrer',
    ]
    for path in ('/', '/index.html'):
        lines += [path, '  Content-Security-Policy: ' + '; '.join(policy)]
    lines += ['/sw.js', '  Content-Security-Policy: ' + WORKER_POLICY]
    with open(os.path.join(out, '_headers'), 'w', encoding='utf-8') as file:
        file.write('\n'.join(lines) + '\n')


# --- the worker --------------------------------------------------------------

def site_files(out):
    """Every file the browser may ask for, by its path in the site."""
    found = []
    for folder, _, names in os.walk(out):
        for name in names:
            path = os.path.relpath(os.path.join(folder, name), out).replace(os.sep, '/')
            if name.endswith(NOT_SITE_FILES) or path in HOST_FILES:
                continue
            found.append(path)
    return sorted(found)


def page_addresses(out):
    """How the page asks for each file, where that is not by its path: the
    page by its folder, and the program's files beside it named with the
    build (?v=..., make_site.py). The worker copies each by the same
    address, so that on a first visit the browser's HTTP cache answers it
    ("not modified") instead of the host sending it again."""
    with open(os.path.join(out, 'index.html'), encoding='utf-8') as file:
        found = re.search(r'\bconst build = "([0-9a-f]+)"', file.read())
    if not found:
        sys.exit('web_app: index.html names no build for its files')

    def address(path):
        if path == 'index.html':
            return './'
        if '/' not in path and path.endswith(('.js', '.wasm')):
            return f'{path}?v={found[1]}'
        return path
    return address


def write_worker(out):
    """sw.js for the site's files as they are now; its version is the
    digest of them all, so a change to any file is a new worker."""
    address = page_addresses(out)
    files = []
    for path in site_files(out):
        with open(os.path.join(out, path), 'rb') as file:
            files.append([path, hashlib.sha256(file.read()).hexdigest(), address(path)])
    version = hashlib.sha256(json.dumps(files).encode()).hexdigest()[:16]
    with open(os.path.join(HERE, 'sw.js'), encoding='utf-8') as file:
        worker = file.read()
    worker = worker.replace('@VERSION@', version).replace(
        '@FILES@', '[\n' + ',\n'.join('  ' + json.dumps(file) for file in files) + ',\n]')
    with open(os.path.join(out, 'sw.js'), 'w', encoding='utf-8') as file:
        file.write(worker)
    # A compressed copy of an older worker would be sent for the new one.
    for suffix in NOT_SITE_FILES:
        if os.path.exists(os.path.join(out, 'sw.js' + suffix)):
            os.remove(os.path.join(out, 'sw.js' + suffix))
    return version


if __name__ == '__main__':
    if len(sys.argv) != 2 or not os.path.isfile(os.path.join(sys.argv[1], 'index.html')):
        sys.exit(__doc__)
    print(write_worker(sys.argv[1]))
