#!/usr/bin/env python3
"""Writes the instances of a proof template (src/kernel/elementary/proofs).

A template is a Gappa or Sollya script with three kinds of markup:

  #@instance NAME TAG... KEY=VALUE...
      declares an instance; the script is written once per instance, to
      OUTDIR/<template stem>.NAME.<extension>.
  #@TAG text
      a line kept, as `text`, only in the instances that carry TAG.
  @{PATH|REGEX}@
      the first group of REGEX (Python syntax) where it matches PATH, a file
      relative to the repository's root: the constants of the C++ source
      (coefficients, thresholds, the rounding test's bounds) are read from
      there, so that the proof is about the code as it is. REGEX must match
      exactly once, or the instance is not written.
  @{KEY}@
      the value an instance gives KEY; these are replaced first, so that a
      source pattern may hold one (a table row's number, say).
  #@require PATH|REGEX
      REGEX must match exactly once in PATH: how the code uses a constant
      that the script proves (the bound handed to the rounding test, say),
      so that the proof's statement and the code's call cannot part.

Hexadecimal C++ literals (0x1.8p52) are written as Gappa and Sollya read
them; a digit separator or a suffix (1.0f, 0x1p-3L) is an error.

  instantiate.py TEMPLATE OUTDIR   prints the instances written, one a line.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
PLACEHOLDER = re.compile(r"@\{(.+?)\}@")
KEY = re.compile(r"@\{([A-Za-z_][A-Za-z0-9_]*)\}@")
NUMBER = re.compile(r"^[-+]?(0x[0-9a-fA-F]+(\.[0-9a-fA-F]*)?p[-+]?[0-9]+|[0-9]+(\.[0-9]*)?([eE][-+]?[0-9]+)?)$")


class TemplateError(Exception):
    pass


def from_source(path, pattern, need_number=True, cache={}):
    if path not in cache:
        try:
            cache[path] = (ROOT / path).read_text()
        except OSError as e:
            raise TemplateError(f"cannot read {path}: {e}")
    matches = list(re.finditer(pattern, cache[path], re.MULTILINE))
    if len(matches) != 1:
        raise TemplateError(f"/{pattern}/ matches {len(matches)} times in {path}, not once")
    if not need_number:
        return None
    value = matches[0].group(1).strip()
    if not NUMBER.match(value):
        raise TemplateError(f"/{pattern}/ in {path} gives '{value}', not a number")
    return value


def instantiate(template_path, outdir):
    text = pathlib.Path(template_path).read_text()
    instances = []
    for line in text.splitlines():
        if line.startswith("#@instance "):
            words = line.split()[1:]
            tags = {w for w in words[1:] if "=" not in w}
            keys = dict(w.split("=", 1) for w in words[1:] if "=" in w)
            instances.append((words[0], tags, keys))
    if not instances:
        instances = [("main", set(), {})]
    stem = pathlib.Path(template_path).name
    base, ext = stem.rsplit(".", 1)
    written = []
    for name, tags, keys in instances:
        out = []
        for line in text.splitlines():
            if line.startswith("#@instance"):
                continue
            if line.startswith("#@require "):
                path, pattern = line[len("#@require "):].split("|", 1)
                from_source(path.strip(), pattern, need_number=False)
                out.append("# requires in " + path.strip() + ": " + pattern)
                continue
            m = re.match(r"#@(\S+) ?(.*)$", line)
            if m:
                if m.group(1) not in tags:
                    continue
                line = m.group(2)

            def substitute(match):
                inner = match.group(1)
                if "|" in inner:
                    path, pattern = inner.split("|", 1)
                    return from_source(path.strip(), pattern)
                if inner not in keys:
                    raise TemplateError(f"instance {name} gives no value for @{{{inner}}}@")
                return keys[inner]

            line = KEY.sub(lambda m: substitute(m), line)
            out.append(PLACEHOLDER.sub(substitute, line))
        target = pathlib.Path(outdir) / f"{base}.{name}.{ext}"
        target.write_text("\n".join(out) + "\n")
        written.append(str(target))
    return written


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: instantiate.py TEMPLATE OUTDIR")
    try:
        for path in instantiate(sys.argv[1], sys.argv[2]):
            print(path)
    except TemplateError as e:
        sys.exit(f"{sys.argv[1]}: {e}")


if __name__ == "__main__":
    main()
