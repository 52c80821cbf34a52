#!/usr/bin/env python3
"""Lists the virtual operations that nothing in the program overrides.

Usage: default_only_virtuals.py <source root> <allowed list> [--all]

A virtual operation declared with a body in its class (a default, not "= 0") in src/
counts as "default only" when no class of src/ that derives from that class, directly
or through others, declares an operation of the same name with "override" or "final".
Such an operation ends in its default wherever the program calls it. The allowed list
names the ones that are meant to stay so ("Class::Operation", one a line, '#' starts
a comment). Prints every default-only operation that the list lacks and exits 1 when
there is one; names in the list that something overrides now are reported as stale.
With --all, prints every default-only operation and exits 0.
"""
import os
import re
import sys

CLASS_HEAD = re.compile(r"\b(class|struct)\s+((?:\w+::)*\w+)(\s+final)?\s*(:\s*([^{;()]*))?\{")
VIRTUAL_DEFAULT = re.compile(
    r"\bvirtual\s+(?!~)[\w:<>,\s\*&]*?\b(\w+)\s*\(([^;{}]*?)\)\s*(const)?\s*(noexcept)?\s*\{")
OVERRIDE = re.compile(r"\b(\w+)\s*\(([^;{}]*?)\)\s*(const)?\s*(noexcept)?\s*(override|final)\b")


def strip(text):
    """Comments, strings and character literals blanked, lengths kept."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c == '"' and text.startswith('R"', i - 1):
            m = re.match(r'"([^(]*)\(', text[i:])
            end = text.find(")" + (m.group(1) if m else "") + '"', i)
            j = n if end < 0 else end + len(m.group(1) if m else "") + 2
            out.append('"' + re.sub(r"[^\n]", " ", text[i + 1:j - 1]) + '"')
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(c + " " * (j - i - 2) + c if j - i >= 2 else text[i:j])
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def matching_brace(text, start):
    depth = 0
    for i in range(start, len(text)):
        if text[i] == "{":
            depth += 1
        elif text[i] == "}":
            depth -= 1
            if depth == 0:
                return i
    return len(text) - 1


CONSTANT_WORDS = {"true", "false", "nullptr", "std", "string", "nullopt", "int", "int32_t", "int64_t",
                  "uint32_t", "size_t"}


def does_nothing(body):
    """A body that only discards its arguments and answers a constant (or nothing)."""
    rest = re.sub(r"\(void\)\s*\w+\s*[,;]?", " ", body).strip()
    rest = re.sub(r"^return\s*", "", rest)
    rest = rest.rstrip(";").strip()
    for word in re.findall(r"[A-Za-z_]\w*", rest):
        if word not in CONSTANT_WORDS and not word[0].isupper():
            return False
    return re.fullmatch(r"[\w:{}<>,\-\.\s\"()]*", rest) is not None and "(" not in rest.replace("()", "")


def base_names(clause):
    names = []
    if not clause:
        return names
    depth, part, parts = 0, "", []
    for ch in clause:
        if ch == "<":
            depth += 1
        elif ch == ">":
            depth -= 1
        if ch == "," and depth == 0:
            parts.append(part)
            part = ""
        else:
            part += ch
    parts.append(part)
    for p in parts:
        p = re.sub(r"<.*>", "", p)
        p = re.sub(r"\b(public|protected|private|virtual)\b", "", p).strip()
        if p:
            names.append(p.split("::")[-1])
    return names


def scan(text, classes):
    """Adds every class of the text: its bases, its defaults and its overrides."""
    heads = [(m.start(), m.end() - 1, m.group(2).split("::")[-1], base_names(m.group(5)))
             for m in CLASS_HEAD.finditer(text)]
    spans = []
    for start, brace, name, bases in heads:
        spans.append((start, brace, matching_brace(text, brace), name, bases))
    for start, brace, end, name, bases in spans:
        body = list(text[brace + 1:end])
        # The bodies of classes nested in this one are theirs.
        for s2, b2, e2, _, _ in spans:
            if brace < s2 and e2 <= end:
                for k in range(s2 - brace - 1, e2 - brace):
                    if 0 <= k < len(body):
                        body[k] = " "
        body = "".join(body)
        entry = classes.setdefault(name, {"bases": set(), "defaults": set(), "overrides": set()})
        entry["bases"].update(bases)
        # Only the class's own level: function bodies are blanked before the search for
        # defaults, so that a call inside one is not read as a declaration.
        for m in VIRTUAL_DEFAULT.finditer(body):
            brace_at = m.end() - 1
            if does_nothing(body[brace_at + 1:matching_brace(body, brace_at)]):
                entry["defaults"].add(m.group(1))
        for m in OVERRIDE.finditer(body):
            entry["overrides"].add(m.group(1))


def derived_of(classes):
    children = {}
    for name, entry in classes.items():
        for base in entry["bases"]:
            children.setdefault(base, set()).add(name)
    return children


def default_only(root):
    classes = {}
    for folder, _, files in os.walk(os.path.join(root, "src")):
        for f in sorted(files):
            if f.endswith((".h", ".cpp")):
                with open(os.path.join(folder, f), encoding="utf-8", errors="replace") as handle:
                    scan(strip(handle.read()), classes)
    children = derived_of(classes)
    found = set()
    for name, entry in classes.items():
        below, todo = set(), [name]
        while todo:
            for child in children.get(todo.pop(), ()):
                if child not in below:
                    below.add(child)
                    todo.append(child)
        for op in entry["defaults"]:
            if not any(op in classes[c]["overrides"] for c in below):
                found.add(name + "::" + op)
    return found


def read_allowed(path):
    allowed = set()
    with open(path, encoding="utf-8") as handle:
        for line in handle:
            line = line.split("#", 1)[0].strip()
            if line:
                allowed.add(line)
    return allowed


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    found = default_only(sys.argv[1])
    if "--all" in sys.argv[3:]:
        for name in sorted(found):
            print(name)
        return 0
    allowed = read_allowed(sys.argv[2])
    new = sorted(found - allowed)
    stale = sorted(allowed - found)
    for name in stale:
        print("overridden now, no longer needed in the list: " + name)
    for name in new:
        print("only its default in the program: " + name)
    return 1 if new else 0


if __name__ == "__main__":
    sys.exit(main())
