"""Writes the spreadsheet files pado-table's import tests read.

    table_workbooks.py KIND OUT [TABLE.csv]

  sheet       TABLE.csv as an .xlsx of sheet "teams": numbers as numbers,
              names as inline strings
  padded      the same, its sheet part padded with spaces to 64 KiB and
              one byte, so that its last read is of a single byte
  norefs      the same without cell or row references
  badrefs     the same, its cells' references without a column (r="2"),
              which is no reference at all
  absolute    the same, its sheet part named from the archive's root
  othercase   the same, its sheet part named in other letter cases
  formulas    the same, every number the cached value of a formula
  ods         TABLE.csv as an .ods of table "teams", with repeated empty
              cells and rows as LibreOffice writes them
  odsbare     the same without its mimetype entry
  odslines    the same, team 1's performance in two paragraphs, "6" and "92"
  odslocked   the same, its manifest naming encryption data
  bomb        an .xlsx whose workbook part unpacks to 100 MiB
  overbyone   an .xlsx whose workbook part unpacks to 16 MiB and one byte
  truncated   the first half of TABLE.csv's .xlsx
  noworkbook  a ZIP archive of one text file
  emptysheet  an .xlsx whose first sheet has no cells
  compound    the first bytes of an encrypted Office file
  badshared   an .xlsx whose cell names shared string 1 of strings 0..0
  pastcell    an .xlsx with a value in cell XFD1
  lastrow     an .xlsx with a value in cell A10000, the last row read
  pastrow     the same in A10001, one row past it
  lastcolumn  an .xlsx with a value in cell BL1, the last column read
  pastcolumn  the same in BM1, one column past it
  notxml      an .xlsx whose sheet part is no well-formed XML
  nosheet     TABLE.csv's .xlsx without its sheet part
  nosheets    TABLE.csv's .xlsx whose workbook lists no sheet
  badref      an .xlsx with a value in cell A0
  badcrc      TABLE.csv's .xlsx stored uncompressed, one byte of its sheet
              changed after its checksum was taken
  hugerepeat  an .ods of 20,000,000 repeated empty rows, then a value
  odstwice    TABLE.csv as an .ods, team 2's row repeated twice
"""
import csv
import io
import sys
import zipfile
from xml.sax.saxutils import escape

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
RELS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"


def letters(column):
    text = ""
    column += 1
    while column:
        column, left = divmod(column - 1, 26)
        text = chr(65 + left) + text
    return text


def xlsx(out, cells_xml, shared=None, workbook=None, sheetsize=None,
         compression=zipfile.ZIP_DEFLATED, target="worksheets/sheet1.xml"):
    with zipfile.ZipFile(out, "w", compression) as z:
        z.writestr("[Content_Types].xml", "<Types/>")
        z.writestr("xl/workbook.xml", workbook or
                   f'<workbook xmlns="{MAIN}" xmlns:r="{RELS}"><sheets>'
                   f'<sheet name="teams" sheetId="1" r:id="rId1"/></sheets></workbook>')
        z.writestr("xl/_rels/workbook.xml.rels",
                   '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/'
                   'relationships"><Relationship Id="rId1" Type="worksheet" '
                   f'Target="{target}"/></Relationships>')
        if shared is not None:
            z.writestr("xl/sharedStrings.xml", f'<sst xmlns="{MAIN}">' +
                       "".join(f"<si><t>{escape(s)}</t></si>" for s in shared) + "</sst>")
        sheet = f'<worksheet xmlns="{MAIN}"><sheetData>{cells_xml}</sheetData>'
        if sheetsize is not None:
            padding = sheetsize - len(sheet.encode()) - len("</worksheet>")
            assert padding >= 0, "the sheet is larger than the size asked for"
            sheet += " " * padding
        z.writestr("xl/worksheets/sheet1.xml", sheet + "</worksheet>")


def isnumber(text):
    return text.lstrip("-").isdigit()


def sheet_xml(rows, references=True, formulas=False):
    """Rows and cells with their references, or without, as some writers
    leave them out (each then follows the one before); numbers as they are,
    or as formulas with the number as their cached value."""
    xml = ""
    for r, row in enumerate(rows, 1):
        xml += f'<row r="{r}">' if references else "<row>"
        for c, value in enumerate(row):
            ref = (f' r="{r}"' if references == "digits" else
                   f' r="{letters(c)}{r}"' if references else "")
            if isnumber(value) and formulas:
                xml += f'<c{ref}><f>{value}*1</f><v>{value}</v></c>'
            elif isnumber(value):
                xml += f'<c{ref}><v>{value}</v></c>'
            elif value:
                xml += f'<c{ref} t="inlineStr"><is><t>{escape(value)}</t></is></c>'
            elif not references or references == "digits":
                # Placed by the cell before, an empty cell must be there.
                xml += f"<c{ref}/>"
        xml += "</row>"
    return xml


def ods(out, rows, before="", mimetype=True, manifest=None, twice=None):
    ns = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
          'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
          'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"')
    body = ""
    for r, row in enumerate(rows):
        body += ('<table:table-row table:number-rows-repeated="2">' if r == twice
                 else "<table:table-row>")
        for value in row:
            if isnumber(value):
                body += (f'<table:table-cell office:value-type="float" office:value="{value}">'
                         f"<text:p>{value}</text:p></table:table-cell>")
            else:
                # A line end starts a paragraph, as LibreOffice keeps it.
                paragraphs = "".join(f"<text:p>{escape(line)}</text:p>"
                                     for line in value.split("\n"))
                body += (f'<table:table-cell office:value-type="string">{paragraphs}'
                         "</table:table-cell>")
        body += '<table:table-cell table:number-columns-repeated="1000"/></table:table-row>'
    body = before + body
    body += ('<table:table-row table:number-rows-repeated="1048000">'
             '<table:table-cell table:number-columns-repeated="1024"/></table:table-row>')
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        if mimetype:
            z.writestr("mimetype", "application/vnd.oasis.opendocument.spreadsheet")
        if manifest is not None:
            z.writestr("META-INF/manifest.xml", manifest)
        z.writestr("content.xml", f"<office:document-content {ns}><office:body>"
                   f'<office:spreadsheet><table:table table:name="teams">{body}'
                   "</table:table></office:spreadsheet></office:body></office:document-content>")


def main():
    kind, out = sys.argv[1:3]
    rows = list(csv.reader(open(sys.argv[3], newline="", encoding="utf-8"))) \
        if len(sys.argv) > 3 else []
    if kind == "sheet":
        xlsx(out, sheet_xml(rows))
    elif kind == "padded":
        xlsx(out, sheet_xml(rows), sheetsize=64 * 1024 + 1)
    elif kind == "norefs":
        xlsx(out, sheet_xml(rows, references=False))
    elif kind == "badrefs":
        xlsx(out, sheet_xml(rows, references="digits"))
    elif kind == "absolute":
        # The sheet named from the archive's root, as openpyxl writes it.
        xlsx(out, sheet_xml(rows), target="/xl/worksheets/sheet1.xml")
    elif kind == "formulas":
        xlsx(out, sheet_xml(rows, formulas=True))
    elif kind == "othercase":
        # Part names compare without case: this names the same part.
        xlsx(out, sheet_xml(rows), target="WorkSheets/Sheet1.XML")
    elif kind == "ods":
        ods(out, rows)
    elif kind == "odsbare":
        # No mimetype entry: the content is the archive's first entry.
        ods(out, rows, mimetype=False)
    elif kind == "odslines":
        rows[1][rows[0].index("performance")] = "6\n92"
        ods(out, rows)
    elif kind == "odslocked":
        ods(out, rows, manifest='<manifest:manifest xmlns:manifest="urn:oasis:names:tc:'
            'opendocument:xmlns:manifest:1.0"><manifest:file-entry manifest:full-path='
            '"content.xml"><manifest:encryption-data/></manifest:file-entry>'
            "</manifest:manifest>")
    elif kind == "bomb":
        with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr("xl/workbook.xml", " " * (100 * 1024 * 1024))
    elif kind == "overbyone":
        # One byte more than any part is read to.
        with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr("xl/workbook.xml", " " * (16 * 1024 * 1024 + 1))
    elif kind == "truncated":
        whole = io.BytesIO()
        xlsx(whole, sheet_xml(rows))
        open(out, "wb").write(whole.getvalue()[: len(whole.getvalue()) // 2])
    elif kind == "noworkbook":
        with zipfile.ZipFile(out, "w") as z:
            z.writestr("notes.txt", "hello")
    elif kind == "emptysheet":
        xlsx(out, "")
    elif kind == "compound":
        open(out, "wb").write(b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + bytes(504))
    elif kind == "badshared":
        # The first index past the strings there are.
        xlsx(out, '<row r="1"><c r="A1" t="s"><v>1</v></c></row>', shared=["team"])
    elif kind == "notxml":
        xlsx(out, '<row r="1"><c r="A1"><v>1</v></c>')
    elif kind == "nosheet":
        whole = io.BytesIO()
        xlsx(whole, sheet_xml(rows))
        with zipfile.ZipFile(whole) as source, zipfile.ZipFile(out, "w") as z:
            for item in source.infolist():
                if item.filename != "xl/worksheets/sheet1.xml":
                    z.writestr(item, source.read(item))
    elif kind == "nosheets":
        xlsx(out, sheet_xml(rows), workbook=f'<workbook xmlns="{MAIN}"><sheets/></workbook>')
    elif kind == "badref":
        xlsx(out, '<row r="1"><c r="A0"><v>1</v></c></row>')
    elif kind == "badcrc":
        # The parts stored as they are, one byte of the sheet changed after
        # its checksum was taken.
        whole = io.BytesIO()
        xlsx(whole, sheet_xml(rows), compression=zipfile.ZIP_STORED)
        data = bytearray(whole.getvalue())
        data[data.index(b"<sheetData>") + 1] = ord("S")
        open(out, "wb").write(data)
    elif kind == "odstwice":
        ods(out, rows, twice=2)
    elif kind == "hugerepeat":
        # More empty rows than any sheet has (2^24), then a value.
        ods(out, [["x"]], before='<table:table-row table:number-rows-repeated="20000000">'
            '<table:table-cell/></table:table-row>')
    elif kind == "pastcell":
        xlsx(out, '<row r="1"><c r="XFD1"><v>1</v></c></row>')
    elif kind in ("lastrow", "pastrow", "lastcolumn", "pastcolumn"):
        ref = {"lastrow": "A10000", "pastrow": "A10001", "lastcolumn": "BL1",
               "pastcolumn": "BM1"}[kind]
        row = ref.lstrip("ABCDEFGHIJKLMNOPQRSTUVWXYZ")
        xlsx(out, f'<row r="{row}"><c r="{ref}"><v>1</v></c></row>')
    else:
        sys.exit("unknown kind " + kind)


main()
