"""Writes a pado-table export back as a real tool writes it, with one edit.

    table_dialects.py MODE EXPORT.csv OUT.csv

Reads EXPORT.csv (as pado-table export wrote it), sets the performance of
team 5 to 700 and writes OUT.csv the way MODE's tool does by default:

  csv-excel            Python's csv module, dialect "excel" (commas, CRLF)
  csv-excel-tab        Python's csv module, dialect "excel-tab"
  csv-semicolon        Python's csv module, "excel" with ";" as delimiter
  csv-utf16            "excel-tab" in UTF-16 with its byte order mark, as
                       Excel's "Unicode Text"
  pandas-float         pandas, every number column read as float (550.0)
  pandas-semicolon     pandas, float columns, sep=";" and decimal=","
  pandas-index         pandas' default df.to_csv(path): the index as an
                       unnamed first column
  libreoffice-semicolon, libreoffice-tab
                       LibreOffice headless --convert-to with the CSV
                       filter's separator option 59 (";") or 9 (tab)
  libreoffice-xlsx, libreoffice-ods
                       LibreOffice headless --convert-to its workbook formats
  gnumeric-xlsx        gnumeric's ssconvert to an Excel workbook

Exits 77 when the tool of MODE is not installed.
"""
import csv
import os
import shutil
import subprocess
import sys
import tempfile

NAMES = ("name", "driver1", "driver2")
TEAM, COLUMN, VALUE = "5", "performance", "700"


def edited_rows(path):
    with open(path, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    header = rows[0]
    for row in rows[1:]:
        if row[header.index("team")] == TEAM:
            row[header.index(COLUMN)] = VALUE
    return rows


def write_csv(rows, out, encoding="utf-8", **dialect):
    with open(out, "w", newline="", encoding=encoding) as f:
        csv.writer(f, **dialect).writerows(rows)


def with_pandas(source, out, index=False, **options):
    try:
        import pandas
    except ImportError:
        sys.exit(77)
    header = next(csv.reader(open(source, newline="", encoding="utf-8")))
    types = {c: (str if c in NAMES else float) for c in header}
    frame = pandas.read_csv(source, dtype=types, keep_default_na=False)
    frame.loc[frame["team"] == float(TEAM), COLUMN] = float(VALUE)
    frame.to_csv(out, index=index, **options)


def with_libreoffice(source, out, separator, target=None):
    office = shutil.which("soffice") or shutil.which("libreoffice")
    if not office:
        sys.exit(77)
    with tempfile.TemporaryDirectory() as work:
        changed = os.path.join(work, "table.csv")
        write_csv(edited_rows(source), changed)
        converted = os.path.join(work, "out")
        # A profile of its own, so runs beside each other do not meet.
        profile = "file://" + os.path.join(work, "profile")
        subprocess.run(
            [office, "--headless", "--norestore", "-env:UserInstallation=" + profile,
             "--infilter=CSV:44,34,76,1",
             "--convert-to",
             target or "csv:Text - txt - csv (StarCalc):%d,34,76,1" % separator,
             "--outdir", converted, changed],
            check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        suffix = target.split(":")[0] if target else "csv"
        shutil.copyfile(os.path.join(converted, "table." + suffix), out)


def with_gnumeric(source, out):
    ssconvert = shutil.which("ssconvert")
    if not ssconvert:
        sys.exit(77)
    with tempfile.TemporaryDirectory() as work:
        changed = os.path.join(work, "table.csv")
        write_csv(edited_rows(source), changed)
        converted = os.path.join(work, "table.xlsx")
        subprocess.run([ssconvert, changed, converted], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=120)
        shutil.copyfile(converted, out)


def main():
    mode, source, out = sys.argv[1:4]
    if mode == "csv-excel":
        write_csv(edited_rows(source), out, dialect="excel")
    elif mode == "csv-excel-tab":
        write_csv(edited_rows(source), out, dialect="excel-tab")
    elif mode == "csv-semicolon":
        write_csv(edited_rows(source), out, dialect="excel", delimiter=";")
    elif mode == "csv-utf16":
        write_csv(edited_rows(source), out, encoding="utf-16", dialect="excel-tab")
    elif mode == "pandas-float":
        with_pandas(source, out)
    elif mode == "pandas-semicolon":
        with_pandas(source, out, sep=";", decimal=",")
    elif mode == "pandas-index":
        with_pandas(source, out, index=True)
    elif mode == "libreoffice-semicolon":
        with_libreoffice(source, out, 59)
    elif mode == "libreoffice-tab":
        with_libreoffice(source, out, 9)
    elif mode == "libreoffice-xlsx":
        with_libreoffice(source, out, 0, "xlsx:Calc MS Excel 2007 XML")
    elif mode == "libreoffice-ods":
        with_libreoffice(source, out, 0, "ods")
    elif mode == "gnumeric-xlsx":
        with_gnumeric(source, out)
    else:
        sys.exit("unknown mode " + mode)


main()
