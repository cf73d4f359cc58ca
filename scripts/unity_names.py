#!/usr/bin/env python3
"""Names that files of one batched (UNITY) area declare in their anonymous
namespaces must differ from file to file: inside a batch two such names
clash, or worse, an overload of one file silently wins a call of another.

  unity_names.py --check   lists the names several files of an area declare
                           (exit 1 if any); with --using as well, both lists
  unity_names.py --fix     gives each such name a spelling of its own file in
                           every file but the first (comments and strings are
                           left alone)
  unity_names.py --using   lists the `using namespace` directives a file of an
                           area writes at namespace scope (exit 1 if any): in a
                           batch they reach every file after it, whose own
                           names then clash with the nominated ones; the names
                           of std's literal suffixes are left out

The areas are those src/*/CMakeLists.txt mark UNITY; files the area's
CMakeLists.txt names (per-file compile options keep them out of batches) are
skipped.
"""
import collections, os, re, sys

def digit_sep(src, i):
    # a quote inside a number (1'000'000, 0xFF'FF) separates digits
    j = i
    while j > 0 and (src[j-1].isalnum() or src[j-1] == "'"):
        j -= 1
    return j < i and src[j].isdigit()

# The next place where a comment or a literal may start: a comment, a raw
# string (a delimiter of up to 17 characters, as far as the old scan looked),
# a string or a character literal.
_LITERAL_START = re.compile(r'//|/\*|R"([^(\s]{0,17})\(|"|\'')

def strip(src):
    # remove comments and string/char literals
    out=[];i=0;n=len(src)
    while i<n:
        m=_LITERAL_START.search(src,i)
        if not m:
            out.append(src[i:]); break
        out.append(src[i:m.start()]); i=m.start()
        t=m.group(0)
        if t=='//':
            j=src.find('\n',i); i=n if j<0 else j; continue
        if t=='/*':
            j=src.find('*/',i+2); i=n if j<0 else j+2; continue
        if t.startswith('R'):
            end=')'+m.group(1)+'"'; j=src.find(end,m.end()); i=n if j<0 else j+len(end); out.append('""'); continue
        if t=="'" and digit_sep(src,i):
            out.append(t); i+=1; continue
        q=t;j=i+1
        while j<n and src[j]!=q:
            j+=2 if src[j]=='\\' else 1
        out.append(q+q); i=j+1
    return ''.join(out)

def names(path):
    s=strip(open(path,errors='replace').read())
    res=set(); depth=0; anon=[]  # stack of depths of anonymous namespaces
    stmt=''
    i=0
    tokens=re.finditer(r'namespace\s*\{|[{};]',s)
    last=0
    for m in tokens:
        chunk=s[last:m.start()]; last=m.end()
        t=m.group(0)
        top = bool(anon) and depth==anon[-1]
        if top:
            stmt+=chunk
        if t.startswith('namespace'):
            if top: stmt=''
            depth+=1; anon.append(depth); stmt=''; continue
        if t=='{':
            if top:
                st=stmt.strip()
                mt=re.search(r'\b(?:struct|class|union|enum(?:\s+class)?)\s+(\w+)\s*(?:final\s*)?(?::[^{]*)?$',st)
                if re.match(r'enum\b',st):
                    close=s.find('}',m.end())
                    body=s[m.end():close]
                    for item in body.split(','):
                        me=re.match(r'\s*(\w+)',item)
                        if me: res.add(me.group(1))
                if re.match(r'enum\s*(?::[^{]*)?$',st): mt=None; stmt=''; depth+=1; continue
                if mt: res.add(mt.group(1))
                else:
                    mf=re.search(r'(?<!::)(?<![\w~])(\w+)\s*\([^;]*$',st)
                    if mf and not re.search(r'=',st.split('(')[0]): res.add(mf.group(1))
                    else:
                        mv=re.search(r'(\w+)\s*(?:\[[^\]]*\])*\s*=\s*$',st) or re.search(r'(\w+)\s*(?:\[[^\]]*\])*\s*$',st)
                        if mv: res.add(mv.group(1))
                stmt=''
            depth+=1; continue
        if t=='}':
            if anon and depth==anon[-1]: anon.pop()
            depth-=1
            if bool(anon) and depth==anon[-1]: stmt=''
            continue
        if t==';':
            if top:
                st=stmt.strip()
                mu=re.match(r'using\s+(\w+)\s*=',st)
                if mu: res.add(mu.group(1))
                elif not st.startswith(('using','template','static_assert','friend')):
                    mf=re.search(r'(\w+)\s*\([^=]*\)\s*(?:const\s*)?(?:noexcept\s*)?$',st)
                    mv=re.search(r'(\w+)\s*(?:\[[^\]]*\])*\s*(?:=.*)?$',st.split('=')[0]+('=' if '=' in st else ''))
                    if mf and '=' not in st: res.add(mf.group(1))
                    elif mv: res.add(mv.group(1))
                stmt=''
            continue
    kw={'operator','if','for','while','switch','return','sizeof','decltype','int','float','double','char','bool',
        'auto','void','unsigned','long','short','signed','const','constexpr','static','inline','uint8_t','uint16_t',
        'uint32_t','uint64_t','int8_t','int16_t','int32_t','int64_t','size_t','enum','struct','class','union',
        'alignas','noexcept','override','final','namespace','template','typename','extern','thread_local','volatile'}
    return {x for x in res if x not in kw and not x.isdigit()}


_USING_SCAN = re.compile(r'\bnamespace\s*(?:[\w:]+\s*)?\{|[{}]|\busing\s+namespace\s+([\w:]+)\s*;')

def using_directives(path):
    # (line, namespace) of each directive outside any function or class body
    s = strip(open(path, errors='replace').read())
    out = []; stack = []  # True for a namespace's braces
    for m in _USING_SCAN.finditer(s):
        t = m.group(0)
        if t.startswith('using'):
            ns = m.group(1)
            if all(stack) and not re.fullmatch(r'(?:::)?std::(?:\w+_)?literals(?:::\w+)?', ns):
                out.append((s.count('\n', 0, m.start()) + 1, ns))
        elif t == '}':
            if stack: stack.pop()
        else:
            stack.append(t.startswith('namespace'))
    return out


def camel(stem):
    return ''.join(p[:1].upper()+p[1:] for p in re.split(r'[_\-]+', stem) if p)

def new_name(name, stem):
    if re.match(r'k[A-Z]', name): return 'k' + camel(stem) + name[1:]
    if name[:1].isupper(): return camel(stem) + name
    return stem.replace('-', '_') + '_' + name

def rename_in(path, mapping):
    src = open(path).read()
    out = []; i = 0; n = len(src)
    ident = re.compile(r'[A-Za-z_]\w*')
    while i < n:
        c = src[i]
        if src.startswith('//', i):
            j = src.find('\n', i); j = n if j < 0 else j
            out.append(src[i:j]); i = j; continue
        if src.startswith('/*', i):
            j = src.find('*/', i + 2); j = n if j < 0 else j + 2
            out.append(src[i:j]); i = j; continue
        m = re.match(r'R"([^(\s]*)\(', src[i:i + 24])
        if m:
            end = ')' + m.group(1) + '"'; j = src.find(end, i + len(m.group(0)))
            j = n if j < 0 else j + len(end); out.append(src[i:j]); i = j; continue
        if c == '"' or (c == "'" and not digit_sep(src, i)):
            j = i + 1
            while j < n and src[j] != c:
                j += 2 if src[j] == '\\' else 1
            out.append(src[i:j + 1]); i = j + 1; continue
        m = ident.match(src, i)
        if m:
            w = m.group(0)
            prev = src[i-1] if i > 0 else ''
            prev2 = src[i-2:i] if i > 1 else ''
            if w in mapping and prev != '.' and prev2 not in ('::', '->') and not src[i-1:i].isalnum():
                out.append(mapping[w])
            else:
                out.append(w)
            i = m.end(); continue
        out.append(c); i += 1
    open(path, 'w').write(''.join(out))


def unity_areas(src):
    out = []
    for area in sorted(os.listdir(src)):
        cm = os.path.join(src, area, 'CMakeLists.txt')
        if not os.path.isfile(cm):
            continue
        text = open(cm).read()
        m = re.search(r'tovu_area\(\s*' + re.escape(area) + r'\b([^)]*)\)', text)
        if not m or not re.search(r'\bUNITY\b', m.group(1)):
            continue
        recurse = re.search(r'\bRECURSE\b', m.group(1)) is not None
        files = []
        for dp, dns, fs in os.walk(os.path.join(src, area)):
            if not recurse and dp != os.path.join(src, area):
                continue
            for f in fs:
                if f.endswith('.cpp') and f not in text:
                    files.append(os.path.join(dp, f))
        out.append((area, sorted(files)))
    return out

def clashes(files):
    where = collections.defaultdict(list)
    for f in files:
        for nm in names(f):
            where[nm].append(f)
    return {nm: fs for nm, fs in where.items() if len(fs) > 1}

def main():
    import argparse
    ap = argparse.ArgumentParser()
    ap.add_argument('--check', action='store_true')
    ap.add_argument('--fix', action='store_true')
    ap.add_argument('--using', action='store_true')
    ap.add_argument('--src', default=os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'src'))
    args = ap.parse_args()
    if not (args.check or args.fix or args.using) or (args.fix and (args.check or args.using)):
        ap.error('one of --check, --using (the two may go together) or --fix')
    src = os.path.normpath(args.src)
    found = 0
    if args.using:
        for area, files in unity_areas(src):
            for f in files:
                for line, ns in using_directives(f):
                    found += 1
                    print(f"{area}: {os.path.relpath(f, src)}:{line}: using namespace {ns}")
        if found:
            print(f"{found} namespace-scope using-directive(s) in batched areas: qualify the names or declare them one by one in a namespace of the file's own")
        if not args.check:
            return 1 if found else 0
    directives, found = found, 0
    for area, files in unity_areas(src):
        dup = clashes(files)
        if args.check:
            for nm, fs in sorted(dup.items()):
                found += 1
                print(f"{area}: '{nm}' in " + ', '.join(os.path.relpath(f, src) for f in fs))
            continue
        per_file = collections.defaultdict(dict)
        for nm, fs in dup.items():
            for f in fs[1:]:
                per_file[f][nm] = new_name(nm, os.path.splitext(os.path.basename(f))[0])
        for f, mp in sorted(per_file.items()):
            rename_in(f, mp)
            print(os.path.relpath(f, src) + ': ' + ', '.join(f'{a} -> {b}' for a, b in sorted(mp.items())))
    if found:
        print(f"{found} name(s) declared by several files of a batched area: run scripts/unity_names.py --fix")
    return 1 if found or directives else 0

if __name__ == '__main__':
    sys.exit(main())
