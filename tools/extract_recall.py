#!/usr/bin/env python3
"""Word recall of Kwensa's PDF and Word extractors against a reference tool on real files.

For each file, the set of words (runs of letters and digits, NFKC-normalised, lower-cased) that
the reference tool (pdftotext, or antiword/catdoc for .doc) extracts is compared with the set our
extractor yields; recall is the share of reference words we also find. Prints one line per file,
the median recall and the worst files.

    tools/extract_recall.py FILE...            (builds tools/extract_text.cpp into a temp folder)
"""
import glob, os, re, statistics, subprocess, sys, tempfile, unicodedata

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WORD = re.compile(r'\w+', re.UNICODE)


def words(text):
    text = unicodedata.normalize('NFKC', text).lower()
    return {w for w in WORD.findall(text) if not w.isdigit() or len(w) > 1}


def build(outdir):
    exe = os.path.join(outdir, 'extract_text')
    srcs = ['tools/extract_text.cpp', 'src/core/CaseFolding.cpp', 'src/extract/ConvertTools.cpp',
            'src/extract/CfbReader.cpp', 'src/extract/WordText.cpp']
    srcs += sorted(os.path.relpath(p, ROOT) for p in glob.glob(os.path.join(ROOT, 'src/extract/pdf/*.cpp')))
    subprocess.run(['g++', '-std=c++20', '-O2', '-Isrc', '-o', exe] + srcs + ['-lz'], cwd=ROOT, check=True)
    return exe


def reference(path):
    if path.lower().endswith('.doc'):
        for cmd in (['antiword', '-w', '0', '-m', 'UTF-8.txt', path], ['catdoc', '-d', 'utf-8', '-w', path]):
            try:
                r = subprocess.run(cmd, capture_output=True, timeout=120)
                if r.returncode == 0 and r.stdout.strip():
                    return r.stdout.decode('utf-8', 'replace'), cmd[0]
            except FileNotFoundError:
                pass
        return '', 'none'
    r = subprocess.run(['pdftotext', '-enc', 'UTF-8', path, '-'], capture_output=True, timeout=300)
    return r.stdout.decode('utf-8', 'replace'), 'pdftotext'


def main(files):
    with tempfile.TemporaryDirectory() as tmp:
        exe = build(tmp)
        results = []
        for f in files:
            ref, tool = reference(f)
            ours = subprocess.run([exe, f], capture_output=True, timeout=300).stdout.decode('utf-8', 'replace')
            rw, ow = words(ref), words(ours)
            if not rw:
                print(f'  (no reference text) {f}')
                continue
            recall = len(rw & ow) / len(rw)
            results.append((recall, f))
            missing = sorted(rw - ow)[:12]
            print(f'{recall:6.1%}  {len(rw):6d} ref words  {tool:9s} {f}  missing e.g. {" ".join(missing)}')
        if results:
            print(f'median recall {statistics.median(r for r, _ in results):.1%} over {len(results)} files')
            print('worst:', ', '.join(f'{os.path.basename(f)} {r:.1%}' for r, f in sorted(results)[:3]))


if __name__ == '__main__':
    main(sys.argv[1:])
