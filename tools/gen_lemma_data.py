#!/usr/bin/env python3
"""Generates src/matching/LemmaData.inc, the lemmatizer's built-in word list.

The list maps inflected English word forms to their base forms, in three groups that are kept in
this order (a later form replaces an earlier one when the dictionary is built):
  1. number and ordinal words ("first" -> "1st", "two" -> "2"),
  2. English inflections, alphabetical by inflected form,
  3. nationality words to their countries ("portuguese" -> "portugal").

Group 2 is derived from two Debian dictionary packages:
  - hunspell-en-us (SCOWL word list by Kevin Atkinson; permissive licence, notice kept below):
    every lower-case word of en_US.dic is expanded through the inflectional suffix rules of
    en_US.aff -- S (plural / third person), D (past), G (present participle), R and T
    (comparative and superlative) -- and a form is kept only when WordNet's index lists the base
    with a matching part of speech (nouns and verbs for S, verbs for D and G, adjectives and
    adverbs for R and T). That check drops agent nouns ("abandoner") and odd flags ("news").
  - wordnet-base (WordNet 3.0, Princeton University; WordNet 3.0 licence, notice kept below):
    the exception lists noun.exc, verb.exc, adj.exc and adv.exc supply the irregular forms
    ("children" -> "child", "went" -> "go", "better" -> "good"); they win over the regular
    expansion, and the first base of a line is used.
Forms are lower-case ASCII letters, digits and "-" (anything else could never be looked up,
because the lemmatizer splits words there); blanks in base forms become "-". Pairs whose parts
are equal or stop words are skipped.

Output encoding, to keep the committed file small: entries "form:code," where code is either a
digit k followed by a text s (the base is the form without its last k characters, plus s) or
"=" followed by the whole base. Groups are separated by "|".

The text is UTF-8. Where a word ends is decided by the natural-search letter/digit table.

Usage: tools/gen_lemma_data.py [/usr/share/hunspell] [/usr/share/wordnet] > src/matching/LemmaData.inc
"""
import re
import sys

STOP_WORDS = {"a", "an", "in", "on", "the", "of", "at", "for"}

NUMBERS = [("first", "1st"), ("second", "2nd"), ("third", "3rd"), ("one", "1"), ("two", "2"),
           ("three", "3"), ("four", "4"), ("five", "5"), ("six", "6"), ("seven", "7"),
           ("eight", "8"), ("nine", "9")]

NATIONALITIES = [
    ("afghan", "afghanistan"), ("albanian", "albania"), ("algerian", "algeria"),
    ("argentine", "argentina"), ("argentinianan", "argentina"), ("australian", "australia"),
    ("austrian", "austria"), ("bangladeshi", "bangladesh"), ("belgian", "belgium"),
    ("bolivian", "bolivia"), ("batswana", "botswana"), ("brazilian", "brazil"),
    ("bulgarian", "bulgaria"), ("cambodian", "cambodia"), ("cameroonian", "cameroon"),
    ("canadian", "canada"), ("chilean", "chile"), ("chinese", "china"), ("colombian", "colombia"),
    ("costa rican", "costa-rica"), ("croatian", "croatia"), ("cuban", "cuba"),
    ("czech", "czech-republic"), ("danish", "denmark"), ("dominican", "dominican-republic"),
    ("ecuadorian", "ecuador"), ("egyptian", "egypt"), ("salvadorian", "el-salvador"),
    ("english", "england"), ("estonian", "estonia"), ("ethiopian", "ethiopia"),
    ("fijian", "fiji"), ("finnish", "finland"), ("french", "france"), ("german", "germany"),
    ("ghanaian", "ghana"), ("greek", "greece"), ("guatemalan", "guatemala"), ("haitian", "haiti"),
    ("honduran", "honduras"), ("hungarian", "hungary"), ("icelandic", "iceland"),
    ("indian", "india"), ("indonesian", "indonesia"), ("iranian", "iran"), ("iraqi", "iraq"),
    ("irish", "ireland"), ("israeli", "israel"), ("italian", "italy"), ("jamaican", "jamaica"),
    ("japanese", "japan"), ("jordanian", "jordan"), ("kenyan", "kenya"), ("kuwaiti", "kuwait"),
    ("lao", "laos"), ("latvian", "latvia"), ("lebanese", "lebanon"), ("libyan", "libya"),
    ("lithuanian", "lithuania"), ("malagasy", "madagascar"), ("malaysian", "malaysia"),
    ("malian", "mali"), ("maltese", "malta"), ("mexican", "mexico"), ("mongolian", "mongolia"),
    ("moroccan", "morocco"), ("mozambican", "mozambique"), ("namibian", "namibia"),
    ("nepalese", "nepal"), ("dutch", "netherlands"), ("new zealand", "new-zealand"),
    ("nicaraguan", "nicaragua"), ("nigerian", "nigeria"), ("norwegian", "norway"),
    ("pakistani", "pakistan"), ("panamanian", "panama"), ("paraguayan", "paraguay"),
    ("peruvian", "peru"), ("philippine", "philippines"), ("polish", "poland"),
    ("portuguese", "portugal"), ("romanian", "romania"), ("russian", "russia"),
    ("saudi", "saudi-arabia"), ("scottish", "scotland"), ("senegalese", "senegal"),
    ("serbian", "serbia"), ("singaporean", "singapore"), ("slovak", "slovakia"),
    ("south african", "south-africa"), ("korean", "south-korea"), ("spanish", "spain"),
    ("sri lankan", "sri-lanka"), ("sudanese", "sudan"), ("swedish", "sweden"),
    ("swiss", "switzerland"), ("syrian", "syria"), ("taiwanese", "taiwan"),
    ("tajikistani", "tajikistan"), ("thai", "thailand"), ("tongan", "tonga"),
    ("tunisian", "tunisia"), ("turkish", "turkey"), ("ukrainian", "ukraine"),
    ("emirati", "united-arab-emirates"), ("british", "united-kingdom"),
    ("american", "united-states"), ("uruguayan", "uruguay"), ("venezuelan", "venezuela"),
    ("vietnamese", "vietnam"), ("welsh", "wales"), ("zambian", "zambia"),
    ("zimbabwean", "zimbabwe"), ("hongkonger", "hong-kong"), ("hongkongian", "hong-kong"),
]

WORD = re.compile(r"^[a-z0-9\u00e0-\u00ff][a-z0-9\u00e0-\u00ff-]*$")

# Common loanwords keep their accents in English text; neither source spells them so.
ACCENTED = [("cafés", "café"), ("clichés", "cliché"), ("entrées", "entrée"), ("fiancés", "fiancé"),
            ("fiancées", "fiancée"), ("protégés", "protégé"), ("résumés", "résumé"),
            ("soufflés", "soufflé"), ("attachés", "attaché"), ("divorcées", "divorcée")]

# Which WordNet parts of speech license each hunspell inflection flag.
FLAG_POS = {"S": ("noun", "verb"), "D": ("verb",), "G": ("verb",), "R": ("adj", "adv"),
            "T": ("adj", "adv")}


def read_affix_rules(path):
    rules = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 5 and parts[0] == "SFX" and parts[1] in FLAG_POS:
                strip = "" if parts[2] == "0" else parts[2]
                add = "" if parts[3] == "0" else parts[3]
                rules.setdefault(parts[1], []).append((strip, add, re.compile(parts[4] + "$")))
    return rules


def read_index(wordnet, pos):
    words = set()
    with open(f"{wordnet}/index.{pos}", encoding="latin-1") as f:
        for line in f:
            if not line.startswith(" "):
                words.add(line.split(" ", 1)[0].replace("_", "-"))
    return words


def regular_pairs(hunspell, wordnet):
    rules = read_affix_rules(f"{hunspell}/en_US.aff")
    index = {pos: read_index(wordnet, pos) for pos in ("noun", "verb", "adj", "adv")}
    pairs = {}
    with open(f"{hunspell}/en_US.dic", encoding="utf-8") as f:
        next(f)  # word count
        for line in f:
            word, _, flags = line.strip().partition("/")
            if not WORD.match(word):
                continue
            for flag in flags:
                if flag not in FLAG_POS or not any(word in index[p] for p in FLAG_POS[flag]):
                    continue
                for strip, add, cond in rules[flag]:
                    if cond.search(word) and word.endswith(strip):
                        form = word[:len(word) - len(strip)] + add
                        pairs.setdefault(form, word)
    return pairs


def exception_pairs(wordnet):
    pairs = {}
    for pos in ("noun", "verb", "adj", "adv"):
        with open(f"{wordnet}/{pos}.exc", encoding="latin-1") as f:
            for line in f:
                parts = line.split()
                if len(parts) >= 2:
                    pairs.setdefault(parts[0], parts[1].replace("_", "-"))
    return pairs


def encode(form, base):
    common = 0
    while common < min(len(form), len(base)) and form[common] == base[common]:
        common += 1
    strip = len(form) - common
    if strip <= 9:
        return f"{strip}{base[common:]}"
    return "=" + base


def keep(form, base):
    return (form != base and form not in STOP_WORDS and base not in STOP_WORDS
            and WORD.match(form) and WORD.match(base))


def main():
    hunspell = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/hunspell"
    wordnet = sys.argv[2] if len(sys.argv) > 2 else "/usr/share/wordnet"
    inflections = regular_pairs(hunspell, wordnet)
    inflections.update(exception_pairs(wordnet))
    inflections.update(ACCENTED)
    group2 = sorted((f, b) for f, b in inflections.items() if keep(f, b))

    out = open(sys.stdout.fileno(), "w", encoding="utf-8", closefd=False)
    out.write("// Generated by tools/gen_lemma_data.py; do not edit. Inflected English word forms and\n"
              "// their base forms (see the generator for the encoding), from hunspell-en-us and WordNet 3.0.\n"
              "//\n"
              "// SCOWL: Copyright 2000-2011 by Kevin Atkinson. Permission to use, copy, modify, distribute\n"
              "// and sell these word lists, the associated scripts, the output created from the scripts, and\n"
              "// its documentation for any purpose is hereby granted without fee, provided that the above\n"
              "// copyright notice appears in all copies and that both that copyright notice and this\n"
              "// permission notice appear in supporting documentation. Kevin Atkinson makes no\n"
              "// representations about the suitability of this array for any purpose. It is provided \"as\n"
              "// is\" without express or implied warranty.\n"
              "//\n"
              "// WordNet 3.0 Copyright 2006 by Princeton University. All rights reserved. Permission to use,\n"
              "// copy, modify and distribute this software and database and its documentation for any\n"
              "// purpose and without fee or royalty is hereby granted, provided that you agree to comply\n"
              "// with the following copyright notice and statements, including the disclaimer, and that the\n"
              "// same appear on ALL copies of the software, database and documentation, including\n"
              "// modifications that you make for internal use or for distribution. THIS SOFTWARE AND\n"
              "// DATABASE IS PROVIDED \"AS IS\" AND PRINCETON UNIVERSITY MAKES NO REPRESENTATIONS OR\n"
              "// WARRANTIES, EXPRESS OR IMPLIED. BY WAY OF EXAMPLE, BUT NOT LIMITATION, PRINCETON UNIVERSITY\n"
              "// MAKES NO REPRESENTATIONS OR WARRANTIES OF MERCHANTABILITY OR FITNESS FOR ANY PARTICULAR\n"
              "// PURPOSE OR THAT THE USE OF THE LICENSED SOFTWARE, DATABASE OR DOCUMENTATION WILL NOT\n"
              "// INFRINGE ANY THIRD PARTY PATENTS, COPYRIGHTS, TRADEMARKS OR OTHER RIGHTS. The name of\n"
              "// Princeton University or Princeton may not be used in advertising or publicity pertaining to\n"
              "// distribution of the software and/or database. Title to copyright in this software, database\n"
              "// and any associated documentation shall at all times remain with Princeton University and\n"
              "// LICENSEE agrees to preserve same.\n")
    out.write(f"// Pairs: {len(NUMBERS)} + {len(group2)} + {len(NATIONALITIES)}.\n")
    out.write("inline constexpr char kLemmaPairData[] =\n")
    groups = [NUMBERS, group2, NATIONALITIES]
    for g, group in enumerate(groups):
        line = ""
        for form, base in group:
            item = f"{form}:{encode(form, base)},"
            if len(line) + len(item) > 92:
                out.write(f'    "{line}"\n')
                line = ""
            line += item
        if g + 1 < len(groups):
            line += "|"
        out.write(f'    "{line}"\n')
    out.write("    ;\n")


if __name__ == "__main__":
    main()
