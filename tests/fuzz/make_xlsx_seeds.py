#!/usr/bin/python3
"""Writes the seed workbooks of the two workbook fuzz targets: small workbooks of every
shape the reader meets (written by openpyxl, and made by hand as no spreadsheet program
would write them, damaged ones among them) into corpus/xlsx_reader_fuzz, and the same
parts joined as xlsx_sheet_fuzz takes them (sheet, shared strings, cell formats,
separated by NUL bytes) into corpus/xlsx_sheet_fuzz. corpus/xlsx_reader_fuzz/record.xlsx
is a record workbook as the program saves it. Needs python3-openpyxl."""
import io
import os
import sys
import zipfile

import openpyxl
from openpyxl.styles import Alignment, Font, PatternFill

here = os.path.dirname(os.path.abspath(__file__))
books = os.path.join(here, 'corpus', 'xlsx_reader_fuzz')
sheets = os.path.join(here, 'corpus', 'xlsx_sheet_fuzz')
NS = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'


def save(name, data):
    with open(os.path.join(books, name + '.xlsx'), 'wb') as f:
        f.write(data)
    parts = {}
    with zipfile.ZipFile(io.BytesIO(data)) as z:
        names = z.namelist()
        for kind in ('worksheets/sheet1.xml', 'sharedStrings.xml', 'styles.xml'):
            match = [n for n in names if n.endswith(kind)] or [n for n in names if n == 'xl/' + kind.split('/')[-1]]
            parts[kind] = z.read(match[0]) if match else b''
        if not parts['worksheets/sheet1.xml']:
            parts['worksheets/sheet1.xml'] = z.read('xl/s.xml') if 'xl/s.xml' in names else b''
    joined = b'\0'.join(parts[k] for k in ('worksheets/sheet1.xml', 'sharedStrings.xml', 'styles.xml'))
    if len(joined) <= 16384:  # larger seeds slow every input down
        with open(os.path.join(sheets, name), 'wb') as f:
            f.write(joined)


def by_openpyxl(name, build):
    wb = openpyxl.Workbook()
    build(wb)
    out = io.BytesIO()
    wb.save(out)
    save(name, out.getvalue())


def by_hand(name, sheet, strings=None, styles=None, workbook=None, extra=None, more_rels=''):
    """One sheet "S" in xl/s.xml; shared strings and formats when given."""
    rels = '<Relationship Id="rId1" Type="%s/worksheet" Target="s.xml"/>' % NS + more_rels
    parts = {'xl/s.xml': '<worksheet>' + sheet + '</worksheet>'}
    if strings is not None:
        rels += '<Relationship Id="rId2" Type="%s/sharedStrings" Target="sharedStrings.xml"/>' % NS
        parts['xl/sharedStrings.xml'] = '<sst>' + strings + '</sst>'
    if styles is not None:
        rels += '<Relationship Id="rId3" Type="%s/styles" Target="styles.xml"/>' % NS
        parts['xl/styles.xml'] = '<styleSheet>' + styles + '</styleSheet>'
    parts.update(extra or {})
    out = io.BytesIO()
    with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        z.writestr('xl/workbook.xml', workbook or (
            '<workbook xmlns:r="%s"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>' % NS))
        z.writestr('xl/_rels/workbook.xml.rels', '<Relationships>' + rels + '</Relationships>')
        for part, text in parts.items():
            z.writestr(part, text)
    save(name, out.getvalue())


def values(wb):
    a = wb.active
    a.title = '数据'
    a['A1'] = '实际距离'
    a['B1'] = 40000
    a['C1'] = 1.5
    a['D1'] = True
    a['E1'] = '=B1*2'
    a['A2'] = '温度 ℃'
    a['B2'] = -70000
    a.merge_cells('A4:C5')
    a.column_dimensions['B'].width = 30
    a.column_dimensions['D'].hidden = True
    a.row_dimensions[2].height = 30
    b = wb.create_sheet('第二')
    b['A1'] = 'x'


def formats(wb):
    a = wb.active
    a['A1'] = '标题'
    a['A1'].font = Font(name='宋体', size=14, bold=True, color='FF0000FF')
    a['B2'].fill = PatternFill('solid', fgColor='FF00FF00')
    a['B2'].alignment = Alignment(horizontal='center', vertical='top')
    a['C3'] = 0.25
    a['C3'].number_format = '0.00%'
    a['D4'] = 7
    a['D4'].number_format = '#,##0.000'


def edges(wb):
    a = wb.active
    a.cell(row=1048576, column=16384, value=2)
    a.cell(row=7, column=16383, value=7)


def main():
    os.makedirs(books, exist_ok=True)
    os.makedirs(sheets, exist_ok=True)
    by_openpyxl('values', values)
    by_openpyxl('formats', formats)
    by_openpyxl('edges', edges)
    by_hand('kinds',
            '<sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>inline</t></is></c>'
            '<c r="B1" t="s"><v>1</v></c><c r="C1" t="e"><v>#N/A</v></c><c r="D1" t="str"><v>formula text</v></c>'
            '<c r="E1" t="d"><v>2026-12-13</v></c><c r="F1" t="b"><v>0</v></c><c r="G1"><v>1e308</v></c></row>'
            '<row><c><v>1</v></c><c><v>2</v></c></row></sheetData>',
            strings='<si><t>plain</t></si><si><r><t>rich </t></r><r><rPr><b/></rPr><t>text</t></r><rPh><t>ふり</t></rPh></si>')
    by_hand('prefixed',
            '<x:sheetData xmlns:x="main"><x:row r="3"><x:c r="B3" t="s"><x:v>0</x:v></x:c></x:row></x:sheetData>',
            strings='<si><t xml:space="preserve"> spaced </t></si>')
    by_hand('layout',
            '<cols><col min="1" max="1" width="15.7109375" customWidth="1"/><col min="2" max="5" width="20.7109375" '
            'customWidth="1" style="1"/><col min="6" max="6" hidden="1"/><col min="7" max="7" width="nan"/></cols>'
            '<sheetData><row r="1" customFormat="1" s="2" ht="30" customHeight="1"><c r="A1" s="1"><v>1</v></c></row>'
            '<row r="2" ht="1e308" customHeight="1"><c r="A2" s="9"><v>2</v></c></row></sheetData>'
            '<mergeCells><mergeCell ref="A5:E5"/><mergeCell ref="B6:B9"/><mergeCell ref="$C$1"/></mergeCells>',
            styles='<numFmts><numFmt numFmtId="164" formatCode="0.000"/></numFmts>'
                   '<fonts><font/><font><b/><sz val="14"/><color rgb="FFFF0000"/><name val="宋体"/></font></fonts>'
                   '<fills><fill/><fill/><fill><patternFill patternType="solid"><fgColor rgb="FF00FF00"/></patternFill></fill></fills>'
                   '<cellXfs><xf/><xf fontId="1" fillId="2" numFmtId="164"><alignment horizontal="center" vertical="top"/></xf>'
                   '<xf numFmtId="10"><alignment horizontal="right"/></xf></cellXfs>')
    by_hand('parts',  # the workbook named by the package, a chart sheet, targets going up and from the root
            '<sheetData><row r="1"><c r="A1"><v>1</v></c></row></sheetData>',
            workbook='<workbook xmlns:r="%s"><sheets><sheet name="C" sheetId="2" r:id="rId9"/>'
                     '<sheet name="S" sheetId="1" r:id="rId1"/><sheet name="T" sheetId="3" r:id="rId8"/></sheets></workbook>' % NS,
            extra={'_rels/.rels': '<Relationships><Relationship Id="rId1" Type="%s/officeDocument" '
                                  'Target="xl/workbook.xml"/></Relationships>' % NS,
                   'xl/t.xml': '<worksheet><sheetData><row r="2"><c r="B2"><v>3</v></c></row></sheetData></worksheet>',
                   'xl/chartsheets/c.xml': '<chartsheet/>'},
            more_rels='<Relationship Id="rId9" Type="%s/chartsheet" Target="chartsheets/c.xml"/>'
                      '<Relationship Id="rId8" Type="%s/worksheet" Target="../xl/./t.xml"/>' % (NS, NS))
    by_hand('indexes',
            '<sheetData><row r="1"><c r="A1" t="s"><v>-1</v></c><c r="B1" t="s"><v>0x0</v></c>'
            '<c r="C1" t="s"><v>1</v></c><c r="D1" s="0x1"><v>1</v></c><c r="E1" s="-1"><v>1</v></c></row></sheetData>',
            strings='<si><t>first</t></si><si><t>second</t></si>',
            styles='<cellXfs><xf/><xf><alignment horizontal="center"/></xf></cellXfs>')
    # Damaged: the whole sheet merged with every cell formatted, one shared string of
    # 1 MiB shown in 300 cells, columns described over and over.
    centred = '<fonts><font/></fonts><fills><fill/></fills><cellXfs><xf/><xf><alignment horizontal="center"/></xf></cellXfs>'
    by_hand('whole-sheet-merge',
            '<cols><col min="1" max="16384" style="1"/></cols><sheetData><row r="1"><c r="A1"><v>1</v></c></row>'
            '</sheetData><mergeCells><mergeCell ref="A1:XFD1048576"/></mergeCells>', styles=centred)
    by_hand('shared-string-in-many-cells',
            '<sheetData><row r="1">' + '<c t="s"><v>0</v></c>' * 300 + '</row></sheetData>',
            strings='<si><t>' + 'a' * (1 << 20) + '</t></si>')
    by_hand('shared-string-in-cells',
            '<sheetData><row r="1">' + '<c t="s"><v>0</v></c>' * 100 + '</row></sheetData>',
            strings='<si><t>' + 'a' * 100 + '</t></si>')
    by_hand('columns-over-and-over',
            '<cols>' + '<col min="1" max="16384" width="20" customWidth="1"/>' * 8 + '</cols><sheetData/>')
    record = os.path.join(books, 'record.xlsx')
    if os.path.exists(record):
        with open(record, 'rb') as f:
            save('record', f.read())


if __name__ == '__main__':
    sys.exit(main())
