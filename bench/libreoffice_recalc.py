#!/usr/bin/python3
"""LibreOffice Calc's own recalculation, timed for bench_recalc.

Usage: libreoffice_recalc.py [--cpu N] FILE...

Starts a headless LibreOffice with a profile of its own in a temporary folder
(pinned to processor N with --cpu), loads every spreadsheet file, then answers
requests read from standard input, one line each:

  time I PASSES      the milliseconds per pass of PASSES hard recalculations
                     (XCalculatable.calculateAll) of the I-th file, in a row
  value I COL ROW    the value of a cell of the I-th file (0-based positions)
  quit               closes the files and LibreOffice

It prints "ready" once every file is loaded and recalculated, "error TEXT" and
stops when something fails. Needs python3-uno (Debian's own python3).
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

import uno
from com.sun.star.beans import PropertyValue


def connect(pipe, process):
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    for _ in range(1200):
        try:
            return resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
        except Exception:
            if process.poll() is not None:
                raise RuntimeError("LibreOffice ended before it could be reached")
            time.sleep(0.1)
    raise RuntimeError("LibreOffice could not be reached")


def main(argv):
    cpu = None
    if len(argv) > 2 and argv[1] == "--cpu":
        cpu = int(argv[2])
        argv = argv[:1] + argv[3:]
    files = argv[1:]
    folder = tempfile.mkdtemp(prefix="recalc-lo-")
    pipe = "bench_recalc_%d" % os.getpid()
    command = ["soffice", "--headless", "--invisible", "--norestore", "--nologo", "--nodefault",
               "-env:UserInstallation=" + uno.systemPathToFileUrl(os.path.join(folder, "profile")),
               "--accept=pipe,name=%s;urp;" % pipe]
    pin = (lambda: os.sched_setaffinity(0, {cpu})) if cpu is not None else None
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, preexec_fn=pin)
    desktop = None
    documents = []
    try:
        context = connect(pipe, process)
        desktop = context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", context)
        hidden = PropertyValue()
        hidden.Name = "Hidden"
        hidden.Value = True
        for path in files:
            document = desktop.loadComponentFromURL(uno.systemPathToFileUrl(os.path.abspath(path)), "_blank", 0,
                                                    (hidden,))
            if document is None:
                raise RuntimeError("LibreOffice could not load " + path)
            document.calculateAll()
            documents.append(document)
        print("ready", flush=True)
        for line in sys.stdin:
            words = line.split()
            if not words:
                continue
            if words[0] == "quit":
                break
            document = documents[int(words[1])]
            if words[0] == "time":
                passes = int(words[2])
                start = time.perf_counter()
                for _ in range(passes):
                    document.calculateAll()
                print("%.6f" % ((time.perf_counter() - start) * 1000 / passes), flush=True)
            elif words[0] == "value":
                sheet = document.Sheets.getByIndex(0)
                print("%.17g" % sheet.getCellByPosition(int(words[2]), int(words[3])).getValue(), flush=True)
            else:
                raise RuntimeError("unknown request " + words[0])
    except Exception as error:
        print("error", str(error).replace("\n", " "), flush=True)
        return 1
    finally:
        for document in documents:
            try:
                document.close(True)
            except Exception:
                pass
        if desktop is not None:
            try:
                desktop.terminate()
            except Exception:
                pass
        try:
            process.wait(timeout=60)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
