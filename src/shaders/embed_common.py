"""What the build's table generators share: the command line, the error
report and writing the output only when it changes (so an unchanged table
does not make its users recompile).

A generator is `run(__doc__, build)`: argv[1] is the output file, `build`
gets the remaining arguments and returns the output text, or raises
EmbedError, which is reported as "SCRIPT: MESSAGE" with its exit code.
"""
import os
import sys
from typing import Callable, List


class EmbedError(Exception):
    def __init__(self, message: str, code: int = 1):
        super().__init__(message)
        self.code = code


def write_if_changed(path: str, body: str) -> None:
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == body:
                return
    except OSError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(body)


def run(doc: str, build: Callable[[List[str]], str]) -> int:
    if len(sys.argv) < 2:
        print(doc, file=sys.stderr)
        return 2
    try:
        body = build(sys.argv[2:])
    except EmbedError as e:
        print(f"{os.path.basename(sys.argv[0])}: {e}", file=sys.stderr)
        return e.code
    write_if_changed(sys.argv[1], body)
    return 0
