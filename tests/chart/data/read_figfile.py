# Reads a figure file with PyTables and prints what Python sees: attribute names in order with
# their Python types and values.
import json
import sys

import pandas as pd
import tables


def plain(v):
    if isinstance(v, tuple):
        return {"tuple": [plain(x) for x in v]}
    if isinstance(v, list):
        return [plain(x) for x in v]
    if isinstance(v, dict):
        return {str(k): plain(x) for k, x in v.items()}
    if hasattr(v, "item"):
        return v.item()
    return v


out = {}
with tables.open_file(sys.argv[1]) as f:
    out["version"] = f.root._v_attrs["version"]
    for node in f.walk_groups():
        attrs = node._v_attrs
        names = [n for n in attrs._v_attrnamesuser]
        out[node._v_pathname] = {"order": names,
                                 "values": {n: plain(attrs[n]) for n in names},
                                 "types": {n: type(attrs[n]).__name__ for n in names}}
xy = pd.read_hdf(sys.argv[1], "/fig/ax0/line0/xydata")
out["/fig/ax0/line0/xydata"] = {"columns": [int(c) for c in xy.columns], "x": xy[0].tolist(), "y": xy[1].tolist()}
print(json.dumps(out))
