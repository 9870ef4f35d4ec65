# Writes charts_expected.json beside this script: for every case of charts_cases.json (chart kind
# -> the figure as charts_oracle.py takes it), the library's axes limits, labels and positions.
# Make the cases with
#   TVN_WRITE_CHART_CASES=tests/chart/data/charts_cases.json \
#     build/tests/chart/test_chart_plotcharts --gtest_filter=*AxesEqual*
# then run /usr/bin/python3 tests/chart/data/charts_oracle_all.py
import json
import os
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "charts_cases.json")) as f:
    cases = json.load(f)
expected = {}
for kind, spec in cases.items():
    run = subprocess.run([sys.executable, os.path.join(here, "charts_oracle.py")], input=json.dumps(spec),
                         capture_output=True, text=True, check=True)
    expected[kind] = json.loads(run.stdout)
with open(os.path.join(here, "charts_expected.json"), "w") as f:
    json.dump(expected, f, indent=1, sort_keys=True)
    f.write("\n")
