"""Takes a pado-table workbook through a real spreadsheet tool, with one edit.

    table_roundtrip.py TOOL EXPORT.xlsx TEAM COLUMN VALUE OUT [OUT...]

Opens EXPORT.xlsx (as pado-table export --xlsx wrote it) with TOOL, sets the
cell of COLUMN (a header name) in the row of team TEAM to the whole number
VALUE, as a user of that tool would, and saves what TOOL saves:

  openpyxl     Python's openpyxl: first prints what it reads (below), then
               saves OUT as .xlsx
  gnumeric     gnumeric's ssconvert: the workbook turned into gnumeric's own
               file, the cell set there, then saved as each OUT by its suffix
               (.csv, .xlsx)
  libreoffice  LibreOffice headless, with a profile of its own, driven
               through UNO: the cell set with setValue, the document stored
               as each OUT by its suffix (.xlsx, .ods)
  pandas       pandas.read_excel, then DataFrame.to_csv(OUT) with its
               defaults, which write the index as an unnamed first column

What openpyxl reads, one line each: "sheets" and the sheet names; "frozen"
and the top left cell of the scrolling pane; every cell of the used range
by row as "REF TYPE VALUE", with " bold" when its font is bold and " fill
AARRGGBB" when it has a solid fill, followed by " font AARRGGBB" when its font
has a colour ("REF empty" for a cell without a value);
then each data validation as "validation RANGE TYPE OPERATOR LOW HIGH STYLE".

Exits 77 when TOOL is not installed.
"""
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time


def cellof(rows, team, column):
    """The (row, column) index pair, from 0, of team's value in column."""
    header = [str(value) for value in rows[0]]
    for r, row in enumerate(rows):
        if r and str(row[0]) == str(team):
            return r, header.index(column)
    sys.exit("no row of team %s" % team)


def with_openpyxl(source, team, column, value, out):
    try:
        import openpyxl
    except ImportError:
        sys.exit(77)
    book = openpyxl.load_workbook(source)
    sheet = book.worksheets[0]
    print("sheets", " ".join(book.sheetnames))
    print("frozen", sheet.freeze_panes)
    for row in sheet.iter_rows():
        for cell in row:
            if cell.value is None:
                print(cell.coordinate, "empty")
                continue
            line = "%s %s %s" % (cell.coordinate, type(cell.value).__name__, cell.value)
            if cell.font.b:
                line += " bold"
            if cell.fill.patternType == "solid":
                line += " fill " + cell.fill.fgColor.rgb
                if cell.font.color is not None:
                    line += " font " + cell.font.color.rgb
            print(line)
    for rule in sheet.data_validations.dataValidation:
        # An absent operator is "between", as the format defines it.
        print("validation", rule.sqref, rule.type, rule.operator or "between", rule.formula1,
              rule.formula2, rule.errorStyle)
    r, c = cellof([[cell.value for cell in row] for row in sheet.iter_rows()], team, column)
    sheet.cell(row=r + 1, column=c + 1).value = int(value)
    book.save(out)


def with_gnumeric(source, team, column, value, outs):
    ssconvert = shutil.which("ssconvert")
    if not ssconvert:
        sys.exit(77)

    def convert(a, b):
        subprocess.run([ssconvert, a, b], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=120)

    with tempfile.TemporaryDirectory() as work:
        own = os.path.join(work, "table.gnumeric")
        convert(source, own)
        with gzip.open(own, "rt", encoding="utf-8") as f:
            xml = f.read()
        pattern = re.compile(r'(<gnm:Cell Row="(\d+)" Col="(\d+)"[^>]*>)([^<]*)(</gnm:Cell>)')
        cells = {(int(m.group(2)), int(m.group(3))): m.group(4) for m in pattern.finditer(xml)}
        width = 1 + max(c for _, c in cells)
        height = 1 + max(r for r, _ in cells)
        rows = [[cells.get((r, c), "") for c in range(width)] for r in range(height)]
        target = cellof(rows, team, column)

        def edit(m):
            if (int(m.group(2)), int(m.group(3))) == target:
                return m.group(1) + value + m.group(5)
            return m.group(0)

        with gzip.open(own, "wt", encoding="utf-8") as f:
            f.write(pattern.sub(edit, xml))
        for out in outs:
            convert(own, out)


def with_libreoffice(source, team, column, value, outs):
    office = shutil.which("soffice") or shutil.which("libreoffice")
    try:
        import uno
        from com.sun.star.beans import PropertyValue
        from com.sun.star.connection import NoConnectException
    except ImportError:
        sys.exit(77)
    if not office:
        sys.exit(77)

    def properties(**named):
        result = []
        for name, setting in named.items():
            entry = PropertyValue()
            entry.Name, entry.Value = name, setting
            result.append(entry)
        return tuple(result)

    filters = {".xlsx": "Calc MS Excel 2007 XML", ".ods": "calc8"}
    with tempfile.TemporaryDirectory() as work:
        # A profile and a pipe of its own, so runs beside each other do not meet.
        pipe = "pado-roundtrip-%d" % os.getpid()
        office_run = subprocess.Popen(
            [office, "--headless", "--invisible", "--norestore", "--nologo", "--nodefault",
             "-env:UserInstallation=" + uno.systemPathToFileUrl(os.path.join(work, "profile")),
             "--accept=pipe,name=%s;urp;StarOffice.ComponentContext" % pipe],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            local = uno.getComponentContext()
            resolver = local.ServiceManager.createInstanceWithContext(
                "com.sun.star.bridge.UnoUrlResolver", local)
            # A fresh profile takes LibreOffice many seconds to set up.
            deadline = time.monotonic() + 240
            while True:
                try:
                    context = resolver.resolve(
                        "uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
                    break
                except NoConnectException:
                    if office_run.poll() is not None or time.monotonic() > deadline:
                        sys.exit("LibreOffice did not take a connection")
                    time.sleep(0.25)
            desktop = context.ServiceManager.createInstanceWithContext(
                "com.sun.star.frame.Desktop", context)
            document = desktop.loadComponentFromURL(
                uno.systemPathToFileUrl(os.path.abspath(source)), "_blank", 0,
                properties(Hidden=True))
            sheet = document.Sheets.getByIndex(0)
            used = sheet.createCursor()
            used.gotoEndOfUsedArea(False)
            end = used.getRangeAddress()
            rows = [[sheet.getCellByPosition(c, r).getString() for c in range(end.EndColumn + 1)]
                    for r in range(end.EndRow + 1)]
            r, c = cellof(rows, team, column)
            sheet.getCellByPosition(c, r).setValue(int(value))
            for out in outs:
                document.storeToURL(uno.systemPathToFileUrl(os.path.abspath(out)),
                                    properties(FilterName=filters[os.path.splitext(out)[1]]))
            document.close(True)
            try:
                desktop.terminate()
            except Exception:
                # The bridge goes down with LibreOffice, sometimes before the answer.
                pass
            try:
                office_run.wait(timeout=60)
            except subprocess.TimeoutExpired:
                # The files are stored; a LibreOffice slow to leave is ended below.
                pass
        finally:
            if office_run.poll() is None:
                office_run.kill()
                office_run.wait()


def with_pandas(source, team, column, value, out):
    try:
        import pandas
    except ImportError:
        sys.exit(77)
    frame = pandas.read_excel(source)
    frame.loc[frame["team"] == int(team), column] = int(value)
    frame.to_csv(out)


def main():
    tool, source, team, column, value = sys.argv[1:6]
    outs = sys.argv[6:]
    if tool == "openpyxl":
        with_openpyxl(source, team, column, value, *outs)
    elif tool == "gnumeric":
        with_gnumeric(source, team, column, value, outs)
    elif tool == "libreoffice":
        with_libreoffice(source, team, column, value, outs)
    elif tool == "pandas":
        with_pandas(source, team, column, value, *outs)
    else:
        sys.exit("unknown tool " + tool)


main()
