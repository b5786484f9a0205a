#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Makes the static site of wixa's web build in a fresh folder: the page,
the program (Qt's loader, the program's JavaScript and WebAssembly), the
icons, and beside each large file a brotli (.br) and a gzip (.gz) copy, for
a host that serves a file's compressed copy to a browser that takes it.

    make_site.py --out DIR --page index.html --brotli BROTLI
                 --program wixa.js wixa.wasm --loader qtloader.js --icons N.png...
"""
import argparse
import gzip
import hashlib
import os
import shutil
import subprocess

import web_app

# Smaller files are sent as they are: a compressed copy would save less
# than its own request's headers.
COMPRESS_FROM = 1024
COMPRESSED_KINDS = ('.html', '.js', '.wasm', '.json', '.svg', '.css')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--out', required=True)
    parser.add_argument('--page', required=True)
    parser.add_argument('--brotli', required=True)
    parser.add_argument('--program', nargs=2, required=True)
    parser.add_argument('--loader', required=True)
    parser.add_argument('--icons', nargs='+', required=True)
    web_app.add_arguments(parser)
    args = parser.parse_args()

    out = args.out
    if os.path.isdir(out):
        shutil.rmtree(out)
    os.makedirs(os.path.join(out, 'icons'))
    script, wasm = args.program
    for source in (script, wasm, args.loader):
        shutil.copyfile(source, os.path.join(out, os.path.basename(source)))
    for icon in args.icons:
        shutil.copyfile(icon, os.path.join(out, 'icons', os.path.basename(icon)))

    # The page names its files with the build's version: a browser, or a
    # cache between it and the host, that still holds an older build's file
    # asks for the new one by its new name, and the two builds never mix.
    digest = hashlib.sha256()
    for name in ('wixa.js', 'wixa.wasm', 'qtloader.js'):
        with open(os.path.join(out, name), 'rb') as file:
            digest.update(file.read())
    with open(args.page, encoding='utf-8') as file:
        page = file.read()
    page = (page.replace('@BUILD@', digest.hexdigest()[:12])
                .replace('@WASM_BYTES@', str(os.path.getsize(os.path.join(out, 'wixa.wasm')))))
    with open(os.path.join(out, 'index.html'), 'w', encoding='utf-8') as file:
        file.write(page)
    # The manifest, the worker and the page's policy (web_app.py).
    web_app.make(out, args)

    for folder, _, names in os.walk(out):
        for name in names:
            path = os.path.join(folder, name)
            if not name.endswith(COMPRESSED_KINDS) or os.path.getsize(path) < COMPRESS_FROM:
                continue
            with open(path, 'rb') as source, open(path + '.gz', 'wb') as target:
                # No name or time in the header: the same build makes the same file.
                with gzip.GzipFile(filename='', mode='wb', fileobj=target, compresslevel=9, mtime=0) as packed:
                    shutil.copyfileobj(source, packed)
            subprocess.run([args.brotli, '--quality=11', '--force', '--output=' + path + '.br', path],
                           check=True)


if __name__ == '__main__':
    main()
