#!/usr/bin/env python3
"""Names recall and speed of the 7z reader against 7-Zip's own listing (Debian: 7zip, program 7zz).

For each archive, the names 7zz lists ("7zz l -slt", its Path lines; folders marked by their
attributes) are compared with the names our reader lists, "/" and "\\" counted alike and a
folder's final "\\" dropped: recall is the share of 7zz's names we list too. Speed: the time of
our reader listing every archive in one process against 7zz listing each, and both started once
per archive.

    tools/measure_7z_listing.py [--make DIR] ARCHIVE...

With --make DIR, archives are first made in DIR from trees that Debian packages install
(/usr/share/doc, /usr/include, /usr/lib/python3) with 7-Zip's usual choices and a few others
(plain header, PPMd, not solid, fastest), and measured. Nothing here is committed.
"""
import os, statistics, subprocess, sys, tempfile, time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LZMA_SDK = '/usr/include/lzma'


def build(outdir):
    exe = os.path.join(outdir, 'list_7z_names')
    subprocess.run(['gcc', '-O2', '-c', '-I' + LZMA_SDK, '-o', os.path.join(outdir, 'LzmaDec.o'),
                    os.path.join(LZMA_SDK, 'LzmaDec.c')], check=True)
    subprocess.run(['gcc', '-O2', '-c', '-I' + LZMA_SDK, '-o', os.path.join(outdir, 'LzmaSdk.o'),
                    'src/extract/sevenzip/LzmaSdk.c'], cwd=ROOT, check=True)
    srcs = ['tools/list_7z_names.cpp', 'src/core/CaseFolding.cpp', 'src/extract/ByteSource.cpp',
            'src/extract/sevenzip/SevenZipReader.cpp']
    subprocess.run(['g++', '-std=c++20', '-O2', '-Isrc', '-o', exe] + srcs +
                   [os.path.join(outdir, 'LzmaDec.o'), os.path.join(outdir, 'LzmaSdk.o'), '-lz'], cwd=ROOT, check=True)
    return exe


def make(dirname):
    os.makedirs(dirname, exist_ok=True)
    # 7-Zip's usual choices on one tree; the faster level elsewhere, since only the header matters.
    made = [('python-default', '/usr/lib/python3', []),
            ('python-ppmd', '/usr/lib/python3', ['-m0=PPMd', '-mx=1']),
            ('doc-fast', '/usr/share/doc', ['-mx=1']),
            ('doc-plainheader', '/usr/share/doc', ['-mx=1', '-mhc=off']),
            ('doc-notsolid', '/usr/share/doc', ['-mx=1', '-ms=off']),
            ('include-fast', '/usr/include', ['-mx=1'])]
    out = []
    for name, tree, opts in made:
        if not os.path.isdir(tree):
            continue
        path = os.path.join(dirname, name + '.7z')
        if not os.path.exists(path):
            subprocess.run(['7zz', 'a', '-bd', '-bso0', '-snl'] + opts + [path, tree], check=True)
        out.append(path)
    return out


def reference(path):
    r = subprocess.run(['7zz', 'l', '-slt', '-ba', path], capture_output=True, timeout=600)
    names = []
    for line in r.stdout.decode('utf-8', 'replace').splitlines():
        if line.startswith('Path = '):
            names.append(line[7:])
    return names


def norm(name):
    return name.replace('/', '\\').rstrip('\\')


def main(argv):
    archives = []
    while argv:
        a = argv.pop(0)
        if a == '--make':
            archives += make(argv.pop(0))
        else:
            archives.append(a)
    with tempfile.TemporaryDirectory() as tmp:
        exe = build(tmp)
        recalls = []
        for a in archives:
            ref = reference(a)
            out = subprocess.run([exe, a], capture_output=True).stdout.decode('utf-8', 'replace')
            body, _, status = out.rpartition('\f')
            ours = [l for l in body.splitlines() if l]
            rs, os_ = {norm(n) for n in ref}, {norm(n) for n in ours}
            recall = len(rs & os_) / len(rs) if rs else 1.0
            recalls.append(recall)
            print(f'{os.path.basename(a):28} {os.path.getsize(a)/1e6:8.1f} MB {len(ref):7} names  '
                  f'recall {recall:7.2%}  extra {len(os_ - rs):4}  status {status.strip()}')
        if not archives:
            return
        print(f'median recall {statistics.median(recalls):.2%}, minimum {min(recalls):.2%}')
        repeat = 5
        t = subprocess.run([exe, '--repeat', str(repeat)] + archives, capture_output=True, text=True).stdout.split()
        ours_in_process = float(t[0])
        start = time.perf_counter()
        for _ in range(repeat):
            for a in archives:
                subprocess.run(['7zz', 'l', '-slt', '-ba', a], capture_output=True)
        ref_time = (time.perf_counter() - start) / repeat
        start = time.perf_counter()
        for _ in range(repeat):
            for a in archives:
                subprocess.run([exe, a], capture_output=True)
        ours_processes = (time.perf_counter() - start) / repeat
        print(f'7zz l: {ref_time*1000:.1f} ms for all; ours in one process {ours_in_process*1000:.1f} ms '
              f'({ref_time/ours_in_process:.1f}x), ours one process per archive {ours_processes*1000:.1f} ms '
              f'({ref_time/ours_processes:.1f}x)')


if __name__ == '__main__':
    main(sys.argv[1:])
