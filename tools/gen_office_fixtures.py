#!/usr/bin/env python3
"""Writes the small workbook and presentation used by the extract tests and as fuzzing seeds.

Each is the smallest package the readers accept that still shows what they must get right: the
sheet and slide order comes from the workbook's and the presentation's relationship lists, not
from the zip order or the part names. Run from anywhere; output goes to tests/extract/fixtures/.
"""
import os
import zipfile

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "extract", "fixtures")

REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG = "http://schemas.openxmlformats.org/package/2006/relationships"
SML = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
PML = "http://schemas.openxmlformats.org/presentationml/2006/main"
DML = "http://schemas.openxmlformats.org/drawingml/2006/main"
HEAD = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'


def rels(*items):
    body = "".join('<Relationship Id="%s" Type="%s/%s" Target="%s"/>' % i for i in items)
    return HEAD + '<Relationships xmlns="%s">%s</Relationships>' % (PKG, body)


def write(name, parts):
    with zipfile.ZipFile(os.path.join(OUT, name), "w", zipfile.ZIP_DEFLATED) as z:
        for part, text in parts:
            # A fixed date keeps the committed files identical from one run to the next.
            z.writestr(zipfile.ZipInfo(part, (1980, 1, 1, 0, 0, 0)), text, zipfile.ZIP_DEFLATED)


def workbook():
    sheet1 = (HEAD + '<worksheet xmlns="%s"><sheetData><row r="1"><c r="A1" t="s"><v>2</v></c></row>'
              '</sheetData></worksheet>' % SML)
    sheet2 = (HEAD + '<worksheet xmlns="%s"><sheetData>'
              '<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="inlineStr"><is><t>Cost</t></is></c></row>'
              '<row r="2"><c r="A2" t="s"><v>1</v></c><c r="B2"><v>1.5</v></c>'
              '<c r="C2"><f>B2*2</f><v>3</v></c><c r="D2" t="b"><v>1</v></c>'
              '<c r="E2" t="s"><v>99</v></c><c r="F2" t="str"><f>"cached"&amp;" text"</f><v>cached text</v></c>'
              '</row><row r="3"><c r="A3" s="1"/><c r="B3" s="1"/></row>'
              '</sheetData></worksheet>' % SML)
    shared = (HEAD + '<sst xmlns="%s" count="3" uniqueCount="3"><si><t>Item</t></si>'
              '<si><r><t>Ap</t></r><r><rPr><b/></rPr><t>ples</t></r><rPh sb="0" eb="1"><t>XX</t></rPh></si>'
              '<si><t xml:space="preserve">Tab\there</t></si></sst>' % SML)
    comments = (HEAD + '<comments xmlns="%s"><authors><author>Alice</author></authors><commentList>'
                '<comment ref="B2" authorId="0"><text><r><t>Check </t></r><r><t>price</t></r></text>'
                '</comment></commentList></comments>' % SML)
    book = (HEAD + '<workbook xmlns="%s" xmlns:r="%s"><sheets>'
            '<sheet name="Budget" sheetId="2" r:id="rId2"/><sheet name="Notes" sheetId="1" r:id="rId1"/>'
            '<sheet name="Chart" sheetId="3" r:id="rId4"/></sheets></workbook>' % (SML, REL))
    write("office_sheet.xlsx", [
        ("[Content_Types].xml", HEAD + "<Types/>"),
        ("_rels/.rels", rels(("rId1", REL, "officeDocument", "xl/workbook.xml"))),
        ("xl/workbook.xml", book),
        ("xl/_rels/workbook.xml.rels", rels(("rId1", REL, "worksheet", "worksheets/sheet1.xml"),
                                            ("rId2", REL, "worksheet", "/xl/worksheets/sheet2.xml"),
                                            ("rId3", REL, "sharedStrings", "sharedStrings.xml"),
                                            ("rId4", REL, "chartsheet", "chartsheets/sheet1.xml"))),
        ("xl/worksheets/sheet1.xml", sheet1),
        ("xl/worksheets/sheet2.xml", sheet2),
        ("xl/worksheets/_rels/sheet2.xml.rels", rels(("rId1", REL, "comments", "../comments1.xml"))),
        ("xl/comments1.xml", comments),
        ("xl/sharedStrings.xml", shared),
    ])


def shape(*paragraphs, title=False):
    ph = '<p:nvSpPr><p:nvPr><p:ph type="title"/></p:nvPr></p:nvSpPr>' if title else ""
    return "<p:sp>%s<p:txBody>%s</p:txBody></p:sp>" % (ph, "".join(paragraphs))


def slide(body):
    return (HEAD + '<p:sld xmlns:a="%s" xmlns:p="%s"><p:cSld><p:spTree>%s</p:spTree></p:cSld></p:sld>'
            % (DML, PML, body))


def presentation():
    first = slide(shape("<a:p><a:r><a:t>Quarterly </a:t></a:r><a:r><a:t>results</a:t></a:r></a:p>", title=True)
                  + shape("<a:p><a:r><a:t>Revenue grew</a:t></a:r><a:br/><a:r><a:t>and costs fell</a:t></a:r>"
                          "</a:p>"))
    second = slide('<p:graphicFrame><a:graphic><a:graphicData><a:tbl><a:tr>'
                   '<a:tc><a:txBody><a:p><a:r><a:t>North</a:t></a:r></a:p></a:txBody></a:tc>'
                   '<a:tc><a:txBody><a:p><a:r><a:t>South</a:t></a:r></a:p></a:txBody></a:tc>'
                   '</a:tr></a:tbl></a:graphicData></a:graphic></p:graphicFrame>')
    notes = (HEAD + '<p:notes xmlns:a="%s" xmlns:p="%s"><p:cSld><p:spTree>%s</p:spTree></p:cSld></p:notes>'
             % (DML, PML, shape("<a:p><a:r><a:t>Mention the weather</a:t></a:r></a:p>")))
    diagram = (HEAD + '<dgm:dataModel xmlns:a="%s" xmlns:dgm="d"><dgm:ptLst><dgm:pt><dgm:t><a:p><a:r>'
               '<a:t>Plan step</a:t></a:r></a:p></dgm:t></dgm:pt></dgm:ptLst></dgm:dataModel>' % DML)
    pres = (HEAD + '<p:presentation xmlns:p="%s" xmlns:r="%s"><p:sldIdLst>'
            '<p:sldId id="256" r:id="rId3"/><p:sldId id="257" r:id="rId2"/></p:sldIdLst></p:presentation>'
            % (PML, REL))
    write("office_slides.pptx", [
        ("[Content_Types].xml", HEAD + "<Types/>"),
        ("_rels/.rels", rels(("rId1", REL, "officeDocument", "ppt/presentation.xml"))),
        ("ppt/presentation.xml", pres),
        ("ppt/_rels/presentation.xml.rels", rels(("rId1", REL, "slideMaster", "slideMasters/slideMaster1.xml"),
                                                 ("rId2", REL, "slide", "slides/slide1.xml"),
                                                 ("rId3", REL, "slide", "slides/slide2.xml"))),
        ("ppt/slides/slide1.xml", second),
        ("ppt/slides/_rels/slide1.xml.rels", rels(("rId1", REL, "diagramData", "../diagrams/data1.xml"))),
        ("ppt/slides/slide2.xml", first),
        ("ppt/slides/_rels/slide2.xml.rels", rels(("rId1", REL, "notesSlide", "../notesSlides/notesSlide1.xml"))),
        ("ppt/notesSlides/notesSlide1.xml", notes),
        ("ppt/diagrams/data1.xml", diagram),
    ])


workbook()
presentation()
