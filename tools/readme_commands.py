#!/usr/bin/env python3
"""Runs every tool command line the top-level README shows, in the order it
shows them, against an already built tree: a line that stops working fails.

usage: readme_commands.py README BUILD_DIR SAMPLE_PDF

The README's lines name the optimised tree (build-release/); they run here
with the same programs of BUILD_DIR. doc.pdf is the project's sample PDF;
a printer address becomes a scripted printer on the loopback address that
takes whatever it is sent.
"""

import os
import re
import shlex
import socket
import subprocess
import sys
import tempfile
import threading

PROGRAMS = ("build-release/tools/pdfprint/pdfprint", "build-release/tools/pxldump/pxldump")


def command_lines(readme):
    """The lines of the README's code blocks that run one of the tools."""
    lines, inside = [], False
    with open(readme, encoding="utf-8") as text:
        for number, line in enumerate(text, 1):
            if line.startswith("```"):
                inside = not inside
                continue
            if inside and line.startswith(PROGRAMS):
                # What follows two spaces and a '#' is the README's comment.
                lines.append((number, re.split(r"\s{2,}#", line.rstrip("\n"))[0].strip()))
    return lines


class ScriptedPrinter:
    """A printer's job port on 127.0.0.1: reads every connection to its end."""

    def __init__(self):
        self.server = socket.create_server(("127.0.0.1", 0))
        self.port = self.server.getsockname()[1]
        self.received = 0
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        while True:
            connection, _ = self.server.accept()
            with connection:
                while chunk := connection.recv(65536):
                    self.received += len(chunk)


def main(readme, build_dir, sample):
    build_dir, sample = os.path.abspath(build_dir), os.path.abspath(sample)
    lines = command_lines(readme)
    if not lines:
        print(f"{readme}: no tool command lines found")
        return 1
    printer = ScriptedPrinter()
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        with open(sample, "rb") as source, open(os.path.join(work, "doc.pdf"), "wb") as doc:
            doc.write(source.read())
        env = dict(os.environ, VORN_SYSROOT=os.path.join(work, "sysroot"))
        for number, line in lines:
            words = shlex.split(line)
            words[0] = os.path.join(build_dir, words[0][len("build-release/"):])
            if "--port" in words:
                at = words.index("--port") + 1
                words[at] = f"127.0.0.1:{printer.port}"
            run = subprocess.run(words, cwd=work, env=env, capture_output=True, text=True,
                                 timeout=900)
            verdict = "ok" if run.returncode == 0 else f"exit {run.returncode}"
            print(f"README line {number}: {line}: {verdict}")
            if run.returncode != 0:
                failures += 1
                sys.stdout.write(run.stdout[-2000:] + run.stderr[-2000:])
    if printer.received == 0 and any("--port" in line for _, line in lines):
        print("the scripted printer received nothing")
        failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
