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
  odsspaces   TABLE.csv as an .ods whose names keep their spaces as
              LibreOffice writes them: team 2's name with <text:s/> for
              its space, its driver1 with two spaces in its text (one
              space), its driver2 with " <text:s/>" (two); team 1's driver1
              with <text:s text:c="3"/>, its driver2 with <text:tab/>
  repeatcell  an .ods of 505 bytes: one cell repeated in 1,048,576 rows
              of 16,384 columns
  repeatfill  an .ods of TABLE.csv's header, then a row of 64 cells of
              "1" repeated to the last row read (640,000 cells)
  repeatbig   an .ods of one 8 MiB cell repeated in 60 rows of 10 columns
  manyspaces  an .ods of one cell of <text:s text:c="4000000000"/>
  sharedbig   an .xlsx of one 8 MiB shared string named by 100 cells
  sharedmany  an .xlsx of one shared string named by 400,000 cells
  sharedhuge  an .xlsx of 200 different 15 MiB shared strings, each named
              by a cell, packed with bzip2 (3 GiB in about 60 KB)
  sharedempty an .xlsx of 1,000,000 empty shared strings, its one cell
              naming the last
  bigpart     TABLE.csv's .xlsx, its sheet part padded to 16 MiB, the
              largest read
  manystyles  an .xlsx of 180,000 number formats and as many cell styles,
              its one cell of the last style
  bigattribute an .xlsx whose one cell's type is 16 MiB long
  deepnesting an .xlsx whose sheet nests 3,000,000 elements
  xlsx-CELL   TABLE.csv's .xlsx (sheet) with one cell of the kind CELL,
  ods-CELL    or its .ods (ods); CELLS below names each kind's cell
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


# Cell styles 1..7: a date (Excel's format 14), a time of day (a code of
# its own), a currency (a code with an escape, a quote and a bracket, none of
# them a date), a percentage (format 10), an elapsed time, a number in
# scientific notation (its E no era) and a date with its time (format 22).
STYLES = (f'<styleSheet xmlns="{MAIN}"><numFmts count="4">'
          '<numFmt numFmtId="164" formatCode="h:mm"/>'
          '<numFmt numFmtId="165" formatCode="#,##0.00\\ &quot;d&quot;[$&#8364;-407]"/>'
          '<numFmt numFmtId="166" formatCode="[h]:mm:ss"/>'
          '<numFmt numFmtId="167" formatCode="0.00E+00"/>'
          '</numFmts><cellXfs count="8"><xf numFmtId="0"/><xf numFmtId="14"/>'
          '<xf numFmtId="164"/><xf numFmtId="165"/><xf numFmtId="10"/><xf numFmtId="166"/>'
          '<xf numFmtId="167"/><xf numFmtId="22"/></cellXfs></styleSheet>')

# The cell kinds of xlsx-CELL and ods-CELL: the column and team of the cell,
# and the cell in each format ({ref} its reference). Those the import
# refuses stand in cells the intended edit leaves alone; those it takes
# hold the intended edit (performance of team 5 set to 700).
CELLS = {
    "truth": ("q1", 5, '<c r="{ref}" t="b"><v>1</v></c>',
              '<table:table-cell office:value-type="boolean" office:boolean-value="true">'
              "<text:p>TRUE</text:p></table:table-cell>"),
    "date": ("q1", 5, '<c r="{ref}" s="1"><v>5</v></c>',
             '<table:table-cell office:value-type="date" office:date-value="1900-01-05">'
             "<text:p>05/01/00</text:p></table:table-cell>"),
    "time": ("q1", 5, '<c r="{ref}" s="2"><v>0.4375</v></c>',
             '<table:table-cell office:value-type="time" office:time-value="PT10H30M00S">'
             "<text:p>10:30</text:p></table:table-cell>"),
    "error": ("q1", 5, '<c r="{ref}" t="e"><f>1/0</f><v>#DIV/0!</v></c>',
              '<table:table-cell table:formula="of:=1/0" office:value-type="string" '
              'office:string-value="" calcext:value-type="error">'
              "<text:p>#DIV/0!</text:p></table:table-cell>"),
    "text": ("q1", 5, '<c r="{ref}" t="inlineStr"><is><t>22</t></is></c>',
             '<table:table-cell office:value-type="string"><text:p>22</text:p>'
             "</table:table-cell>"),
    "uncomputed": ("colour1", 2, '<c r="{ref}"><f>95+1</f></c>',
                   '<table:table-cell table:formula="of:=95+1"/>'),
    # XlsxWriter's formula: 0 stored, the workbook asking to be computed.
    "fullcalc": ("colour1", 2, '<c r="{ref}"><f>95+1</f><v>0</v></c>', None),
    "emptylast": ("colour16", 3, "", "<table:table-cell/>"),
    "currency": ("performance", 5, '<c r="{ref}" s="3"><v>700</v></c>',
                 '<table:table-cell office:value-type="currency" office:currency="EUR" '
                 'office:value="700"><text:p>700,00 \u20ac</text:p></table:table-cell>'),
    "percentage": ("performance", 5, '<c r="{ref}" s="4"><v>700</v></c>',
                   '<table:table-cell office:value-type="percentage" office:value="700">'
                   "<text:p>70000%</text:p></table:table-cell>"),
    # Day 60 is the 29 February 1900 that Excel counts; day 61 is 1 March.
    "leapday": ("q1", 5, '<c r="{ref}" s="1"><v>60</v></c>', None),
    "march": ("q1", 5, '<c r="{ref}" s="1"><v>61</v></c>', None),
    "datetime": ("q1", 5, '<c r="{ref}" s="7"><v>5.5</v></c>', None),
    "elapsed": ("q1", 5, '<c r="{ref}" s="5"><v>1.5</v></c>', None),
    "scientific": ("performance", 5, '<c r="{ref}" s="6"><v>7E2</v></c>', None),
    "computed": ("performance", 5, '<c r="{ref}"><f>695+5</f><v>700</v></c>',
                 '<table:table-cell table:formula="of:=695+5" office:value-type="float" '
                 'office:value="700"><text:p>700</text:p></table:table-cell>'),
}


def xlsx(out, cells_xml, shared=None, workbook=None, sheetsize=None,
         compression=zipfile.ZIP_DEFLATED, target="worksheets/sheet1.xml", styles=None):
    with zipfile.ZipFile(out, "w", compression) as z:
        z.writestr("[Content_Types].xml", "<Types/>")
        z.writestr("xl/workbook.xml", workbook or
                   f'<workbook xmlns="{MAIN}" xmlns:r="{RELS}"><sheets>'
                   f'<sheet name="teams" sheetId="1" r:id="rId1"/></sheets></workbook>')
        z.writestr("xl/_rels/workbook.xml.rels",
                   '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/'
                   'relationships"><Relationship Id="rId1" Type="worksheet" '
                   f'Target="{target}"/></Relationships>')
        if styles is not None:
            z.writestr("xl/styles.xml", styles)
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


def sheet_xml(rows, references=True, formulas=False, special=None):
    """Rows and cells with their references, or without, as some writers
    leave them out (each then follows the one before); numbers as they are,
    or as formulas with the number as their cached value; special maps a
    cell's (row, column) from 0 to its own XML."""
    xml = ""
    for r, row in enumerate(rows, 1):
        xml += f'<row r="{r}">' if references else "<row>"
        for c, value in enumerate(row):
            ref = (f' r="{r}"' if references == "digits" else
                   f' r="{letters(c)}{r}"' if references else "")
            if special and (r - 1, c) in special:
                xml += special[(r - 1, c)].format(ref=f"{letters(c)}{r}")
            elif isnumber(value) and formulas:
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


def ods(out, rows, before="", mimetype=True, manifest=None, twice=None, special=None,
        after=""):
    ns = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
          'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
          'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
          'xmlns:calcext="urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0"')
    body = ""
    for r, row in enumerate(rows):
        body += ('<table:table-row table:number-rows-repeated="2">' if r == twice
                 else "<table:table-row>")
        for c, value in enumerate(row):
            if special and (r, c) in special:
                body += special[(r, c)]
            elif isnumber(value):
                body += (f'<table:table-cell office:value-type="float" office:value="{value}">'
                         f"<text:p>{value}</text:p></table:table-cell>")
            else:
                # A line end starts a paragraph, as LibreOffice keeps it.
                paragraphs = "".join(f"<text:p>{escape(line)}</text:p>"
                                     for line in value.split("\n"))
                body += (f'<table:table-cell office:value-type="string">{paragraphs}'
                         "</table:table-cell>")
        body += '<table:table-cell table:number-columns-repeated="1000"/></table:table-row>'
    body = before + body + after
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
    elif kind == "odsspaces":
        name = rows[0].index("name")
        driver1, driver2 = rows[0].index("driver1"), rows[0].index("driver2")

        def cell(text):
            return (f'<table:table-cell office:value-type="string"><text:p>{text}</text:p>'
                    "</table:table-cell>")
        special = {
            (2, name): cell(escape(rows[2][name]).replace(" ", "<text:s/>")),
            (2, driver1): cell(escape(rows[2][driver1]).replace(" ", "  ")),
            (2, driver2): cell(escape(rows[2][driver2]).replace(" ", " <text:s/>")),
            (1, driver1): cell(escape(rows[1][driver1]).replace(" ", '<text:s text:c="3"/>')),
            (1, driver2): cell(escape(rows[1][driver2]).replace(" ", "<text:tab/>")),
        }
        ods(out, rows, special=special)
    elif kind == "repeatcell":
        ods(out, [], before='<table:table-row table:number-rows-repeated="1048576">'
            '<table:table-cell table:number-columns-repeated="16384" '
            'office:value-type="float" office:value="1"/></table:table-row>')
    elif kind == "repeatfill":
        fill = ('<table:table-row table:number-rows-repeated="9999"><table:table-cell '
                'table:number-columns-repeated="64" office:value-type="float" '
                'office:value="1"/></table:table-row>')
        ods(out, rows[:1], after=fill)
    elif kind == "repeatbig":
        ods(out, [], before='<table:table-row table:number-rows-repeated="60">'
            '<table:table-cell table:number-columns-repeated="10" office:value-type="string">'
            f'<text:p>{"x" * (8 * 1024 * 1024)}</text:p></table:table-cell></table:table-row>')
    elif kind == "manyspaces":
        ods(out, [], before='<table:table-row><table:table-cell office:value-type="string">'
            '<text:p>x<text:s text:c="4000000000"/>y</text:p></table:table-cell></table:table-row>')
    elif kind == "sharedbig":
        cells = "".join(f'<row r="{r}"><c r="A{r}" t="s"><v>0</v></c></row>'
                        for r in range(1, 101))
        xlsx(out, cells, shared=["x" * (8 * 1024 * 1024)])
    elif kind == "sharedmany":
        cells = "".join(f'<row r="{r}">' + "".join(f'<c r="{letters(c)}{r}" t="s"><v>0</v></c>'
                                                   for c in range(40)) + "</row>"
                        for r in range(1, 10001))
        xlsx(out, cells, shared=["team"])
    elif kind == "sharedempty":
        xlsx(out, '<row r="1"><c r="A1" t="s"><v>999999</v></c></row>', shared=[""] * 1000000)
    elif kind == "sharedhuge":
        cells = "".join(f'<row r="{r}"><c r="A{r}" t="s"><v>{r - 1}</v></c></row>'
                        for r in range(1, 201))
        xlsx(out, cells, compression=zipfile.ZIP_BZIP2)
        # The strings written as they are packed: 3 GiB is never held whole.
        with zipfile.ZipFile(out, "a", zipfile.ZIP_BZIP2) as z:
            with z.open("xl/sharedStrings.xml", "w", force_zip64=True) as part:
                part.write(f'<sst xmlns="{MAIN}">'.encode())
                text = b"x" * (15 * 1024 * 1024)
                for i in range(200):
                    part.write(f"<si><t>{i}".encode() + text + b"</t></si>")
                part.write(b"</sst>")
    elif kind == "manystyles":
        count = 180000
        styles = (f'<styleSheet xmlns="{MAIN}"><numFmts>' +
                  "".join(f'<numFmt numFmtId="{164 + i}" formatCode="0"/>' for i in range(count)) +
                  "</numFmts><cellXfs>" +
                  "".join(f'<xf numFmtId="{164 + i}"/>' for i in range(count)) +
                  "</cellXfs></styleSheet>")
        xlsx(out, f'<row r="1"><c r="A1" s="{count - 1}"><v>1</v></c></row>', styles=styles)
    elif kind == "bigattribute":
        xlsx(out, f'<row r="1"><c r="A1" t="{"s" * (16 * 1024 * 1024 - 300)}"><v>0</v></c></row>')
    elif kind == "deepnesting":
        xlsx(out, "<row>" * 3000000)
    elif kind == "bigpart":
        xlsx(out, sheet_xml(rows), sheetsize=16 * 1024 * 1024)
    elif kind.split("-")[0] in ("xlsx", "ods") and kind.split("-", 1)[1] in CELLS:
        form, which = kind.split("-", 1)
        column, team, xlsxcell, odscell = CELLS[which]
        where = (team, rows[0].index(column))
        if which == "emptylast":
            # Cleared: the row ends a cell early, as spreadsheets write it.
            rows[team] = rows[team][:-1]
        if form == "xlsx":
            workbook = None
            if which == "fullcalc":
                workbook = (f'<workbook xmlns="{MAIN}" xmlns:r="{RELS}"><sheets>'
                            '<sheet name="teams" sheetId="1" r:id="rId1"/></sheets>'
                            '<calcPr calcId="124519" fullCalcOnLoad="1"/></workbook>')
            xlsx(out, sheet_xml(rows, special={where: xlsxcell}), workbook=workbook,
                 styles=STYLES)
        else:
            ods(out, rows, special={where: odscell})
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
