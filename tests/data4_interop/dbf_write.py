# Writes a Visual FoxPro table with python3-dbf: fields I, B, C, M, N, D, L, Y and T and two
# records whose values the engine's interoperability test checks.
import datetime
import sys

import dbf

table = dbf.Table(sys.argv[1], 'id I; price B; name C(10); notes M; qty N(6,2); born D; ok L; cur Y; ts T',
                  dbf_type='vfp', codepage='cp1252')
table.open(mode=dbf.READ_WRITE)
table.append((1, 2.5, 'abc', 'memo one', 12.25, datetime.date(2005, 7, 4), True, 12.5,
              datetime.datetime(2005, 7, 4, 13, 5, 9)))
table.append((-7, -0.125, 'x' * 10, 'second memo ' * 100, -1.5, None, False, -1, None))
table.close()
