# The table of dates the import tests read, written as a spreadsheet of each
# date system: column A names the row (what column B must arrive as), column
# B is a cell with a date or time format holding a day number, column C the
# same number without a format, column D a text.
#
#   python3 dates.py openpyxl DIR   writes DIR/origen-1900.xlsx and DIR/origen-1904.xlsx
#   python3 dates.py xlwt DIR       writes DIR/xlwt-1900.xls and DIR/xlwt-1904.xls
#
# The libreoffice-*.xls and libreoffice-*.xlsx files beside this script are
# the openpyxl books saved again by LibreOffice:
#   libreoffice --headless --convert-to xls --outdir OUT origen-1900.xlsx origen-1904.xlsx
#   libreoffice --headless --convert-to xlsx --outdir OUT2 origen-1900.xlsx origen-1904.xlsx
# (LibreOffice 7.4 of Debian 12), renamed from origen-* to libreoffice-*.
import datetime
import sys


def s1900(y, m, d):
    return (datetime.date(y, m, d) - datetime.date(1899, 12, 30)).days


def s1904(y, m, d):
    return (datetime.date(y, m, d) - datetime.date(1904, 1, 1)).days


D, T, DT = 'dd/mm/yyyy', 'hh:mm', 'dd/mm/yyyy hh:mm:ss'
FECHAS = [(2100, 2, 28), (2100, 3, 1), (2200, 1, 1), (2500, 3, 1), (9999, 12, 31)]


def tabla(es1904):
    if es1904:
        filas = [('Dia0', 0, D, ''), ('Hora', 0.25, T, ''), ('S1', 1, D, '')]
        filas += [('F%04d%02d%02d' % f, s1904(*f), D, '') for f in [(2000, 1, 1)] + FECHAS]
        filas.append(('Fuera', s1904(9999, 12, 31) + 1, D, ''))
        return filas
    filas = [('Dia0', 0, D, '_x0041_ literal'), ('Hora', 0.25, T, 'a_x_b'), ('DiaHora', 45000.75, DT, '')]
    filas += [('S%d' % n, n, D, '') for n in range(1, 62)]
    filas += [('F%04d%02d%02d' % f, s1900(*f), D, '') for f in FECHAS]
    filas.append(('Fuera', s1900(9999, 12, 31) + 1, D, ''))
    return filas


def con_openpyxl(carpeta):
    import openpyxl
    from openpyxl.utils.datetime import CALENDAR_MAC_1904
    for es1904 in (False, True):
        wb = openpyxl.Workbook()
        if es1904:
            wb.epoch = CALENDAR_MAC_1904
        ws = wb.active
        ws.title = 'Hoja'
        ws.append(['Empresa', 'Valor', 'Serie', 'Texto'])
        for empresa, serie, formato, texto in tabla(es1904):
            ws.append([empresa, float(serie), serie, texto])
            ws.cell(row=ws.max_row, column=2).number_format = formato
        wb.save('%s/origen-%s.xlsx' % (carpeta, '1904' if es1904 else '1900'))


def con_xlwt(carpeta):
    import xlwt
    for es1904 in (False, True):
        wb = xlwt.Workbook()
        wb.dates_1904 = es1904
        ws = wb.add_sheet('Hoja')
        for c, t in enumerate(['Empresa', 'Valor', 'Serie', 'Texto']):
            ws.write(0, c, t)
        estilos = {}
        for r, (empresa, serie, formato, texto) in enumerate(tabla(es1904), start=1):
            if formato not in estilos:
                estilos[formato] = xlwt.easyxf(num_format_str=formato)
            ws.write(r, 0, empresa)
            ws.write(r, 1, float(serie), estilos[formato])
            ws.write(r, 2, serie)
            if texto:
                ws.write(r, 3, texto)
        wb.save('%s/xlwt-%s.xls' % (carpeta, '1904' if es1904 else '1900'))


if __name__ == '__main__':
    {'openpyxl': con_openpyxl, 'xlwt': con_xlwt}[sys.argv[1]](sys.argv[2])
