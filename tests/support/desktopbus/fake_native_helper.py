#!/usr/bin/python3
# A stand-in for the chooser helper program (sxnativehelper SEGMENT): records its
# arguments, the segment's mode and the request it finds in the segment as one
# JSON object in $FAKE_HELPER_RECORD, then answers as $FAKE_HELPER_MODE says:
#   answer:<folder>  {"error": 0, "result": {"GetExistingDirectory": <folder>}}
#   error13          {"error": 13}
#   crash            writes nothing and dies of SIGKILL
import json
import mmap
import os
import signal
import sys

record = {"args": sys.argv[1:]}
mode = os.environ.get("FAKE_HELPER_MODE", "")
path = "/dev/shm/" + sys.argv[1].lstrip("/")
with open(path, "r+b") as segment_file:
    record["mode"] = os.fstat(segment_file.fileno()).st_mode & 0o777
    segment = mmap.mmap(segment_file.fileno(), 0)
    text = bytes(segment[:]).split(b"\0", 1)[0].strip()
    record["request"] = json.loads(text.decode("utf-8"))
    with open(os.environ["FAKE_HELPER_RECORD"], "w", encoding="utf-8") as out:
        json.dump(record, out)
    if mode == "crash":
        os.kill(os.getpid(), signal.SIGKILL)
    if mode.startswith("answer:"):
        answer = {"error": 0, "result": {"GetExistingDirectory": mode[len("answer:"):]}}
    else:
        answer = {"error": 13}
    data = json.dumps(answer).encode("utf-8")
    segment[:] = b"\0" * len(segment)
    segment[:len(data)] = data
