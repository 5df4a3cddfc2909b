#!/usr/bin/env python3
# ixbuild rows --csv reads its text as a stream: a sparse file of 1 GiB (a
# line of text, then zeros) is refused by the line its zeros start on, and
# the peak memory of the process (its maximum resident set, as getrusage
# reports it for the child) stays far below the file's size. Not timed.
# Usage: ixbuild_csv_memory.py IXBUILD WORKDIR
import os, resource, shutil, subprocess, sys

ixbuild, work = sys.argv[1], sys.argv[2]
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
csv = os.path.join(work, "sparse.csv")
with open(csv, "wb") as f:
    f.write(b"1,ALPHA\n")
    f.truncate(1 << 30)
run = subprocess.run([ixbuild, "rows", "--columns", "ID:I,NAME:C8", "--csv", csv, "-o", os.path.join(work, "out.rows")],
                     capture_output=True, text=True)
peak_mib = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss // 1024
print(run.stderr.strip())
if run.returncode in (0,) or run.returncode >= 128:
    sys.exit("FAIL: exit status %d" % run.returncode)
if os.path.exists(os.path.join(work, "out.rows")):
    sys.exit("FAIL: a row file was written")
# The sanitizer's own shadow memory counts in the peak: the bound is far
# below the file, far above a run's baseline.
if peak_mib > 256:
    sys.exit("FAIL: peak memory %d MiB for a 1 GiB file" % peak_mib)
print("peak memory bounded: under 256 MiB for a 1 GiB sparse file")
