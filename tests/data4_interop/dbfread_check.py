# Reads a table with python3-dbfread and compares every record with the expected values in a JSON
# file (a list of records, each a list of field values). W fields and memos hold UTF-16LE text,
# which dbfread has no type for or decodes in the table's single encoding; both are read as bytes
# here and decoded as UTF-16LE. Exit status 0 when everything matches.
import datetime
import json
import sys

import dbfread
from dbfread.field_parser import FieldParser


class Parser(FieldParser):
    def field_type_supported(self, field_type):
        return field_type == 'W' or super().field_type_supported(field_type)

    def parseW(self, field, data):
        return data.decode('utf-16-le').rstrip('\x00')

    def parseM(self, field, data):
        text = super().parseM(field, data)
        if text is None:
            return ''
        return (text if isinstance(text, bytes) else text.encode('latin-1')).decode('utf-16-le')


def canonical(value):
    if isinstance(value, datetime.date):
        return value.strftime('%Y%m%d')
    if isinstance(value, str):
        return value.rstrip(' ')
    return value


def main():
    table = dbfread.DBF(sys.argv[1], encoding='latin-1', parserclass=Parser, load=True)
    with open(sys.argv[2], encoding='utf-8') as f:
        expected = json.load(f)
    got = [[canonical(v) for v in record.values()] for record in table.records]
    if got != expected:
        print('read:     ', json.dumps(got, ensure_ascii=False))
        print('expected: ', json.dumps(expected, ensure_ascii=False))
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
