#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Lists the characters the page's font must hold, as fontTools' subsetter
reads them (one U+XXXX a line): every character of every string literal in
the program's sources, and the characters a player may type into a field.

    font_chars.py OUTPUT SOURCE...
"""
import re
import sys

# A C++ string literal, with an optional prefix (u8, u, U, L); raw strings
# are not used in the program.
LITERAL = re.compile(r'(?:u8|u|U|L)?"((?:[^"\\\n]|\\.)*)"')
ESCAPE = re.compile(r'\\(u[0-9A-Fa-f]{4}|U[0-9A-Fa-f]{8}|x[0-9A-Fa-f]+|[0-7]{1,3}|.)')
SIMPLE = {'n': '\n', 't': '\t', 'r': '\r', '0': '\0', '\\': '\\', '"': '"', "'": "'", '?': '?',
          'a': '\a', 'b': '\b', 'f': '\f', 'v': '\v'}


def unescape(text):
    def one(match):
        code = match.group(1)
        if code[0] in 'uU':
            return chr(int(code[1:], 16))
        if code[0] == 'x':
            return chr(int(code[1:], 16))
        if code[0] in '01234567' and len(code) > 1:
            return chr(int(code, 8))
        return SIMPLE.get(code, code)
    return ESCAPE.sub(one, text)


def typed():
    """What a player types into a field reads as typed, not as boxes: ASCII
    and its full-width forms, the kana and the Japanese punctuation an input
    method gives first. Kanji beyond the program's own show Qt's box."""
    ranges = [
        (0x20, 0x7E),      # ASCII
        (0x3000, 0x303F),  # CJK symbols and punctuation
        (0x3041, 0x309F),  # hiragana
        (0x30A0, 0x30FF),  # katakana
        (0xFF01, 0xFF9F),  # full-width ASCII and half-width katakana
    ]
    return {chr(c) for first, last in ranges for c in range(first, last + 1)}


def main():
    output, sources = sys.argv[1], sys.argv[2:]
    chars = typed()
    for source in sources:
        with open(source, encoding='utf-8') as file:
            for line in file:
                if line.lstrip().startswith('#include'):
                    continue
                for literal in LITERAL.findall(line):
                    chars.update(unescape(literal))
    chars = sorted(c for c in chars if c.isprintable() or c == '\u3000')
    with open(output, 'w', encoding='ascii') as file:
        file.writelines(f'U+{ord(c):04X}\n' for c in chars)


if __name__ == '__main__':
    main()
