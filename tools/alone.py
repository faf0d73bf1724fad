#!/usr/bin/env python3
"""Parses every source file of a unity build on its own, as the file-by-file build compiles it.

CI compiles the files of a target together in batches (unity build): there a file that forgets an
include still compiles when a neighbour of its batch brings the header in, while the README's
build (tools/test.sh, ZEMVIK_DEBUG=1 tools/demo.sh), which compiles file by file, breaks on it. After the CI
build, this parses each member of each batch alone, with its batch's command and the same shared
precompiled header that every build type force-includes, and names each file that does not
compile on its own.

The parse is clang's first (-fsyntax-only, warnings off): with a precompiled header clang reads
only what a file uses of it, where GCC loads the whole header for every file, and parsing a
thousand files one by one is the cost of this check. Clang reads the same library and Qt headers,
so a missing include is missing for both compilers; a file that clang refuses is parsed again by
the build's own compiler, whose answer counts.

  tools/alone.py BUILD_DIR [-j JOBS] [FILE ...]

Without files it checks every member of every batch of BUILD_DIR/compile_commands.json but the
first (the build itself compiled that one as it stands); files named are checked wherever they
stand. Exit status 1 when a file does not compile on its own, 2 when the check cannot run.
"""
import argparse
import json
import os
import re
import resource
import shlex
import shutil
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

INCLUDE = re.compile(r'^#include "([^"]+)"', re.M)
CLANG = os.environ.get('ZEMVIK_ALONE_CXX', 'clang++-14')


def entries(build):
    with open(os.path.join(build, 'compile_commands.json'), encoding='utf-8') as f:
        return json.load(f)


def source_of(entry):
    return os.path.normpath(os.path.join(entry['directory'], entry['file']))


def batches(all_entries, first=False):
    """(command entry, member file) for each member of each unity batch but its first: nothing
    comes before the first member in its batch, so the build has already compiled it exactly as
    the file-by-file build does (the same shared header first, then the file). With `first`, the
    first members too."""
    for e in all_entries:
        source = source_of(e)
        if '/Unity/unity_' not in source:
            continue
        with open(source, encoding='utf-8', errors='replace') as f:
            for member in INCLUDE.findall(f.read())[0 if first else 1:]:
                yield e, os.path.normpath(os.path.join(os.path.dirname(source), member))


def flags(entry):
    """The entry's options that say how a file reads: macros, include folders, the language, and
    the shared header it force-includes (apart). Warnings, optimisation and outputs are left."""
    args = shlex.split(entry['command'])
    if os.path.basename(args[0]) == 'ccache':
        args = args[1:]
    args = args[1:]
    source = source_of(entry)
    out, pch = [], None
    i = 0
    while i < len(args):
        a = args[i]
        nxt = args[i + 1] if i + 1 < len(args) else ''
        if a in ('-o', '-MF', '-MT', '-MQ', '-x'):
            i += 2
            continue
        if a == '-include' and 'cmake_pch' in nxt:
            pch = nxt
            i += 2
            continue
        if a in ('-isystem', '-I', '-D', '-include'):
            out += [a, nxt]
            i += 2
            continue
        if a.startswith(('-D', '-I', '-std=', '-f')) and not a.startswith('-fdiagnostics'):
            out.append(a)
        elif not a.startswith('-') and os.path.normpath(os.path.join(entry['directory'], a)) == source:
            pass
        i += 1
    return out, pch


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('build')
    parser.add_argument('files', nargs='*')
    parser.add_argument('-j', '--jobs', type=int, default=os.cpu_count())
    options = parser.parse_intermixed_args()
    started = time.monotonic()
    build = os.path.abspath(options.build)
    if not shutil.which(CLANG):
        print('alone.py: %s is not installed' % CLANG, file=sys.stderr)
        return 2
    all_entries = entries(build)
    work = list(batches(all_entries, first=bool(options.files)))
    if not work:
        print('alone.py: %s has no unity batches (configure it with -DCMAKE_BUILD_TYPE=CI)' % build,
              file=sys.stderr)
        return 2
    if options.files:
        wanted = {os.path.abspath(f) for f in options.files}
        work = [(e, m) for e, m in work if m in wanted]

    # Each shared header once, for clang, with the options of the target that makes it for GCC.
    out_dir = os.path.join(build, 'alone')
    os.makedirs(out_dir, exist_ok=True)
    headers = {}
    for e in all_entries:
        source = source_of(e)
        if source.endswith('cmake_pch.hxx.cxx'):
            header = source[:-len('.cxx')]
            made = os.path.join(out_dir, os.path.basename(os.path.dirname(header)) + '.pch')
            opts, _ = flags(e)
            # Templates that the headers themselves use are instantiated once here, not again in
            # every file: a file's parse is mostly the header's cost.
            r = subprocess.run([CLANG] + opts + ['-w', '-fpch-instantiate-templates', '-x', 'c++-header', header,
                                                 '-o', made],
                               cwd=e['directory'], capture_output=True, text=True)
            if r.returncode:
                print('alone.py: the shared header %s does not compile with %s:\n%s' % (header, CLANG, r.stderr),
                      file=sys.stderr)
                return 2
            headers[header] = made

    def run(item):
        entry, member = item
        opts, pch = flags(entry)
        if pch:
            if pch not in headers:
                return member, 1, 'alone.py: no shared header %s in %s\n' % (pch, build)
        r = subprocess.run([CLANG] + opts + (['-include-pch', headers[pch]] if pch else []) +
                           ['-w', '-fsyntax-only', member], cwd=entry['directory'], capture_output=True, text=True)
        if r.returncode == 0:
            return member, 0, ''
        # Clang is the quick first reading; the build's own compiler has the last word, so that
        # what only clang refuses is no failure of the file-by-file build.
        args = shlex.split(entry['command'])
        compiler = args[1] if os.path.basename(args[0]) == 'ccache' else args[0]
        g = subprocess.run([compiler] + opts + (['-include', pch] if pch else []) + ['-w', '-fsyntax-only', member],
                           cwd=entry['directory'], capture_output=True, text=True)
        return member, g.returncode, g.stderr

    failed = []
    with ThreadPoolExecutor(max(1, options.jobs)) as pool:
        for member, code, errors in pool.map(run, work):
            if code:
                failed.append(member)
                print('%s does not compile on its own:\n%s' % (member, errors), file=sys.stderr)
    used = resource.getrusage(resource.RUSAGE_CHILDREN)
    print('%d files compiled on their own, %d did not (%.0f s, %.0f CPU-s)' %
          (len(work) - len(failed), len(failed), time.monotonic() - started, used.ru_utime + used.ru_stime))
    for member in failed:
        print('  ' + member)
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
