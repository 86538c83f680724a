#!/usr/bin/env python3
"""Word recall and precision of Kwensa's PDF, Word, Excel, PowerPoint, Outlook and zip-document
extractors against a reference tool on real files, and how much faster they are.

For each file, the set of words (runs of letters and digits, NFKC-normalised, lower-cased) that
the reference tool (pdftotext; antiword or catdoc for .doc; docx2txt for .docx; odt2txt for .odt
and .ott; pandoc for .epub; catdoc's xls2csv for .xls, its catppt for .ppt, xlsx2csv for .xlsx;
msgconvert and Python's email package for .msg) extracts is compared with the set our
extractor yields: recall is the share of reference words we also find, precision the share of our
words that the reference has too. Prints one line per file, then per class the median recall and
precision, how many files reach 90% recall, and the speed-up: the reference's time over ours, each
a process per file, summed over the class.

    tools/extract_recall.py [--exe PROGRAM] [--mutool] [CLASS=]FILE...

A file with a FILE.txt beside it is measured against that text instead of a reference tool.

A file may be prefixed with its class ("cjk=/path/x.pdf"); unprefixed files count as "all".
Without --exe, tools/extract_text.cpp is built into a temporary folder first.

With --mutool, each PDF is also compared with MuPDF's text ("mutool draw -F txt", Debian:
mupdf-tools), a second reader independent of pdftotext, and each .docx and .odt with pandoc's:
where one reference is itself wrong (character IDs printed as characters, letters placed one by
one read as separate words, a document's XML namespaces printed as text), the other shows it. The file's figures are then those against the reference it agrees with better,
and the line names that reference.
"""
import glob, os, re, statistics, subprocess, sys, tempfile, time, unicodedata

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WORD = re.compile(r'\w+', re.UNICODE)


def words(text):
    text = unicodedata.normalize('NFKC', text).lower()
    return {w for w in WORD.findall(text) if not w.isdigit() or len(w) > 1}


def build(outdir):
    exe = os.path.join(outdir, 'extract_text')
    # Every reader with what it needs; the whole folders, so that a new reader is built in too.
    srcs = ['tools/extract_text.cpp']
    for folder in ('src/core', 'src/extract', 'src/extract/office', 'src/extract/pdf', 'src/matching'):
        srcs += sorted(os.path.relpath(p, ROOT) for p in glob.glob(os.path.join(ROOT, folder, '*.cpp'))
                     if not p.endswith('ContentSearch.cpp'))  # the dispatch needs the archive listers too
    subprocess.run(['g++', '-std=c++20', '-O2', '-Isrc', '-DKW_HAVE_GCRYPT=1', '-o', exe] + srcs +
                   ['-lz', '-lgcrypt'], cwd=ROOT, check=True)
    return exe


def reference(path):
    # The text a file was made from, when it was made for the measurement (a presentation
    # written by LibreOffice from a known text, for example), is the best reference there is.
    if os.path.exists(path + '.txt'):
        with open(path + '.txt', encoding='utf-8', errors='replace') as f:
            return f.read(), 'source text'
    if path.lower().endswith('.doc'):
        for cmd in (['antiword', '-w', '0', '-m', 'UTF-8.txt', path], ['catdoc', '-d', 'utf-8', '-w', path]):
            try:
                r = subprocess.run(cmd, capture_output=True, timeout=120)
                if r.returncode == 0 and r.stdout.strip():
                    return r.stdout.decode('utf-8', 'replace'), cmd[0]
            except FileNotFoundError:
                pass
        return '', 'none'
    ext = os.path.splitext(path)[1].lower()
    if ext in ('.xls', '.xlt', '.ppt', '.pps', '.pot', '.xlsx', '.xlsm'):
        cmd = {'.xls': ['xls2csv', '-d', 'utf-8', '-q', '0'], '.xlt': ['xls2csv', '-d', 'utf-8', '-q', '0'],
               '.xlsx': ['xlsx2csv', '-a'], '.xlsm': ['xlsx2csv', '-a']}.get(ext, ['catppt', '-d', 'utf-8'])
        r = subprocess.run(cmd + [path], capture_output=True, timeout=300)
        return r.stdout.decode('utf-8', 'replace'), cmd[0]
    if ext == '.msg':
        return msg_reference(path), 'msgconvert'
    zipped = {'.docx': ['docx2txt'], '.odt': ['odt2txt', '--encoding=UTF-8'], '.ott': ['odt2txt', '--encoding=UTF-8'],
              '.epub': ['pandoc', '-f', 'epub', '-t', 'plain', '--wrap=none']}
    if ext in zipped:
        cmd = zipped[ext]
        # docx2txt writes a .txt file beside the document unless told "-" for standard output.
        r = subprocess.run(cmd + ([path, '-'] if cmd[0] == 'docx2txt' else [path]), capture_output=True, timeout=300)
        text = r.stdout.decode('utf-8', 'replace')
        # odt2txt names every frame and picture ("[-- Image: Graphic1 --]"): its words, not the document's.
        text = re.sub(r'\[-- Image: [^\]]*--\]', ' ', text)
        return text, cmd[0]
    r = subprocess.run(['pdftotext', '-enc', 'UTF-8', path, '-'], capture_output=True, timeout=300)
    return r.stdout.decode('utf-8', 'replace'), 'pdftotext'


def msg_reference(path):
    """The item as msgconvert (libemail-outlook-message-perl) turns it into MIME, read with
    Python's email package: headers, text parts and attachment names."""
    import email, email.policy, shutil
    with tempfile.TemporaryDirectory() as tmp:
        copy = os.path.join(tmp, 'item.msg')
        shutil.copy(path, copy)
        subprocess.run(['msgconvert', '--outfile', os.path.join(tmp, 'item.eml'), copy], capture_output=True,
                       timeout=300, cwd=tmp)
        try:
            with open(os.path.join(tmp, 'item.eml'), 'rb') as f:
                m = email.message_from_binary_file(f, policy=email.policy.default)
        except OSError:
            return ''
    out = [str(m.get(h, '')) for h in ('Subject', 'From', 'To', 'Cc')]
    for part in m.walk():
        if part.get_filename():
            out.append(part.get_filename())
        elif part.get_content_type() == 'text/plain':
            out.append(part.get_content())
    return '\n'.join(out)


def second_text(path):
    """MuPDF's text of a PDF, pandoc's of a .docx or .odt; None for other files."""
    ext = os.path.splitext(path)[1].lower()
    if ext == '.pdf':
        cmd, name = ['mutool', 'draw', '-q', '-F', 'txt', '-o', '-', path], 'mutool'
    elif ext in ('.docx', '.odt'):
        cmd, name = ['pandoc', '-t', 'plain', '--wrap=none', path], 'pandoc'
    else:
        return None
    try:
        r = subprocess.run(cmd, capture_output=True, timeout=300)
    except FileNotFoundError:
        return None
    return r.stdout.decode('utf-8', 'replace'), name


def run(exe, items, use_mutool=False):
    per_class, times, letters = {}, {}, {}
    for cls, f in items:
        t0 = time.perf_counter()
        ref, tool = reference(f)
        t1 = time.perf_counter()
        ours = subprocess.run([exe, f], capture_output=True, timeout=300).stdout.decode('utf-8', 'replace')
        t2 = time.perf_counter()
        times.setdefault(cls, [0.0, 0.0])
        times[cls][0] += t1 - t0
        times[cls][1] += t2 - t1
        ow = words(ours)
        refs = [(words(ref), tool)]
        second = second_text(f) if use_mutool else None
        if second:
            refs.append((words(second[0]), second[1]))
        scored = []
        for rw, name in refs:
            if rw:
                scored.append((len(rw & ow) / len(rw), len(rw & ow) / len(ow) if ow else 1.0, rw, name))
        if not scored:
            print(f'  (no reference text) {f}')
            continue
        recall, precision, rw, name = max(scored, key=lambda x: x[:2])
        # Numbers are where a reader that shows cells as stored and one that applies their
        # display formats (dates, rounding) part; words with a letter are the text itself.
        lw = {w for w in rw if any(c.isalpha() for c in w)}
        letters.setdefault(cls, []).append(len(lw & ow) / len(lw) if lw else 1.0)
        per_class.setdefault(cls, []).append((recall, precision, f))
        missing = sorted(rw - ow)[:8]
        by = f' [{name}]' if use_mutool else ''
        print(f'{recall:6.1%} {precision:6.1%}  {len(rw):6d} ref words  {cls:10s} {f}{by}  missing e.g. {" ".join(missing)}')
    print('class        files  median recall  >=90% recall  median precision  speed-up  recall of words with a letter')
    for cls, rows in sorted(per_class.items()):
        good = sum(1 for r, _, _ in rows if r >= 0.9)
        ref_time, our_time = times.get(cls, [0.0, 0.0])
        print(f'{cls:12s} {len(rows):5d}  {statistics.median(r for r, _, _ in rows):13.1%}  '
              f'{good:5d} ({good / len(rows):4.0%})  {statistics.median(p for _, p, _ in rows):16.1%}  '
              f'{ref_time / our_time if our_time else 0:7.1f}x  {statistics.median(letters[cls]):8.1%}')
        print('    worst:', ', '.join(f'{os.path.basename(f)} {r:.1%}' for r, _, f in sorted(rows)[:3]))


def main(args):
    exe = None
    use_mutool = False
    while args and args[0] in ('--exe', '--mutool'):
        if args[0] == '--mutool':
            use_mutool, args = True, args[1:]
        elif len(args) >= 2:
            exe, args = args[1], args[2:]
        else:
            break
    items = []
    for a in args:
        cls, sep, path = a.partition('=')
        items.append((cls, path) if sep and not os.path.exists(a) else ('all', a))
    if exe:
        run(exe, items, use_mutool)
        return
    with tempfile.TemporaryDirectory() as tmp:
        run(build(tmp), items, use_mutool)


if __name__ == '__main__':
    main(sys.argv[1:])
