#!/usr/bin/env python3
"""Every layer's code lives in the namespace named after its layer.

usage: check_namespaces.py SRC_DIR

Scans SRC_DIR/<layer>/*.h|*.cpp and prints each place where code (anything but forward
declarations) sits in a namespace other than tvn::<layer> (or one nested in it), or where a class
is defined outside every namespace. Exits 1 when it finds any.
"""
import os
import re
import sys

# The foundation every layer uses stays in the root tvn.
FOUNDATION_LAYERS = {"base", "core", "data"}
# The frame's own types (Frame, Column, Index and what they are made of) are foundation too.
FOUNDATION_FILES = {
    "frame/buffer.h", "frame/buffer.cpp", "frame/column.h", "frame/column.cpp", "frame/dtype.h",
    "frame/dtype.cpp", "frame/frame.h", "frame/frame.cpp", "frame/index.h", "frame/index.cpp",
    "frame/maskplan.h", "frame/maskplan.cpp",
}
# Namespaces the compiler and libraries own; code there (specialisations, hooks) is not a layer's.
FOREIGN = ("std", "Qt", "QtPrivate", "QTest", "testing", "fmt", "Eigen", "pybind11", "H5")


def strip(text):
    """The text with comments, string and character literals blanked (newlines kept)."""
    out, i, n = [], 0, len(text)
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
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            end = text.find(")" + m.group(1) + '"', i) if m else -1
            j = n if end < 0 else end + len(m.group(1)) + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c in "\"'" and not (c == "'" and 0 < i < n - 1 and text[i - 1].isdigit() and text[i + 1].isalnum()):
            # (a quote between digits separates them: 1'000'000)
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(" " * (j + 1 - i))
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


# A generated form that shares its class name with another lives in a namespace of its own, which
# holds nothing but the catalogue context its texts are known by (see widgets/formcontext.h).
FORM_CONTEXT = re.compile(r"^inline\s+constexpr\s+(?:tvn::)?TextContext\s+formTr(?:\s*\{[^{}]*\})?$")
NAMESPACE = re.compile(r"\bnamespace\s+([A-Za-z_][\w:]*)?\s*\{")
FORWARD = re.compile(r"^\s*(?:template\s*<[^;{}]*>\s*)?(?:class|struct|union)\s+\w+\s*;\s*$"
                     r"|^\s*enum\s+(?:class|struct)\s+\w+\s*(?::\s*[\w:]+\s*)?;\s*$")


def allowed(layer, rel, path):
    """Whether code may live in the namespace PATH (a list of names, outermost first)."""
    if not path:
        return False
    if path[0] in FOREIGN:
        return True
    if path[0] != "tvn":
        return False
    if len(path) >= 2 and path[1] == layer:
        return True
    return layer in FOUNDATION_LAYERS or rel in FOUNDATION_FILES


def statements(text):
    """Yields (namespace path, statement, opens a block, line) for each statement or block head
    found directly in a namespace or at file scope; a class's or function's inside is not looked at."""
    s = strip(text)
    # preprocessor lines are not code of any namespace (a generated form's include, macros)
    s = re.sub(r"(?m)^[ \t]*#(?:[^\n]*\\\n)*[^\n]*", lambda m: re.sub(r"[^\n]", " ", m.group(0)), s)
    stack = []  # one entry per open brace: a namespace path, or None for any other brace
    stmt_start = 0
    i, n = 0, len(s)

    def emit(a, b, opening):
        body = s[a:b].strip()
        if body and all(e is not None for e in stack):
            path = stack[-1] if stack else []
            line = s.count("\n", 0, a + (len(s[a:b]) - len(s[a:b].lstrip()))) + 1
            yield path, body, opening, line

    while i < n:
        c = s[i]
        if c == "{":
            m = None
            for m2 in NAMESPACE.finditer(s, stmt_start, i + 1):
                if m2.end() == i + 1:
                    m = m2
            # (a macro without its semicolon may stand before the namespace)
            if m is not None and re.fullmatch(r"(?:\s*\w+\s*\([^;{}]*\))*\s*", s[stmt_start:m.start()]):
                name = m.group(1)
                if all(e is not None for e in stack):
                    base = stack[-1] if stack else []
                    stack.append(base + (name.split("::") if name else ["(anonymous)"]))
                else:
                    stack.append(None)
            else:
                yield from emit(stmt_start, i, True)
                stack.append(None)
            stmt_start = i + 1
        elif c == "}":
            if stack:
                stack.pop()
            stmt_start = i + 1
            # a class/enum definition ends at its semicolon
            j = i + 1
            while j < n and s[j] in " \t\n":
                j += 1
            if j < n and s[j] == ";":
                stmt_start = j + 1
                i = j
        elif c == ";":
            yield from emit(stmt_start, i, False)
            stmt_start = i + 1
        i += 1


def check_file(layer, rel, text):
    """Yields (line, message) for each misplaced piece of code."""
    reported = set()
    for path, body, opening, line in statements(text):
        if not opening and FORWARD.match(body + ";"):
            continue
        if re.match(r"^(?:using\s|typedef\s|friend\s|static_assert\b|extern\s+\"|Q_\w+\s*\(|TVN_\w+\s*\()", body):
            if path or not re.match(r"^using\s+namespace\b", body):
                continue
        if allowed(layer, rel, path):
            continue
        if len(path) == 2 and path[0] == "tvn" and FORM_CONTEXT.match(body):
            continue
        if not path:
            # file scope: only class definitions are refused (macros and specialisations live here)
            m = re.match(r"^(?:template\s*<[^{}]*>\s*)?(?:class|struct)\s+(?:\w+\s+)*?(\w+)\s*(?:final\s*)?(?::[^{}]*)?$", body)
            if not (opening and m) or re.match(r"^template\s*<\s*>", body):
                continue
            what = "class %s outside every namespace" % m.group(1)
        else:
            what = "code in namespace %s" % "::".join(path)
        if (what, tuple(path)) not in reported:
            reported.add((what, tuple(path)))
            yield line, what


# (layer, file, text, whether the scan refuses it): what the rules say, tried before the tree.
CASES = [
    ("sheet", "sheet/a.h", "namespace tvn {\nclass Grid { int x; };\n}  // namespace tvn\n", True),
    ("sheet", "sheet/a.cpp", "namespace tvn {\nnamespace {\nint helper() { return 1; }\n}\n}\n", True),
    ("sheet", "sheet/a.h", "class Loose : public QObject {\n    Q_OBJECT\n};\n", True),
    ("sheet", "sheet/a.cpp", "namespace {\nint helper() { return 1; }\n}\n", True),
    ("sheet", "sheet/a.h", "namespace tvn::chart {\nvoid draw();\n}\n", True),
    ("sheet", "sheet/a.h", "namespace clipping {\nint limit = 3;\n}\n", True),
    ("sheet", "sheet/a.h", "Q_DECLARE_LOGGING_CATEGORY(lcX)\n\nnamespace tvn {\nvoid run();\n}\n", True),
    ("dsp", "dsp/a.h", "namespace tvn::dsp {\nnamespace tracestore {\nvoid f();\n}\n}\n", False),
    ("dsp", "dsp/a.cpp", "namespace tvn::dsp {\nnamespace {\nchar q = u'\"';\n}\nvoid f() { g('{'); }\n}\n", False),
    ("sheet", "sheet/a.h",
     "namespace tvn {\nclass Sheetgrid;\nstruct Dict;\nenum class Kind : int;\nnamespace plot {\nclass Figure;\n}\n}\n"
     "class QWidget;\nnamespace tvn::sheet {\nclass Grid {};\n}\n", False),
    ("sheet", "sheet/a.h", "namespace tvn::ledgerform {\ninline constexpr tvn::TextContext formTr{\"Ledger\"};\n}\n", False),
    ("sheet", "sheet/a.h", "template <> struct std::hash<tvn::Key> {\n    size_t operator()(int) const;\n};\n"
     "Q_DECLARE_METATYPE(tvn::sheet::Place)\nnamespace std {\ntemplate <> struct less<X> {};\n}\n", False),
    ("core", "core/a.h", "namespace tvn {\nclass Sheetgrid {};\n}\n", False),
    ("frame", "frame/frame.h", "namespace tvn {\nclass Frame {};\n}\n", False),
    ("frame", "frame/pivot.h", "namespace tvn {\nFrame pivot(const Frame &f);\n}\n", True),
]


def selftest():
    wrong = []
    for layer, rel, text, refused in CASES:
        found = list(check_file(layer, rel, text))
        if bool(found) != refused:
            wrong.append("%s %s: %s, expected %s\n%s" % (layer, rel, found or "passes", "refused" if refused else "passes", text))
    for w in wrong:
        print("self-test:", w)
    return not wrong


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    src = argv[1]
    if not selftest():
        return 1
    faults = 0
    for layer in sorted(os.listdir(src)):
        d = os.path.join(src, layer)
        if not os.path.isfile(os.path.join(d, "CMakeLists.txt")):
            continue
        for name in sorted(os.listdir(d)):
            if not name.endswith((".h", ".cpp")):
                continue
            rel = layer + "/" + name
            with open(os.path.join(d, name), encoding="utf-8") as f:
                text = f.read()
            for line, what in check_file(layer, rel, text):
                print("src/%s:%d: %s (the %s layer's code belongs in tvn::%s)" % (rel, line, what, layer, layer))
                faults += 1
    if faults:
        print("%d place(s) outside their layer's namespace" % faults)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
