# Writes layout1_model.tvnmd, a toolbox model file in the older layout (each event a pickled
# record in an attribute of /signal, the per-stage table a pandas frame), as Python writes it with
# PyTables and pandas, and layout1_record.pickle, one such record exactly as PyTables stores it.
# With the argument "unchecked" it writes layout1_unchecked.tvnmd alone: records whose "checked"
# entry is missing or None, as older writers left them.
# Run with Debian's /usr/bin/python3 (pandas 1.5, PyTables 3.7) from this folder.
import pickle
import sys

import numpy as np
import pandas as pd
import tables

COLUMNS = ['Baseline', 'Baseline_std', 'Current', 'I_I0', 'DeltaI', 'DeltaI_I0', 'Time', 'Charge', 'std',
           'InitialTime', 'timediff', 'tau1', 'tau2', 'signalLabel', 'stageCount', 'stageindex', 'marker']


def stage_table(label, stages):
    """A per-stage table as a fit leaves it: float columns, integer label, count and index, bool mark."""
    rows = {}
    for i, name in enumerate(COLUMNS):
        rows[name] = [100.0 * label + 10 * i + s + 0.25 for s in range(stages)]
    rows['signalLabel'] = [label] * stages
    rows['stageCount'] = [stages] * stages
    rows['stageindex'] = list(range(stages))
    rows['marker'] = [s == 1 for s in range(stages)]
    rows['tau2'][0] = float('nan')
    return pd.DataFrame(rows, columns=COLUMNS)


records = {
    'signal12': {'startindex': 600, 'stopindex': 650, 'name': 12, 'checked': True, 'signal': stage_table(12, 3)},
    'signal3': {'startindex': 150, 'stopindex': 180, 'name': 3, 'checked': False, 'signal': stage_table(3, 1)},
    'signal7': {'startindex': 300, 'stopindex': 320, 'name': 7, 'checked': True, 'signal': None},
}

unchecked = {
    'signal4': {'startindex': 200, 'stopindex': 240, 'name': 4, 'signal': stage_table(4, 2)},
    'signal9': {'startindex': 400, 'stopindex': 420, 'name': 9, 'checked': None, 'signal': None},
    'signal11': {'startindex': 500, 'stopindex': 530, 'name': 11, 'checked': True, 'signal': None},
}
if sys.argv[1:] == ['unchecked']:
    name, records = 'layout1_unchecked.tvnmd', unchecked
else:
    name = 'layout1_model.tvnmd'

filt = tables.Filters(complib='blosc', complevel=9)
with tables.open_file(name, 'w') as h:
    g = h.create_group('/', 'rawdata', filters=filt)
    raw = (np.arange(1000) % 50).astype(np.float32)
    h.create_array(g, 'rawdata', raw)
    h.create_array(g, 'fitdata', raw * 2)
    a = g._v_attrs
    a.version = '3.0.6'
    a.fs = 50000
    a.unit = 'pA'
    a.fitmode = 'multiStep'
    a.filename = 'run.tvnmd'
    a.attrfilename = 'run.dat'
    a.attrRange = [0, -1]
    a.attrcomments = 'older layout'
    s = h.create_group('/', 'signal', filters=filt)
    for key, value in records.items():
        setattr(s._v_attrs, key, value)

if name == 'layout1_model.tvnmd':
    with open('layout1_record.pickle', 'wb') as f:
        f.write(pickle.dumps(records['signal12'], 0))
