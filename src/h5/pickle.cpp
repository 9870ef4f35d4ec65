/*
 * Decodes Python pickle streams into PyValue trees with a small stack machine that runs no Python
 * code, and encodes PyValues again as protocol 0 text or protocol 4 binary. In the reader, run()
 * takes one opcode after another and moves entries between the stack, its marks and the memo;
 * reduce() carries out the admitted calls, and build() fills the arrays, dtypes and data frames
 * those calls left unfinished. Items enter containers through adopt(), which counts size and
 * depth, and STOP turns the last entry into a PyValue. The writers append to one byte buffer: the
 * text writers share a running memo number, the binary ones write no memo. Data frames go through
 * the text writer and PyValue arrays through the binary one; each throws on the other's kind.
 */
#include "h5/pickle.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <memory_resource>
#include <unordered_map>

#include <QHash>

#include "base/errors.h"
#include "base/pyrepr.h"
#include "h5/frame.h"

namespace tvn::h5 {

namespace {

// Containers nested deeper than this are refused (a data file never needs it, and it keeps every
// later walk over the value shallow).
constexpr int kMaxDepth = 200;

// Malformed or oversized input ends here as a FormatError; a global outside the admitted set, a
// call of something that is no global and the object-building opcodes throw PickleRefused at their
// own place. Callers rely on this never returning: the code after a failed check reads the checked
// value without a further test.
[[noreturn]] void refuse(const QString &why)
{
    throw FormatError(QStringLiteral("refused pickle: %1").arg(why));
}

// The callables and types a stream may name, as plain tags. lookup() maps a module and a name to a
// tag, and reduce() and pandasCall() switch on it, so no Python object is ever loaded. A new tag
// needs a place in lookup() and, if it can be called, a case in reduce(); without that case the
// call is refused as one of a type object.
enum class Global {
    None,
    Reconstruct,
    NdArrayType,
    DtypeType,
    Scalar,
    Encode,
    // Plain values of object cells; read as their text, as str() in Python gives it.
    DateTime,
    Date,
    Time,
    TimeDelta,
    TimeZone,
    Decimal,
    // The pickled form of a pandas data frame (admitted only when a reader asks for frames).
    Reconstructor,   // copyreg._reconstructor: protocols 0 and 1 make the frame through it
    ObjectType,      // builtins.object, its second argument
    Slice,           // builtins.slice: a block's column positions
    EmptyBytes,      // builtins.bytes(): protocols 0-2 write the data of an empty array so
    FromBuffer,      // numpy.core.numeric._frombuffer: numeric arrays in protocol 5
    DataFrameType,   // pandas.core.frame.DataFrame
    BlockManager,    // pandas.core.internals.managers.BlockManager
    UnpickleBlock,   // pandas._libs.internals._unpickle_block
    NewIndex,        // pandas.core.indexes.base._new_Index
    IndexType,       // Index (object labels)
    RangeIndexType,  // RangeIndex
    Int64IndexType,  // Int64Index
    Float64IndexType,
};

// Integers wider than 64 bits, given as little-endian two's complement, in decimal: a cell keeps
// its exact value as text.
QString wideIntegerText(const char *p, int64_t n)
{
    // One 32-bit word for each four bytes, rounded up, lowest word first. The sign comes from the
    // last byte, so n must be at least 1; the LONG opcodes come here with more than 8.
    std::vector<uint32_t> mag((size_t(n) + 3) / 4, 0);
    const bool negative = (static_cast<unsigned char>(p[n - 1]) & 0x80) != 0;
    for (int64_t i = 0; i < n; ++i) {
        unsigned b = static_cast<unsigned char>(p[i]);
        // Bytes of a negative number are inverted as they are read. The unused bytes of the top
        // word stay zero, which fits the inverted form: a sign extension of ff bytes would invert
        // to zero as well.
        mag[size_t(i / 4)] |= uint32_t(negative ? (~b & 0xffu) : b) << (8 * (i % 4));
    }
    // The carry stops at the first word that does not wrap to zero. It cannot run out of the top
    // word, as the inverted top byte is at most 0x7f. Nine bytes of ff invert to zero and become
    // 1, so the text is -1.
    if (negative)  // magnitude = ~x + 1
        for (uint32_t &w : mag)
            if (++w != 0)
                break;
    QString digits;
    // Long division by 10^9 from the top word down. Each round yields the lowest nine digits still
    // left, so the parts are prepended. For 2^64 the words are 0, 0, 1 and the remainders come as
    // 709551616, 446744073 and 18, which join to 18446744073709551616.
    while (!mag.empty()) {
        uint64_t rem = 0;
        for (size_t i = mag.size(); i-- > 0;) {
            const uint64_t cur = (rem << 32) | mag[i];
            mag[i] = uint32_t(cur / 1000000000u);
            rem = cur % 1000000000u;
        }
        while (!mag.empty() && mag.back() == 0)
            mag.pop_back();
        // A remainder of 42 in the middle of the number stands for 000000042 and must be padded;
        // the last one, reached when no words are left, starts the number and is not.
        QString part = QString::number(rem);
        if (!mag.empty())
            part = part.rightJustified(9, QLatin1Char('0'));
        digits.prepend(part);
    }
    if (digits.isEmpty())
        digits = QStringLiteral("0");
    return negative ? QLatin1Char('-') + digits : digits;
}

// One object of the decoding machine. Containers stay mutable only until they are placed inside
// another object; after that they are frozen, which rules out cycles.
struct Node;
using NodePtr = std::shared_ptr<Node>;

// A stack, memo or container slot: a plain value, or an object of the machine. Plain values need
// no node of their own, which keeps long lists of texts cheap.
struct Entry {
    // Meaningful only while node is null: that is how the machine tells a plain value from an
    // object. Copying an Entry copies the value but shares the node, so a stack slot and a memo
    // slot for the same container both see a change to it.
    PyValue value;
    NodePtr node;
    Entry() = default;
    Entry(PyValue v) : value(std::move(v)) {}
    Entry(NodePtr n) : node(std::move(n)) {}
};

// An object the stream builds, shared by stack, memo and parents. size and depth describe the
// whole tree below it and are added up as children are adopted, which works because a frozen child
// takes no further items. Many fields belong to certain kinds only; a node fresh from newNode() is
// an empty list.
struct Node {
    // Delta and Zone: a datetime.timedelta and datetime.timezone, kept apart from plain text so a
    // zoned datetime can use the offset; as cells they read as their text.
    // Slice, Block, Index, Manager and Frame: the parts of a pickled data frame.
    enum Kind {
        List,
        Tuple,
        Dict,
        GlobalRef,
        Dtype,
        Array,
        Delta,
        Zone,
        Slice,
        Block,
        Index,
        Manager,
        Frame
    } kind = List;
    std::vector<Entry> items;  // list / tuple items, dict keys and values interleaved
    Global global = Global::None;
    QString dtypeName;  // Dtype: "f8", "O8", "U5" ...
    // numpy's sign for a type without byte order; BUILD on the dtype puts the order from the state
    // here.
    QChar byteOrder = QLatin1Char('|');
    std::unique_ptr<PyArray> array;  // Array: filled by BUILD
    // Set by BUILD on a dtype, array or frame, and at once for an array from _frombuffer. build()
    // refuses an object that has it, and toValue() refuses an array or frame that lacks it.
    bool built = false;
    // Set by adopt() when the node enters a parent. Appends, item settings and BUILD then refuse
    // it, even when it is reached again through the memo; otherwise a child could be given its own
    // parent and the walks over the value would not end.
    bool frozen = false;
    bool consumed = false;  // a list whose cells moved into an array
    int depth = 0;
    // Counts the node itself, so an empty list is 1 and a list of three numbers is 4. A child
    // referenced twice counts twice, as toValue() also copies it twice.
    int64_t size = 1;    // number of values when expanded
    QString text;        // Delta, Zone: str() of the value
    // Read when the delta becomes the offset of a timezone, so that the text need not be parsed
    // back. Negative for zones west of UTC.
    int64_t micros = 0;  // Delta: the whole difference in microseconds
    QString offset;      // Zone: the UTC offset as a datetime prints it ("+02:00")
    // Slice: start, stop, step. Block: its column positions, the values array node.
    // Index: the labels. Manager and Frame: the frame.
    struct Pandas {
        int64_t start = 0, stop = 0, step = 1;
        std::vector<int64_t> placement;
        std::shared_ptr<Node> values;
        Axis axis;
        // Made by blockManager() on the manager node and moved to the frame node by buildFrame().
        // A manager whose pointer is null has been used already, which is how a second frame over
        // it is noticed.
        std::unique_ptr<FrameData> frame;
    };
    // Allocated by pandasNode() for the five data frame kinds and null for the rest, so check the
    // kind before following it. Other nodes carry one pointer in place of all these fields.
    std::unique_ptr<Pandas> pd;
};

// False for a plain value too, so an entry can be tested without looking at its node first.
bool isKind(const Entry &e, Node::Kind k)
{
    return e.node && e.node->kind == k;
}

// Decodes one stream: construct it over the bytes and call run() once. It keeps a reference to the
// bytes, which must outlive it, and its nodes live in the arena, so what leaves run() has to be a
// PyValue and not a NodePtr. A refusal is an exception that abandons the whole machine; no step
// needs to undo a half-made change.
struct Machine {
    // Nodes come from one arena released with the machine (declared first: destroyed last).
    std::pmr::monotonic_buffer_resource arena;
    // allocate_shared puts a node and its reference count into the arena, whose memory is not
    // handed out again while the machine lives. dictIndex depends on this: it is keyed by node
    // address, and a reused address would bring back the keys of a dict that is gone. The vectors
    // inside a node still use the ordinary heap.
    std::pmr::polymorphic_allocator<Node> alloc{&arena};
    NodePtr newNode() { return std::allocate_shared<Node>(alloc); }

    const QByteArray &in;
    int64_t pos = 0;
    std::vector<Entry> stack;
    // The size of the stack at each open '('. Entries from marks.back() upwards belong to the
    // innermost one.
    std::vector<size_t> marks;
    // The memo: dense indices (as MEMOIZE and ordinary pickles give) in a vector, others in a map.
    std::vector<Entry> memoDense;
    std::vector<bool> memoSet;
    std::unordered_map<uint32_t, Entry> memo;
    int64_t sizeLimit;
    Admit admit;
    // Cells and labels made for data frames so far: memo references could otherwise rebuild one
    // large frame many times over from a few bytes each.
    int64_t frameCells = 0;

    // The total runs over the whole stream and is not given back. newIndex() charges labels and
    // blockManager() charges cells, each before it lays them out, and both bound n by the limit or
    // the stream first, so the sum stays small.
    void spendFrameCells(int64_t n)
    {
        frameCells += n;
        if (n < 0 || frameCells > sizeLimit)
            refuse(QStringLiteral("the data frames expand far beyond the size of the stream"));
    }

    // The limit grows with the stream: 100 bytes may expand to 4 * 100 + 1024 = 1424 values. The
    // constant part gives very short streams room to use the memo.
    Machine(const QByteArray &data, Admit a) : in(data), sizeLimit(4 * int64_t(data.size()) + 1024), admit(a) {}

    int64_t remaining() const { return in.size() - pos; }
    // Reads of a known length go through here, and the length is compared with what remains before
    // the position moves. A negative length, which the signed 32-bit lengths allow, is refused
    // too. The pointer leads into the input itself, so callers copy what they keep.
    const char *take(int64_t n)
    {
        if (n < 0 || n > remaining())
            refuse(QStringLiteral("the stream ends early or announces %1 bytes it does not hold").arg(n));
        const char *p = in.constData() + pos;
        pos += n;
        return p;
    }
    // Little-endian, so the loop starts at the last byte: 34 12 gives 0x12 and then 0x1234. n may
    // be at most 8, or the highest bytes would be shifted out.
    uint64_t readUint(int n)
    {
        const unsigned char *p = reinterpret_cast<const unsigned char *>(take(n));
        uint64_t v = 0;
        for (int i = n - 1; i >= 0; --i)
            v = (v << 8) | p[i];
        return v;
    }
    // The text arguments of protocol 0 run to the next newline, which is skipped but not returned.
    // An empty line is a valid result here; the opcode decides whether it makes sense.
    QByteArray line()
    {
        const int64_t end = in.indexOf('\n', pos);
        if (end < 0)
            refuse(QStringLiteral("the stream ends inside a text argument"));
        QByteArray l = in.mid(pos, end - pos);
        pos = end + 1;
        return l;
    }

    // Entries below the innermost mark cannot be popped, as they belong to something outside it
    // that is still being built. With a mark set at size 3, pop() needs at least 4 entries.
    Entry pop()
    {
        if (stack.empty() || (!marks.empty() && stack.size() <= marks.back()))
            refuse(QStringLiteral("stack underflow"));
        Entry n = std::move(stack.back());
        stack.pop_back();
        return n;
    }
    // The reference leads into the stack vector and may be lost with the next push, so use or copy
    // it at once.
    Entry &top()
    {
        if (stack.empty() || (!marks.empty() && stack.size() <= marks.back()))
            refuse(QStringLiteral("stack underflow"));
        return stack.back();
    }
    // Gives the entries above the innermost mark in the order they were pushed, and drops the
    // mark. They are moved out, so the resize discards emptied slots only. With nothing above the
    // mark the result is empty, as in '(t' for the empty tuple.
    std::vector<Entry> popMark()
    {
        if (marks.empty())
            refuse(QStringLiteral("no mark on the stack"));
        const size_t m = marks.back();
        marks.pop_back();
        std::vector<Entry> items(std::make_move_iterator(stack.begin() + long(m)),
                                 std::make_move_iterator(stack.end()));
        stack.resize(m);
        return items;
    }
    void push(Entry n) { stack.push_back(std::move(n)); }
    void pushScalar(PyValue v) { stack.emplace_back(std::move(v)); }

    // Puts child into parent (a container under construction), enforcing the limits.
    void adopt(Node &parent, Entry entry)
    {
        // A plain value counts as one and adds no depth, so the tests on nodes below do not
        // concern it.
        if (!entry.node) {
            if (++parent.size > sizeLimit)
                refuse(QStringLiteral("the value expands far beyond the size of the stream"));
            parent.items.push_back(std::move(entry));
            return;
        }
        const NodePtr &child = entry.node;
        if (child->consumed)
            refuse(QStringLiteral("a list used after it became the cells of an array"));
        // Types and dtypes may sit in tuples because call arguments and BUILD states are tuples.
        // In a list or dict they would be data, so they stop here; one that stays in a tuple to
        // the end is refused by toValue().
        if ((child->kind == Node::GlobalRef || child->kind == Node::Dtype) && parent.kind != Node::Tuple)
            refuse(QStringLiteral("a numpy type object used as data"));
        if (child.get() == &parent)
            refuse(QStringLiteral("a container that contains itself"));
        child->frozen = true;
        // An innermost container has depth 0 and each level adds one, so 200 containers around it
        // pass and one more is refused. The recursion in toValue() and the release of the nodes go
        // as deep as this number.
        parent.depth = std::max(parent.depth, child->depth + 1);
        if (parent.depth > kMaxDepth)
            refuse(QStringLiteral("nesting deeper than %1 levels").arg(kMaxDepth));
        // Sharing is charged at its full expansion. If each list holds the previous one twice, the
        // sizes run 1, 3, 7 and so on to 1023 and 2047; under a limit of 1424 the tenth doubling
        // is refused, although it costs a few bytes of stream.
        parent.size += child->size;
        if (parent.size > sizeLimit)
            refuse(QStringLiteral("the value expands far beyond the size of the stream"));
        parent.items.push_back(std::move(entry));
    }
    // Adopts the items one at a time, so the limits apply at each and the children are frozen.
    // Dicts are made here empty and filled by setItem(), because a repeated key is noticed there.
    NodePtr makeContainer(Node::Kind kind, std::vector<Entry> items)
    {
        auto n = newNode();
        n->kind = kind;
        n->items.reserve(items.size());
        for (auto &c : items)
            adopt(*n, std::move(c));
        return n;
    }
    // The target is what lies on top once the operands are gone, so callers pop those first. The
    // node is returned by reference and shared, which means that references from the memo see the
    // change as well.
    Node &mutableTarget(Node::Kind kind, const char *op)
    {
        Entry &e = top();
        if (!e.node || e.node->kind != kind)
            refuse(QStringLiteral("%1 on an object of the wrong kind").arg(QLatin1String(op)));
        Node &t = *e.node;
        if (t.kind != kind)
            refuse(QStringLiteral("%1 on an object of the wrong kind").arg(QLatin1String(op)));
        if (t.frozen)
            refuse(QStringLiteral("%1 on a container that is already part of another").arg(QLatin1String(op)));
        return t;
    }

    void memoPut(uint32_t idx)
    {
        // Indices that come as 0, 1, 2 extend the vector; one that jumps ahead goes to the map.
        // With three dense entries, index 3 is appended and index 7 is mapped. The entry also
        // stays on the stack and shares its node with the memo, so an array stored before its
        // BUILD is found filled afterwards.
        if (idx < memoDense.size()) {
            memoDense[idx] = top();
            memoSet[idx] = true;
        } else if (idx == memoDense.size()) {
            memoDense.push_back(top());
            memoSet.push_back(true);
        } else {
            memo[idx] = top();
        }
    }
    void memoGet(uint32_t idx)
    {
        // The vector is asked first: an index that once went to the map and was later reached by
        // the dense run has its newest value here.
        if (idx < memoDense.size() && memoSet[idx]) {
            push(memoDense[idx]);
            return;
        }
        auto it = memo.find(idx);
        if (it == memo.end())
            refuse(QStringLiteral("memo entry %1 was never stored").arg(idx));
        push(it->second);
    }

    // Takes the trailing L that Python 2 gives a long, so '12L' is 12. from_chars must reach the
    // end of the text: '12x', an empty text and a number beyond 64 bits are refused, not read in
    // part.
    static int64_t parseInt(const QByteArray &text)
    {
        QByteArray t = text.trimmed();
        if (t.endsWith('L'))
            t.chop(1);
        int64_t v = 0;
        auto r = std::from_chars(t.constData(), t.constData() + t.size(), v);
        if (r.ec != std::errc() || r.ptr != t.constData() + t.size())
            refuse(QStringLiteral("integer text '%1' is not a 64-bit integer").arg(QString::fromLatin1(t.left(40))));
        return v;
    }

    // Bytes outside an escape are read as Latin-1, one character each. A backslash before anything
    // but u or U stays as it is, so this undoes rawUnicodeEscapeEncode(), which escapes the
    // backslash itself.
    static QString rawUnicodeEscape(const QByteArray &b)
    {
        QString out;
        out.reserve(b.size());
        for (int i = 0; i < b.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(b[i]);
            if (c == '\\' && i + 1 < b.size() && (b[i + 1] == 'u' || b[i + 1] == 'U')) {
                const int n = b[i + 1] == 'u' ? 4 : 8;
                if (i + 2 + n > b.size())
                    refuse(QStringLiteral("truncated \\u escape"));
                bool ok = false;
                const uint cp = b.mid(i + 2, n).toUInt(&ok, 16);
                if (!ok || cp > 0x10FFFF)
                    refuse(QStringLiteral("bad \\u escape"));
                const char32_t c32 = cp;
                // fromUcs4 turns a code point above ffff into a surrogate pair, so the escape for
                // 1f600 becomes two QChars.
                out += QString::fromUcs4(&c32, 1);
                // The loop adds one more, so an escape moves on by 2 + n: six characters for u,
                // ten for U.
                i += 1 + n;
            } else {
                out += QChar(c);
            }
        }
        return out;
    }

    // Python 2 string literal (repr) as the 'S' opcode carries it.
    static QByteArray unquote(const QByteArray &l)
    {
        QByteArray t = l;
        // Both quote signs are taken, as Python's repr changes to double quotes for a text that
        // holds a single one. The closing sign must be the same as the opening one.
        if (t.size() < 2 || (t[0] != '\'' && t[0] != '"') || t[t.size() - 1] != t[0])
            refuse(QStringLiteral("the STRING opcode argument is not quoted"));
        t = t.mid(1, t.size() - 2);
        QByteArray out;
        for (int i = 0; i < t.size(); ++i) {
            char c = t[i];
            if (c != '\\' || i + 1 >= t.size()) {
                out += c;
                continue;
            }
            char e = t[++i];
            switch (e) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case '\\':
                out += '\\';
                break;
            case '\'':
                out += '\'';
                break;
            case '"':
                out += '"';
                break;
            case 'x': {
                // i stands on the x, so the two digits are at i + 1 and i + 2, and both must lie
                // inside the text.
                if (i + 2 >= t.size())
                    refuse(QStringLiteral("truncated \\x escape"));
                bool ok = false;
                out += char(t.mid(i + 1, 2).toInt(&ok, 16));
                if (!ok)
                    refuse(QStringLiteral("bad \\x escape"));
                i += 2;
                break;
            }
            default:
                // Up to three octal digits, the first of them being e itself. The inner loop
                // leaves i one past the last digit and the outer loop adds one again, hence the
                // step back. The digits 101 run 1, 8, 65 and give 'A'.
                if (e >= '0' && e <= '7') {
                    int v = 0, k = 0;
                    while (k < 3 && i < t.size() && t[i] >= '0' && t[i] <= '7')
                        v = v * 8 + (t[i++] - '0'), ++k;
                    --i;
                    out += char(v);
                } else {
                    // As in Python, an unknown escape keeps its backslash.
                    out += '\\';
                    out += e;
                }
            }
        }
        return out;
    }

    // Module and name are compared in full, so a known module opens nothing but the names listed
    // with it. Both numpy.core and numpy._core are taken, as numpy uses either spelling. The
    // pandas, copyreg and builtins names count under Admit::Frames alone; for other readers they
    // end in the PickleRefused below, like an unknown name.
    Global lookup(const QString &module, const QString &name)
    {
        const bool core =
            module == QLatin1String("numpy.core.multiarray") || module == QLatin1String("numpy._core.multiarray");
        if (core && name == QLatin1String("_reconstruct"))
            return Global::Reconstruct;
        if (core && name == QLatin1String("scalar"))
            return Global::Scalar;
        if (module == QLatin1String("numpy") && name == QLatin1String("ndarray"))
            return Global::NdArrayType;
        if (module == QLatin1String("numpy") && name == QLatin1String("dtype"))
            return Global::DtypeType;
        if (module == QLatin1String("_codecs") && name == QLatin1String("encode"))
            return Global::Encode;
        if (module == QLatin1String("datetime")) {
            if (name == QLatin1String("datetime"))
                return Global::DateTime;
            if (name == QLatin1String("date"))
                return Global::Date;
            if (name == QLatin1String("time"))
                return Global::Time;
            if (name == QLatin1String("timedelta"))
                return Global::TimeDelta;
            if (name == QLatin1String("timezone"))
                return Global::TimeZone;
        }
        if (module == QLatin1String("decimal") && name == QLatin1String("Decimal"))
            return Global::Decimal;
        if (admit == Admit::Frames) {
            // Python 3 writes the Python 2 module names in protocols 0-2.
            const bool builtins = module == QLatin1String("builtins") || module == QLatin1String("__builtin__");
            static const struct {
                const char *module, *name;
                Global global;
            } pandasNames[] = {
                {"pandas.core.frame", "DataFrame", Global::DataFrameType},
                {"pandas.core.internals.managers", "BlockManager", Global::BlockManager},
                {"pandas._libs.internals", "_unpickle_block", Global::UnpickleBlock},
                {"pandas.core.indexes.base", "_new_Index", Global::NewIndex},
                {"pandas.core.indexes.base", "Index", Global::IndexType},
                {"pandas.core.indexes.range", "RangeIndex", Global::RangeIndexType},
                {"pandas.core.indexes.numeric", "Int64Index", Global::Int64IndexType},
                {"pandas.core.indexes.numeric", "Float64Index", Global::Float64IndexType},
            };
            for (const auto &row : pandasNames)
                if (module == QLatin1String(row.module) && name == QLatin1String(row.name))
                    return row.global;
            if ((module == QLatin1String("copyreg") || module == QLatin1String("copy_reg")) &&
                name == QLatin1String("_reconstructor"))
                return Global::Reconstructor;
            if (builtins && name == QLatin1String("object"))
                return Global::ObjectType;
            if (builtins && name == QLatin1String("slice"))
                return Global::Slice;
            if (builtins && name == QLatin1String("bytes"))
                return Global::EmptyBytes;
            if ((module == QLatin1String("numpy.core.numeric") || module == QLatin1String("numpy._core.numeric")) &&
                name == QLatin1String("_frombuffer"))
                return Global::FromBuffer;
        }
        throw PickleRefused(
            QStringLiteral("refused pickle: the global '%1.%2' is not allowed").arg(module.left(80), name.left(80)));
    }
    void pushGlobal(const QString &module, const QString &name)
    {
        auto n = newNode();
        n->kind = Node::GlobalRef;
        n->global = lookup(module, name);
        push(std::move(n));
    }

    // Refuses nodes but leaves the type of the value to the caller. The result refers into the
    // entry and must not outlive it.
    static const PyValue &scalarOf(const Entry &n, const char *what)
    {
        if (n.node)
            refuse(QStringLiteral("%1 is not a plain value").arg(QLatin1String(what)));
        return n.value;
    }

    // The name from the dtype call and the order from its BUILD state make the form PyArray uses:
    // 'f8' with '<' or '=' gives '<f8', and an object type with '|' gives '|O8'. A big-endian '>'
    // is kept, so that later code can see it.
    static QString dtypeString(const Node &d)
    {
        QString name = d.dtypeName;
        // numpy's pickled names carry no byte order; the state does.
        QChar order = d.byteOrder;
        if (order == QLatin1Char('='))
            order = QLatin1Char('<');
        return order + name;
    }

    // Carries out one call: the argument tuple lies on top, the callable under it, and the result
    // takes their place. Arguments are checked for number and kind before use. Arrays and dtypes
    // are pushed unfinished and wait for the BUILD that follows, while numpy scalars, dates and
    // decimals come out as plain values at once.
    void reduce()
    {
        Entry argsEntry = pop();
        Entry callableEntry = pop();
        if (!isKind(callableEntry, Node::GlobalRef))
            throw PickleRefused(
                QStringLiteral("refused pickle: a call of something that is not an allowed numpy function"));
        if (!isKind(argsEntry, Node::Tuple))
            refuse(QStringLiteral("call arguments are not a tuple"));
        const auto &a = argsEntry.node->items;
        switch (callableEntry.node->global) {
        // The shape and type code given here are not read: the state that comes with BUILD carries
        // the real shape, dtype and data.
        case Global::Reconstruct: {
            if (a.size() != 3 || !isKind(a[0], Node::GlobalRef) || a[0].node->global != Global::NdArrayType)
                refuse(QStringLiteral("_reconstruct is only allowed for numpy.ndarray"));
            auto n = newNode();
            n->kind = Node::Array;
            push(std::move(n));
            return;
        }
        case Global::DtypeType: {
            if (a.empty() || a.size() > 3)
                refuse(QStringLiteral("bad numpy.dtype arguments"));
            const QString name = scalarOf(a[0], "the dtype name").toStr();
            static const QString allowed = QStringLiteral("O f i u b U S M m");
            // The list is compared with the first letter alone, so f4 and f8 both pass, and sized
            // texts such as U255 do too. Whether the size fits is seen when the data are measured.
            if (name.isEmpty() || name.size() > 8 || !allowed.split(QLatin1Char(' ')).contains(name.left(1)))
                refuse(QStringLiteral("the numpy dtype '%1' is not supported").arg(name.left(20)));
            auto n = newNode();
            n->kind = Node::Dtype;
            n->dtypeName = name;
            push(std::move(n));
            return;
        }
        case Global::Scalar: {
            if (a.size() != 2 || !isKind(a[0], Node::Dtype))
                refuse(QStringLiteral("bad numpy scalar arguments"));
            PyArray arr;
            arr.dtype = dtypeString(*a[0].node);
            const PyValue &raw = scalarOf(a[1], "the scalar data");
            // Older protocols may carry raw bytes as text with one Latin-1 character per byte;
            // toLatin1() gives the bytes back.
            arr.data = raw.kind() == PyValue::Kind::Str ? raw.toStr().toLatin1() : raw.toBytes();
            // The data must be one item exactly: an f8 scalar needs 8 bytes. Objects are left out,
            // since they have no raw bytes to read.
            if (arr.kind() == 'O' || arr.itemSize() != arr.data.size())
                refuse(QStringLiteral("numpy scalar data does not match its type"));
            pushScalar(arr.element(0));
            return;
        }
        case Global::Encode: {
            if (a.size() != 2)
                refuse(QStringLiteral("bad _codecs.encode arguments"));
            const QString text = scalarOf(a[0], "the encoded text").toStr();
            const QString codec = scalarOf(a[1], "the codec").toStr().toLower();
            if (codec != QLatin1String("latin1") && codec != QLatin1String("latin-1"))
                refuse(QStringLiteral("_codecs.encode only with latin1"));
            // Protocols before 3 write bytes this way, one character per byte. A character above
            // ff has no such byte and toLatin1() would not report it, so the text is tested first.
            for (QChar c : text)
                if (c.unicode() > 0xff)
                    refuse(QStringLiteral("latin1 text out of range"));
            pushScalar(text.toLatin1());
            return;
        }
        case Global::DateTime:
        case Global::Date:
        case Global::Time:
            pushScalar(dateTimeText(callableEntry.node->global, a));
            return;
        case Global::TimeDelta: {
            if (a.size() != 3)
                refuse(QStringLiteral("bad datetime.timedelta arguments"));
            const PyValue &d = scalarOf(a[0], "the days"), &sec = scalarOf(a[1], "the seconds"),
                          &us = scalarOf(a[2], "the microseconds");
            // Python normalises a timedelta so that the days alone carry a sign: minus one second
            // is -1 day and 86399 seconds. Other forms are refused.
            if (!d.isInt() || !sec.isInt() || !us.isInt() || std::abs(d.toInt()) > 999999999 || sec.toInt() < 0 ||
                sec.toInt() >= 86400 || us.toInt() < 0 || us.toInt() >= 1000000)
                refuse(QStringLiteral("bad datetime.timedelta arguments"));
            const int64_t days = d.toInt(), s = sec.toInt();
            // Follows str() of a timedelta: hours unpadded, 'day' for one in either direction,
            // microseconds only if there are any. 2 days, 3723 seconds and 5 microseconds read '2
            // days, 1:02:03.000005'; -1 day and 86399 seconds read '-1 day, 23:59:59'.
            QString text =
                days == 0 ? QString() : QStringLiteral("%1 day%2, ").arg(days).arg(std::abs(days) == 1 ? "" : "s");
            text += QStringLiteral("%1:%2:%3")
                        .arg(s / 3600)
                        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
                        .arg(s % 60, 2, 10, QLatin1Char('0'));
            if (us.toInt())
                text += QStringLiteral(".%1").arg(us.toInt(), 6, 10, QLatin1Char('0'));
            auto n = newNode();
            n->kind = Node::Delta;
            n->text = text;
            n->micros = (days * 86400 + s) * 1000000 + us.toInt();
            push(std::move(n));
            return;
        }
        case Global::TimeZone: {
            // (offset) or (offset, name), the offset strictly within a day as Python demands.
            if (a.empty() || a.size() > 2 || !isKind(a[0], Node::Delta) ||
                (a.size() == 2 && !scalarOf(a[1], "the zone name").isStr()))
                refuse(QStringLiteral("bad datetime.timezone arguments"));
            const int64_t micros = a[0].node->micros;
            if (std::abs(micros) >= int64_t(86400) * 1000000)
                refuse(QStringLiteral("bad datetime.timezone arguments"));
            // The parts are taken from the absolute value, as the sign is printed once in front.
            // An offset of -1 day and 66600 seconds is -19800 seconds, which gives 5 hours and 30
            // minutes and the text '-05:30'.
            const int64_t whole = std::abs(micros);
            const int64_t sec = whole / 1000000 % 60, minutes = whole / 60000000 % 60, hours = whole / 3600000000;
            QString offset = QStringLiteral("%1%2:%3")
                                 .arg(micros < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                                 .arg(hours, 2, 10, QLatin1Char('0'))
                                 .arg(minutes, 2, 10, QLatin1Char('0'));
            // Seconds are also printed when there are just microseconds, as the fraction has to
            // follow them.
            if (sec || whole % 1000000)
                offset += QStringLiteral(":%1").arg(sec, 2, 10, QLatin1Char('0'));
            if (whole % 1000000)
                offset += QStringLiteral(".%1").arg(whole % 1000000, 6, 10, QLatin1Char('0'));
            auto n = newNode();
            n->kind = Node::Zone;
            n->offset = offset;
            // A given name wins, cut at 256 characters; without one a zero offset reads 'UTC' and
            // another reads like 'UTC-05:30'. This text serves a zone that is a cell of its own,
            // while a zoned datetime appends the offset.
            n->text = a.size() == 2 ? a[1].value.toStr().left(256)
                      : micros == 0 ? QStringLiteral("UTC")
                                    : "UTC" + offset;
            push(std::move(n));
            return;
        }
        case Global::Decimal: {
            if (a.size() != 1 || !scalarOf(a[0], "the decimal text").isStr())
                refuse(QStringLiteral("bad decimal.Decimal arguments"));
            const QString t = a[0].value.toStr();
            // Besides digits, signs and the exponent these are the letters of Infinity, NaN and
            // sNaN. The text itself becomes the cell and is never turned into a double, so its
            // digits are kept.
            static const QString chars = QStringLiteral("0123456789+-.eEInfinityaNs");
            if (t.isEmpty() || t.size() > 4096 ||
                !std::all_of(t.begin(), t.end(), [](QChar c) { return chars.contains(c); }))
                refuse(QStringLiteral("bad decimal.Decimal text"));
            pushScalar(t);
            return;
        }
        case Global::EmptyBytes:
            if (!a.empty())
                refuse(QStringLiteral("builtins.bytes is only allowed without arguments"));
            pushScalar(QByteArray());
            return;
        case Global::Reconstructor:
        case Global::Slice:
        case Global::FromBuffer:
        case Global::BlockManager:
        case Global::UnpickleBlock:
        case Global::NewIndex:
            push(pandasCall(callableEntry.node->global, a));
            return;
        default:
            // Reached by tags that stand for types, such as ndarray or DataFrame, which serve as
            // arguments of other calls.
            refuse(QStringLiteral("a call of a type object"));
        }
    }

    // ---- the parts of a pickled data frame ----

    static bool isGlobal(const Entry &e, Global g) { return isKind(e, Node::GlobalRef) && e.node->global == g; }

    NodePtr pandasNode(Node::Kind kind)
    {
        auto n = newNode();
        n->kind = kind;
        n->pd = std::make_unique<Node::Pandas>();
        return n;
    }

    static int64_t intArg(const Entry &e, const char *what)
    {
        const PyValue &v = scalarOf(e, what);
        if (!v.isInt())
            refuse(QStringLiteral("%1 is not an integer").arg(QLatin1String(what)));
        return v.toInt();
    }

    // A built numpy array of the given dimensions, or a refusal naming `what`.
    static const PyArray &arrayArg(const Entry &e, size_t dims, const char *what)
    {
        // An array pushed by _reconstruct has no PyArray before its BUILD, so both are tested
        // before the dereference. The reference lasts as long as the entry's node does.
        if (!isKind(e, Node::Array) || !e.node->built || !e.node->array)
            refuse(QStringLiteral("%1 is not a numpy array").arg(QLatin1String(what)));
        const PyArray &a = *e.node->array;
        if (a.shape.size() != dims)
            refuse(
                QStringLiteral("%1 has %2 dimensions, not %3").arg(QLatin1String(what)).arg(a.shape.size()).arg(dims));
        return a;
    }

    NodePtr pandasCall(Global g, const std::vector<Entry> &a)
    {
        switch (g) {
        case Global::Reconstructor: {
            // copyreg._reconstructor(DataFrame, object, None): an empty frame that BUILD fills.
            if (a.size() != 3 || !isGlobal(a[0], Global::DataFrameType) || !isGlobal(a[1], Global::ObjectType) ||
                a[2].node || !a[2].value.isNone())
                refuse(QStringLiteral("copyreg._reconstructor is only allowed for pandas.DataFrame"));
            // Pushed without a frame and not yet built; toValue() refuses it until a BUILD has
            // brought the manager.
            return pandasNode(Node::Frame);
        }
        case Global::Slice: {
            if (a.size() != 3)
                refuse(QStringLiteral("bad slice arguments"));
            auto n = pandasNode(Node::Slice);
            n->pd->start = intArg(a[0], "the slice start");
            n->pd->stop = intArg(a[1], "the slice stop");
            n->pd->step = intArg(a[2], "the slice step");
            // Keeps the positions ascending and the count in the block case valid. An open end or
            // step, pickled as None, is refused by intArg() before this.
            if (n->pd->start < 0 || n->pd->stop < n->pd->start || n->pd->step < 1)
                refuse(QStringLiteral("a slice that is not a forward range of positions"));
            return n;
        }
        case Global::FromBuffer: {
            // _frombuffer(buffer, dtype, shape, order)
            if (a.size() != 4 || !isKind(a[1], Node::Dtype) || !a[1].node->built || !isKind(a[2], Node::Tuple))
                refuse(QStringLiteral("bad numpy _frombuffer arguments"));
            auto n = newNode();
            n->kind = Node::Array;
            n->array = std::make_unique<PyArray>();
            PyArray &arr = *n->array;
            arr.dtype = dtypeString(*a[1].node);
            if (arr.kind() == 'O')
                refuse(QStringLiteral("an object array from a buffer"));
            const QString order = scalarOf(a[3], "the array order").toStr();
            if (order != QLatin1String("C") && order != QLatin1String("F"))
                refuse(QStringLiteral("bad numpy array order"));
            arr.fortranOrder = order == QLatin1String("F");
            arr.shape = dimensions(*a[2].node);
            const PyValue &raw = scalarOf(a[0], "the array buffer");
            arr.data = raw.toBytes();
            const int sz = arr.itemSize();
            // The buffer must fill the shape exactly: 2 by 3 values of f8 need 48 bytes. An item
            // size of zero is refused as well, as the comparison would then hold for any shape
            // with no data.
            if (sz <= 0 || arr.data.size() != arr.size() * sz)
                refuse(QStringLiteral("array data does not match its shape"));
            // No BUILD follows for this form of array, so it counts as finished here.
            n->built = true;
            return n;
        }
        case Global::UnpickleBlock: {
            // _unpickle_block(values, placement, ndim): values hold one row per column placed.
            if (a.size() != 3)
                refuse(QStringLiteral("bad _unpickle_block arguments"));
            const PyArray &values = arrayArg(a[0], 2, "a block's values");
            static const QStringList blockTypes = {QStringLiteral("<f8"), QStringLiteral("<i8"), QStringLiteral("|b1"),
                                                   QStringLiteral("|O8")};
            // These four layouts can go into columns as they are. blockColumn() copies the
            // eight-byte kinds without swapping bytes, so a big-endian block has to stop here.
            if (!blockTypes.contains(values.dtype))
                refuse(QStringLiteral("a data frame block of dtype '%1'").arg(values.dtype.left(20)));
            if (intArg(a[2], "the block dimensions") != 2)
                refuse(QStringLiteral("a data frame block that is not two-dimensional"));
            auto n = pandasNode(Node::Block);
            std::vector<int64_t> &place = n->pd->placement;
            const int64_t count = values.shape[0];
            if (isKind(a[1], Node::Slice)) {
                const Node::Pandas &sl = *a[1].node->pd;
                // The slice must name exactly one position per row of values (checked before the walk).
                const int64_t span = sl.stop - sl.start;
                // The length of the range, rounded up: from 0 to 5 in steps of 2 it is 2 + 1 = 3,
                // for the positions 0, 2 and 4.
                if (span / sl.step + (span % sl.step ? 1 : 0) != count)
                    refuse(QStringLiteral("a block's positions do not match its values"));
                for (int64_t p = sl.start; p < sl.stop; p += sl.step)
                    place.push_back(p);
            } else {
                const PyArray &pos = arrayArg(a[1], 1, "a block's positions");
                // The positions are copied as int64 in one go, so the array must hold
                // little-endian 8-byte integers, one for each row of values. Their range is tested
                // in blockManager(), where the number of columns is known.
                if (pos.kind() != 'i' || pos.itemSize() != 8 || pos.bigEndian() || pos.shape[0] != count)
                    refuse(QStringLiteral("a block's positions do not match its values"));
                place.resize(size_t(count));
                std::memcpy(place.data(), pos.data.constData(), size_t(count) * 8);
            }
            // Sharing the node keeps the values alive and uncopied until blockManager() cuts them
            // into columns. The size is set by hand because the cells are not items that adopt()
            // could count.
            n->pd->values = a[0].node;
            n->size = values.size() + 1;
            return n;
        }
        case Global::NewIndex:
            return newIndex(a);
        case Global::BlockManager:
            return blockManager(a);
        default:
            refuse(QStringLiteral("a call of a type object"));
        }
    }

    std::vector<int64_t> dimensions(const Node &shape) const
    {
        std::vector<int64_t> dims;
        // Starting at 1, a shape without dimensions stands for one element, and a zero anywhere
        // makes the array empty.
        int64_t count = 1;
        for (const auto &d : shape.items) {
            const int64_t v = intArg(d, "an array dimension");
            // The division finds out whether count * v would pass 64 bits before the product is
            // made; v of 0 is left out, as nothing can be divided by it.
            if (v < 0 || (v > 0 && count > std::numeric_limits<int64_t>::max() / v))
                refuse(QStringLiteral("bad array dimension"));
            count *= v;
            dims.push_back(v);
        }
        if (count > in.size())
            refuse(QStringLiteral("the array announces more elements than the stream holds"));
        return dims;
    }

    // _new_Index(cls, {'data': array, 'name': None}) and _new_Index(RangeIndex, {'name', 'start',
    // 'stop', 'step'}). Index names are dropped: the store's frames carry none.
    NodePtr newIndex(const std::vector<Entry> &a)
    {
        if (a.size() != 2 || !isKind(a[0], Node::GlobalRef) || !isKind(a[1], Node::Dict))
            refuse(QStringLiteral("bad _new_Index arguments"));
        const Global cls = a[0].node->global;
        if (cls != Global::IndexType && cls != Global::RangeIndexType && cls != Global::Int64IndexType &&
            cls != Global::Float64IndexType)
            refuse(QStringLiteral("_new_Index of a class other than Index, RangeIndex, Int64Index or Float64Index"));
        const auto &items = a[1].node->items;
        // The fields may come in any order, so they are noted first and judged after the loop. The
        // pointers lead into the dict's items, which stay in place as long as the argument tuple
        // does.
        const Entry *data = nullptr, *start = nullptr, *stop = nullptr, *step = nullptr;
        for (size_t i = 0; i + 1 < items.size(); i += 2) {
            const QString key = scalarOf(items[i], "an index field").isStr() ? items[i].value.toStr() : QString();
            const Entry &v = items[i + 1];
            if (key == QLatin1String("name")) {
                if (v.node || (!v.value.isNone() && !v.value.isStr()))
                    refuse(QStringLiteral("an index name other than text or None"));
            } else if (key == QLatin1String("data") && cls != Global::RangeIndexType) {
                data = &v;
            } else if (cls == Global::RangeIndexType && key == QLatin1String("start")) {
                start = &v;
            } else if (cls == Global::RangeIndexType && key == QLatin1String("stop")) {
                stop = &v;
            } else if (cls == Global::RangeIndexType && key == QLatin1String("step")) {
                step = &v;
            } else {
                refuse(QStringLiteral("an index with the field '%1'").arg(key.left(40)));
            }
        }
        auto n = pandasNode(Node::Index);
        Axis &axis = n->pd->axis;
        if (cls == Global::RangeIndexType) {
            if (!start || !stop || !step)
                refuse(QStringLiteral("a RangeIndex without start, stop and step"));
            const int64_t b = intArg(*start, "the range start"), e = intArg(*stop, "the range stop"),
                          st = intArg(*step, "the range step");
            constexpr int64_t kBound = int64_t(1) << 61;  // e - b cannot overflow
            if (st == 0 || std::abs(b) > kBound || std::abs(e) > kBound || std::abs(st) > kBound)
                refuse(QStringLiteral("bad RangeIndex arguments"));
            // The span is turned so that it is positive whenever there are labels, then divided
            // and rounded up. 0 to 10 by 3 gives 3 + 1 = 4 labels: 0, 3, 6, 9. 10 to 0 by -3 gives
            // 10, 7, 4, 1. 0 to 10 by -1 has a span of -10 and no labels.
            const int64_t span = st > 0 ? e - b : b - e, mag = std::abs(st);
            const int64_t length = span <= 0 ? 0 : span / mag + (span % mag ? 1 : 0);
            // A range holds no data of its own: its length is bounded by the stream like any value.
            if (length > sizeLimit)
                refuse(QStringLiteral("a RangeIndex of %1 labels, far beyond the size of the stream").arg(length));
            spendFrameCells(length);
            axis.isInt = true;
            axis.ints.resize(size_t(length));
            for (int64_t i = 0; i < length; ++i)
                axis.ints[size_t(i)] = b + i * st;
            n->size = length + 1;
            return n;
        }
        if (!data)
            refuse(QStringLiteral("an index without data"));
        const PyArray &arr = arrayArg(*data, 1, "the index data");
        const int64_t count = arr.shape[0];
        spendFrameCells(count);
        const bool objects = arr.dtype == QLatin1String("|O8");
        // The class and the dtype of its data must agree; the plain Index may hold objects,
        // integers or floats. Integers are copied bytewise below, so no other integer layout may
        // pass.
        if ((cls == Global::IndexType && !objects && arr.dtype != QLatin1String("<i8") &&
             arr.dtype != QLatin1String("<f8")) ||
            (cls == Global::Int64IndexType && arr.dtype != QLatin1String("<i8")) ||
            (cls == Global::Float64IndexType && arr.dtype != QLatin1String("<f8")))
            refuse(QStringLiteral("index data of dtype '%1'").arg(arr.dtype.left(20)));
        if (objects) {
            // Labels that are all integers become an integer axis even if they were pickled as
            // objects; one text or float among them keeps them all as labels. An empty index
            // leaves allInt true with nothing looked at, hence the test of count.
            bool allInt = true;
            for (const PyValue &v : arr.objects) {
                if (!v.isStr() && !v.isInt() && !v.isFloat())
                    refuse(QStringLiteral("an index label other than text or a number"));
                allInt = allInt && v.isInt();
            }
            axis.isInt = allInt && count > 0;
            if (axis.isInt)
                for (const PyValue &v : arr.objects)
                    axis.ints.push_back(v.toInt());
            else
                axis.labels = arr.objects;
        } else if (arr.kind() == 'i') {
            axis.isInt = true;
            axis.ints.resize(size_t(count));
            std::memcpy(axis.ints.data(), arr.data.constData(), size_t(count) * 8);
        } else {
            axis.isInt = false;
            axis.labels.reserve(size_t(count));
            for (int64_t i = 0; i < count; ++i)
                axis.labels.push_back(arr.element(i));
        }
        n->size = count + 1;
        return n;
    }

    // BlockManager(blocks, [columns, index]): every column placed by exactly one block, every
    // block as long as the index.
    NodePtr blockManager(const std::vector<Entry> &a)
    {
        if (a.size() != 2 || !isKind(a[0], Node::Tuple) || !isKind(a[1], Node::List) || a[1].node->items.size() != 2 ||
            !isKind(a[1].node->items[0], Node::Index) || !isKind(a[1].node->items[1], Node::Index))
            refuse(QStringLiteral("bad BlockManager arguments"));
        auto n = pandasNode(Node::Manager);
        n->pd->frame = std::make_unique<FrameData>();
        FrameData &f = *n->pd->frame;
        // The columns come first, as pandas keeps its values turned: a block has one row for each
        // column of the frame.
        f.columns = a[1].node->items[0].node->pd->axis;
        f.index = a[1].node->items[1].node->pd->axis;
        const size_t cols = f.columns.size(), rows = f.index.size();
        // Multiplied as doubles, since the integer product of two large sizes could wrap and look
        // small. Past this test the integer product is exact.
        if (double(cols) * double(rows) > double(sizeLimit))
            refuse(QStringLiteral("a data frame far larger than the stream"));
        spendFrameCells(int64_t(cols * rows));
        f.data.resize(cols);
        // With the search after the loop this makes the blocks cover each column once: a position
        // outside the frame or given twice stops in the loop, one left out is found at the end. A
        // column nobody filled would otherwise stay empty beside a longer index.
        std::vector<bool> placed(cols, false);
        for (const Entry &b : a[0].node->items) {
            if (!isKind(b, Node::Block))
                refuse(QStringLiteral("a BlockManager block that is not a pandas block"));
            const Node::Pandas &blk = *b.node->pd;
            const PyArray &v = *blk.values->array;
            const size_t k = size_t(v.shape[0]);
            if (size_t(v.shape[1]) != rows)
                refuse(QStringLiteral("a block of %1 rows in a frame of %2").arg(v.shape[1]).arg(rows));
            for (size_t j = 0; j < k; ++j) {
                // placement holds k positions, one for each row of values, as _unpickle_block
                // compared the two when it made the block.
                const int64_t c = blk.placement[j];
                if (c < 0 || size_t(c) >= cols || placed[size_t(c)])
                    refuse(QStringLiteral("a block places a column outside the frame or twice"));
                placed[size_t(c)] = true;
                f.data[size_t(c)] = blockColumn(v, j, k, rows);
            }
        }
        if (std::find(placed.begin(), placed.end(), false) != placed.end())
            refuse(QStringLiteral("a data frame column that no block holds"));
        n->size = int64_t(cols * rows) + 1;
        return n;
    }

    // Column j of a (k x rows) block, in whichever memory order the block was stored.
    static ColumnData blockColumn(const PyArray &v, size_t j, size_t k, size_t rows)
    {
        ColumnData c;
        // Gives the position of row r of column j. In a block of k = 2 columns and 3 rows, column
        // 1 starts at 1 * 3 + 0 = 3 in C order and at 0 * 2 + 1 = 1 in Fortran order.
        const auto at = [&](size_t r) { return v.fortranOrder ? r * k + j : j * rows + r; };
        switch (v.kind()) {
        case 'f':
            c.dtype = DType::Float64;
            c.f64.resize(rows);
            // In C order a column is one stretch of rows * 8 bytes and is copied whole; in Fortran
            // order its values lie k apart and are gathered one by one. memcpy asks nothing of the
            // alignment of the bytes, which a cast to double would.
            if (!v.fortranOrder)
                std::memcpy(c.f64.data(), v.data.constData() + j * rows * 8, rows * 8);
            else
                for (size_t r = 0; r < rows; ++r)
                    std::memcpy(&c.f64[r], v.data.constData() + at(r) * 8, 8);
            break;
        case 'i':
            c.dtype = DType::Int64;
            c.i64.resize(rows);
            if (!v.fortranOrder)
                std::memcpy(c.i64.data(), v.data.constData() + j * rows * 8, rows * 8);
            else
                for (size_t r = 0; r < rows; ++r)
                    std::memcpy(&c.i64[r], v.data.constData() + at(r) * 8, 8);
            break;
        case 'b':
            c.dtype = DType::Bool;
            c.b.resize(rows);
            // Any byte other than 0 becomes 1, so a bool column holds no other values.
            for (size_t r = 0; r < rows; ++r)
                c.b[r] = v.data[qsizetype(at(r))] != 0 ? 1 : 0;
            break;
        default:
            // Object arrays keep their cells in C order whatever the memory order.
            c.dtype = DType::Object;
            c.obj.reserve(rows);
            for (size_t r = 0; r < rows; ++r) {
                const PyValue &cell = v.objects[j * rows + r];
                const auto kind = cell.kind();
                if (kind != PyValue::Kind::None && kind != PyValue::Kind::Bool && kind != PyValue::Kind::Int &&
                    kind != PyValue::Kind::Float && kind != PyValue::Kind::Str)
                    refuse(QStringLiteral("a data frame cell other than text, a number or None"));
                c.obj.push_back(cell);
            }
        }
        return c;
    }

    // The state of a DataFrame: {'_mgr': BlockManager, '_typ': 'dataframe', '_metadata': [...],
    // 'attrs': {...}, '_flags': {...}}. Metadata, attributes and flags carry nothing the store keeps.
    void buildFrame(Node &obj, const Entry &state)
    {
        if (!isKind(state, Node::Dict))
            refuse(QStringLiteral("the state of a data frame is not a dictionary"));
        const auto &items = state.node->items;
        for (size_t i = 0; i + 1 < items.size(); i += 2) {
            const QString key = scalarOf(items[i], "a data frame field").isStr() ? items[i].value.toStr() : QString();
            const Entry &v = items[i + 1];
            if (key == QLatin1String("_mgr")) {
                if (!isKind(v, Node::Manager))
                    refuse(QStringLiteral("a data frame whose manager is not a BlockManager"));
                // pandas never shares a manager between frames: the columns move into this one.
                if (!v.node->pd->frame)
                    refuse(QStringLiteral("a BlockManager used by two data frames"));
                // Leaves the manager's pointer null, which the test above relies on. The size
                // comes along too, so a container that adopts the frame is charged for its cells.
                obj.pd->frame = std::move(v.node->pd->frame);
                obj.size = v.node->size;
            } else if (key == QLatin1String("_typ")) {
                if (v.node || !v.value.isStr() || v.value.toStr() != QLatin1String("dataframe"))
                    refuse(QStringLiteral("a data frame whose type is not 'dataframe'"));
            } else if (key == QLatin1String("_metadata")) {
                if (!isKind(v, Node::List))
                    refuse(QStringLiteral("a data frame whose metadata is not a list"));
            } else if (key == QLatin1String("attrs") || key == QLatin1String("_flags")) {
                if (!isKind(v, Node::Dict))
                    refuse(QStringLiteral("a data frame whose %1 are not a dictionary").arg(key));
            } else {
                refuse(QStringLiteral("a data frame with the field '%1'").arg(key.left(40)));
            }
        }
        // Still null when the state had no '_mgr'. This is asked after the loop because the fields
        // may come in any order.
        if (!obj.pd->frame)
            refuse(QStringLiteral("a data frame without its blocks"));
        if (obj.size > sizeLimit)
            refuse(QStringLiteral("the value expands far beyond the size of the stream"));
        obj.built = true;
    }

    // datetime, date and time from the packed state Python pickles: (bytes,) without a time zone.
    static QString dateTimeText(Global g, const std::vector<Entry> &a)
    {
        const char *what = g == Global::DateTime ? "datetime.datetime"
                           : g == Global::Date   ? "datetime.date"
                                                 : "datetime.time";
        // A packed date is two bytes of year, then month and day; a time is hour, minute, second
        // and three bytes of microseconds; a datetime is one after the other, 4 + 6 = 10.
        const int want = g == Global::DateTime ? 10 : g == Global::Date ? 4 : 6;
        // A datetime or time may carry a datetime.timezone; its offset ends the text, as str() gives it.
        const bool zoned = g != Global::Date && a.size() == 2 && isKind(a[1], Node::Zone);
        if (a.size() != 1 && !zoned)
            refuse(QStringLiteral("%1 with a time zone other than a fixed offset, or bad arguments")
                       .arg(QLatin1String(what)));
        const PyValue &raw = scalarOf(a[0], "the packed date");
        // Protocols 0-2 carry the state as latin1 text.
        const QByteArray b = raw.isStr()                          ? raw.toStr().toLatin1()
                             : raw.kind() == PyValue::Kind::Bytes ? raw.toBytes()
                                                                  : QByteArray();
        if (b.size() != want)
            refuse(QStringLiteral("bad %1 arguments").arg(QLatin1String(what)));
        const auto u = [&](int i) { return int(static_cast<unsigned char>(b[i])); };
        QString date, time;
        int t0 = 0;
        if (g != Global::Time) {
            // The year is stored high byte first: 07 e8 02 1d gives 7 * 256 + 232 = 2024, month 2
            // and day 29, so the text is 2024-02-29.
            const int year = u(0) * 256 + u(1), month = u(2) & 0x7f, day = u(3);  // 0x80 of the month: fold
            if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31)
                refuse(QStringLiteral("bad %1 arguments").arg(QLatin1String(what)));
            date = QStringLiteral("%1-%2-%3")
                       .arg(year, 4, 10, QLatin1Char('0'))
                       .arg(month, 2, 10, QLatin1Char('0'))
                       .arg(day, 2, 10, QLatin1Char('0'));
            // In a datetime the time fields follow the four bytes of the date; in a bare time they
            // start at 0.
            t0 = 4;
        }
        if (g != Global::Date) {
            // A bare time keeps its fold flag in the top bit of the hour, so that bit is masked
            // before the range is tested.
            const int hour = u(t0) & 0x7f, minute = u(t0 + 1), second = u(t0 + 2);
            // Three bytes, high byte first: 01 e2 40 is 123456 microseconds.
            const int micro = (u(t0 + 3) << 16) | (u(t0 + 4) << 8) | u(t0 + 5);
            if (hour > 23 || minute > 59 || second > 59 || micro > 999999)
                refuse(QStringLiteral("bad %1 arguments").arg(QLatin1String(what)));
            time = QStringLiteral("%1:%2:%3")
                       .arg(hour, 2, 10, QLatin1Char('0'))
                       .arg(minute, 2, 10, QLatin1Char('0'))
                       .arg(second, 2, 10, QLatin1Char('0'));
            if (micro)
                time += QStringLiteral(".%1").arg(micro, 6, 10, QLatin1Char('0'));
        }
        // Follows the seconds without a space, as in 2024-02-29 12:00:00+02:00.
        if (zoned)
            time += a[1].node->offset;
        return g == Global::DateTime ? date + QLatin1Char(' ') + time : g == Global::Date ? date : time;
    }

    // The state lies on top and the object under it; the object stays on the stack and nothing is
    // pushed. It is changed in place, so references stored in the memo before this point lead to
    // the finished object.
    void build()
    {
        Entry stateEntry = pop();
        if (!top().node)
            refuse(QStringLiteral("BUILD on a plain value"));
        Node &obj = *top().node;
        // A parent has already added up the size and depth of a frozen object, so filling it now
        // would make those totals wrong.
        if (obj.frozen || obj.built)
            refuse(QStringLiteral("BUILD on a finished object"));
        if (obj.kind == Node::Frame) {
            buildFrame(obj, stateEntry);
            return;
        }
        if (!isKind(stateEntry, Node::Tuple))
            refuse(QStringLiteral("object state is not a tuple"));
        const auto &s = stateEntry.node->items;
        if (obj.kind == Node::Dtype) {
            if (s.size() < 8)
                refuse(QStringLiteral("bad numpy dtype state"));
            const QString order = scalarOf(s[1], "the byte order").toStr();
            if (order.size() != 1 || !QStringLiteral("<>|=").contains(order))
                refuse(QStringLiteral("bad numpy byte order"));
            // Entries 2 to 4 are numpy's subarray, names and fields, which are None for a plain
            // dtype.
            for (int i = 2; i <= 4; ++i)
                if (!scalarOf(s[size_t(i)], "a dtype field").isNone())
                    refuse(QStringLiteral("structured numpy dtypes are not supported"));
            obj.byteOrder = order[0];
            obj.built = true;
            return;
        }
        if (obj.kind != Node::Array)
            refuse(QStringLiteral("BUILD on an object that is not a numpy array or dtype"));
        if (s.size() != 5 || !isKind(s[1], Node::Tuple) || !isKind(s[2], Node::Dtype))
            refuse(QStringLiteral("bad numpy array state"));
        obj.array = std::make_unique<PyArray>();
        PyArray &arr = *obj.array;
        arr.dtype = dtypeString(*s[2].node);
        int64_t count = 1;
        for (const auto &d : s[1].node->items) {
            const int64_t v = scalarOf(d, "an array dimension").toInt();
            if (v < 0 || (v > 0 && count > std::numeric_limits<int64_t>::max() / v))
                refuse(QStringLiteral("bad array dimension"));
            count *= v;
            arr.shape.push_back(v);
        }
        // Compared before room for this many cells is reserved. The exact length is checked
        // further down: cells of the list for objects, bytes for other types.
        if (count > in.size())
            refuse(QStringLiteral("the array announces more elements than the stream holds"));
        arr.fortranOrder = scalarOf(s[3], "the array order").toBool();
        if (arr.kind() == 'O') {
            if (!isKind(s[4], Node::List) || int64_t(s[4].node->items.size()) != count)
                refuse(QStringLiteral("object array data does not match its shape"));
            arr.objects.reserve(size_t(count));
            // The array takes over the depth and size of its cells, so a container that adopts it
            // is charged for them.
            obj.depth = s[4].node->depth;
            obj.size += s[4].node->size;
            if (obj.size > sizeLimit)
                refuse(QStringLiteral("the value expands far beyond the size of the stream"));
            // The cells move into the array; the list cannot be used again (numpy never does).
            Node &cells = *s[4].node;
            if (cells.consumed)
                refuse(QStringLiteral("a list used after it became the cells of an array"));
            // Plain cells are moved, which saves a copy of each text in a long column; cells that
            // are nodes are turned into PyValues here.
            for (auto &c : cells.items)
                arr.objects.push_back(c.node ? toValue(c, 0) : std::move(c.value));
            cells.items.clear();
            // Warns whoever still holds the list through the memo: emptied as it is now, it would
            // otherwise pass for an empty list.
            cells.consumed = true;
        } else {
            const PyValue &raw = scalarOf(s[4], "the array data");
            arr.data = raw.kind() == PyValue::Kind::Str ? raw.toStr().toLatin1() : raw.toBytes();
            const int sz = arr.itemSize();
            if (sz <= 0 || arr.data.size() != count * sz)
                refuse(QStringLiteral("array data does not match its shape"));
        }
        obj.built = true;
    }

    // Copies the tree out of the arena into a value of its own. A node met twice is copied twice,
    // which stays bounded because adopt() also counted it twice. An unfinished array or frame, a
    // part of a frame or a type object that is left over is refused here.
    PyValue toValue(const Entry &e, int depth) const
    {
        if (!e.node)
            return e.value;
        if (depth > kMaxDepth + 1)
            refuse(QStringLiteral("nesting too deep"));
        const Node &n = *e.node;
        if (n.consumed)
            refuse(QStringLiteral("a list used after it became the cells of an array"));
        switch (n.kind) {
        case Node::List:
        case Node::Tuple: {
            PyList items;
            items.reserve(n.items.size());
            for (const auto &c : n.items)
                items.push_back(toValue(c, depth + 1));
            return n.kind == Node::List ? PyValue::list(std::move(items)) : PyValue::tuple(std::move(items));
        }
        case Node::Dict: {
            PyDictItems items;
            items.reserve(n.items.size() / 2);
            for (size_t i = 0; i + 1 < n.items.size(); i += 2)
                items.emplace_back(toValue(n.items[i], depth + 1), toValue(n.items[i + 1], depth + 1));
            return PyValue::dict(std::move(items));
        }
        case Node::Array:
            if (!n.built || !n.array)
                refuse(QStringLiteral("a numpy array without its data"));
            return PyValue::array(*n.array);
        case Node::Delta:
        case Node::Zone:
            return PyValue(n.text);
        case Node::Frame:
            if (!n.built || !n.pd->frame)
                refuse(QStringLiteral("a data frame without its blocks"));
            return PyValue::frame(*n.pd->frame);
        case Node::Slice:
        case Node::Block:
        case Node::Index:
        case Node::Manager:
            refuse(QStringLiteral("a part of a data frame used as data"));
        default:
            refuse(QStringLiteral("a numpy type object used as data"));
        }
    }

    // Python dict semantics: a key given again replaces the value in its place.
    struct KeyHash {
        size_t operator()(const QString &k) const { return qHash(k); }
    };
    // For each dict, the place of a key in items, found by the text keyOf() gives it. It saves a
    // search through the whole dict at each new item.
    std::unordered_map<const Node *, std::unordered_map<QString, size_t, KeyHash>> dictIndex;

    // Keys that Python holds equal must give the same text: True, 1 and 1.0 all give 'n1', so the
    // later one replaces the value of the earlier. 1.5 gets an 'f' and its repr.
    static QString keyOf(const Entry &k)
    {
        if (k.node)
            refuse(QStringLiteral("a dict key that is not a plain value"));
        const PyValue &v = k.value;
        switch (v.kind()) {
        case PyValue::Kind::Bool:
        case PyValue::Kind::Int:
            return QStringLiteral("n") + QString::number(v.toInt());
        case PyValue::Kind::Float: {
            const double d = v.toFloat();
            // The size is tested first, because casting a double beyond the int64 range is
            // undefined; 9.0e18 lies just under 2^63. NaN and the infinities fail this test and go
            // on to their repr.
            if (std::abs(d) < 9.0e18 && d == double(int64_t(d)))
                return QStringLiteral("n") + QString::number(int64_t(d));
            return QStringLiteral("f") + pyFloatRepr(d);
        }
        default:
            return QString(QLatin1Char(char('a' + int(v.kind())))) + v.repr();
        }
    }
    void setItem(Node &d, const Entry &key, const Entry &value)
    {
        auto &index = dictIndex[&d];
        const QString k = keyOf(key);
        auto it = index.find(k);
        if (it != index.end()) {
            // adopt() appends the new value, which then goes over the old one before the end is
            // dropped. With items a, 1, b, 2, setting a to 9 gives a, 1, b, 2, 9 and then a, 9, b,
            // 2. The first key stays, as in Python, and the size keeps the charge for the value
            // replaced.
            adopt(d, value);  // accounts for limits; then move into place
            d.items[it->second + 1] = d.items.back();
            d.items.pop_back();
            return;
        }
        // Taken before the key is adopted, so it is the key's own place, with the value at plus 1.
        index.emplace(k, d.items.size());
        adopt(d, key);
        adopt(d, value);
    }

    // Leaves by STOP or by an exception. Each turn reads an opcode and its argument from the
    // stream and takes its operands from the stack; bytes after STOP are not looked at.
    PyValue run()
    {
        while (true) {
            if (remaining() <= 0)
                refuse(QStringLiteral("the stream ends without a STOP opcode"));
            const unsigned char op = static_cast<unsigned char>(*take(1));
            switch (op) {
            case '.': {  // STOP
                // Nothing reads the stack or memo after STOP, so a finished array or frame can be
                // moved out of its node, even one the memo still holds. Other results go through
                // toValue(), which copies.
                Entry r = pop();
                if (isKind(r, Node::Array) && r.node->built && r.node->array) {
                    // The top-level array is not needed any more: hand its cells over.
                    PyArray a = std::move(*r.node->array);
                    r.node->array.reset();
                    return PyValue::array(std::move(a));
                }
                if (isKind(r, Node::Frame) && r.node->built && r.node->pd->frame)
                    return PyValue::frame(std::move(*r.node->pd->frame));
                return toValue(r, 0);
            }
            case 0x80: {  // PROTO
                const uint64_t p = readUint(1);
                if (p > 5)
                    refuse(QStringLiteral("unknown protocol %1").arg(p));
                break;
            }
            case 0x95: {  // FRAME
                // The length is checked but does not divide the reading: frames help a reader to
                // fetch ahead, and the opcodes run on across them.
                const uint64_t n = readUint(8);
                if (n > uint64_t(remaining()))
                    refuse(QStringLiteral("a frame longer than the stream"));
                break;
            }
            case '(':
                marks.push_back(stack.size());
                break;
            case '0':
                pop();
                break;
            case '1':
                popMark();
                break;
            case '2': {
                Entry t = top();
                push(std::move(t));
                break;
            }
            case 'N':
                pushScalar(PyValue());
                break;
            case 0x88:
                pushScalar(true);
                break;
            case 0x89:
                pushScalar(false);
                break;
            case 'I': {
                const QByteArray l = line();
                // Protocol 0 has no opcode for truth values: 01 and 00 mean True and False, while
                // 1 and 0 are integers. writeText() keeps to the same difference.
                if (l == "01")
                    pushScalar(true);
                else if (l == "00")
                    pushScalar(false);
                else
                    pushScalar(parseInt(l));
                break;
            }
            case 'L': {
                const QByteArray l = line();
                QByteArray t = l.trimmed();
                if (t.endsWith('L'))
                    t.chop(1);
                int64_t v = 0;
                const auto r = std::from_chars(t.constData(), t.constData() + t.size(), v);
                // from_chars reports a number as out of range even if other text follows its
                // digits, so the whole text is checked before it is kept as it stands. More than
                // 10000 characters, or anything but digits, goes to parseInt() and is refused
                // there.
                const bool digits = !t.isEmpty() && t.size() <= 10000 &&
                                    std::all_of(t.begin() + (t.startsWith('-') ? 1 : 0), t.end(),
                                                [](char c) { return c >= '0' && c <= '9'; });
                if (r.ec == std::errc::result_out_of_range && digits)
                    pushScalar(QString::fromLatin1(t));  // wider than 64 bits: kept as text
                else
                    pushScalar(parseInt(l));
                break;
            }
            case 'J':
                // Goes through int32_t to take the sign: ff ff ff ff is -1, not 4294967295.
                pushScalar(int64_t(int32_t(uint32_t(readUint(4)))));
                break;
            case 'K':
                pushScalar(int64_t(readUint(1)));
                break;
            case 'M':
                pushScalar(int64_t(readUint(2)));
                break;
            case 0x8a:    // LONG1
            case 0x8b: {  // LONG4
                // LONG1 gives its length in one unsigned byte, LONG4 in a signed 32-bit number,
                // which may be negative. The bound of 4096 bytes is the 32768 bits of the message.
                const int64_t n = op == 0x8a ? int64_t(readUint(1)) : int64_t(int32_t(uint32_t(readUint(4))));
                if (n < 0 || n > 4096)
                    refuse(QStringLiteral("an integer wider than 32768 bits"));
                if (n > 8) {
                    pushScalar(wideIntegerText(take(n), n));
                    break;
                }
                if (n == 0) {
                    pushScalar(int64_t(0));
                    break;
                }
                uint64_t v = readUint(int(n));
                // The single byte ff reads as 255 with bit 7 set and becomes -1. Eight bytes fill
                // the word and need no extension, and a shift by 64 would be undefined, hence the
                // test of n.
                if (n < 8 && (v >> (8 * n - 1)) & 1)
                    v |= ~uint64_t(0) << (8 * n);  // sign-extend
                pushScalar(int64_t(v));
                break;
            }
            case 'F': {
                const QByteArray l = line().trimmed();
                double v = 0;
                auto r = std::from_chars(l.constData(), l.constData() + l.size(), v);
                if (r.ec != std::errc() || r.ptr != l.constData() + l.size())
                    refuse(QStringLiteral("bad float text"));
                pushScalar(v);
                break;
            }
            case 'G': {
                uint64_t bits = 0;
                const unsigned char *p = reinterpret_cast<const unsigned char *>(take(8));
                // High byte first, unlike the integer opcodes: 3f f0 and six zeros give 1.0.
                for (int i = 0; i < 8; ++i)
                    bits = (bits << 8) | p[i];
                double v;
                std::memcpy(&v, &bits, 8);
                pushScalar(v);
                break;
            }
            case 'S':
                // Strings of Python 2 are read as Latin-1, one character per byte, so that build()
                // and reduce() can get the raw bytes back when such a string holds array data.
                pushScalar(QString::fromLatin1(unquote(line())));
                break;
            case 'T': {
                const int64_t n = int32_t(uint32_t(readUint(4)));
                pushScalar(QString::fromLatin1(take(n), int(n)));
                break;
            }
            case 'U': {
                const int64_t n = int64_t(readUint(1));
                pushScalar(QString::fromLatin1(take(n), int(n)));
                break;
            }
            case 'V':
                pushScalar(rawUnicodeEscape(line()));
                break;
            case 'X':
            case 0x8c:
            case 0x8d: {
                // An eight-byte length beyond the int64 range turns negative in the cast, and the
                // test below refuses it.
                const int64_t n = op == 'X'    ? int64_t(readUint(4))
                                  : op == 0x8c ? int64_t(readUint(1))
                                               : int64_t(readUint(8));
                if (n < 0 || n > remaining())
                    refuse(QStringLiteral("a text longer than the stream"));
                pushScalar(QString::fromUtf8(take(n), int(n)));
                break;
            }
            case 'B':
            case 'C':
            case 0x8e:
            case 0x96: {
                const int64_t n = op == 'B'   ? int64_t(readUint(4))
                                  : op == 'C' ? int64_t(readUint(1))
                                              : int64_t(readUint(8));
                if (n < 0 || n > remaining())
                    refuse(QStringLiteral("bytes longer than the stream"));
                pushScalar(QByteArray(take(n), int(n)));
                break;
            }
            case ']':
                push(makeContainer(Node::List, {}));
                break;
            case '}':
                push(makeContainer(Node::Dict, {}));
                break;
            case ')':
                push(makeContainer(Node::Tuple, {}));
                break;
            case 'l':
                push(makeContainer(Node::List, popMark()));
                break;
            case 't':
                push(makeContainer(Node::Tuple, popMark()));
                break;
            case 0x85:
            case 0x86:
            case 0x87: {
                // The opcode gives the number of items: 0x86 is a pair. They are filled in from
                // the back, as the last item comes off the stack first.
                const size_t n = op - 0x84;
                std::vector<Entry> items(n);
                for (size_t i = n; i-- > 0;)
                    items[i] = pop();
                push(makeContainer(Node::Tuple, std::move(items)));
                break;
            }
            case 'd': {
                std::vector<Entry> kv = popMark();
                if (kv.size() % 2)
                    refuse(QStringLiteral("a dict with an odd number of items"));
                // Filled through setItem() and not made from the pairs directly, so that a key
                // given twice ends up once with its last value.
                auto d = makeContainer(Node::Dict, {});
                for (size_t i = 0; i < kv.size(); i += 2)
                    setItem(*d, kv[i], kv[i + 1]);
                push(std::move(d));
                break;
            }
            case 'a': {
                Entry v = pop();
                adopt(mutableTarget(Node::List, "APPEND"), std::move(v));
                break;
            }
            case 'e': {
                // Appends straight from the stack, without an intermediate list.
                if (marks.empty())
                    refuse(QStringLiteral("no mark on the stack"));
                const size_t m = marks.back();
                marks.pop_back();
                if (m == 0)
                    refuse(QStringLiteral("APPENDS without a list"));
                // The list lies directly below the mark. It is reached by position because the
                // items are still above it, where mutableTarget() would look, so the tests of kind
                // and freezing are made here.
                Entry &target = stack[m - 1];
                if (!target.node || target.node->kind != Node::List)
                    refuse(QStringLiteral("APPENDS on an object of the wrong kind"));
                if (target.node->frozen)
                    refuse(QStringLiteral("APPENDS on a container that is already part of another"));
                Node &l = *target.node;
                for (size_t i = m; i < stack.size(); ++i)
                    adopt(l, std::move(stack[i]));
                stack.resize(m);
                break;
            }
            case 's': {
                Entry v = pop();
                Entry k = pop();
                setItem(mutableTarget(Node::Dict, "SETITEM"), k, v);
                break;
            }
            case 'u': {
                // The pairs must leave the stack first, as the dict lies under them and
                // mutableTarget() takes the top. They are then set in order, so the last of equal
                // keys wins.
                std::vector<Entry> kv = popMark();
                if (kv.size() % 2)
                    refuse(QStringLiteral("SETITEMS with an odd number of items"));
                Node &d = mutableTarget(Node::Dict, "SETITEMS");
                for (size_t i = 0; i < kv.size(); i += 2)
                    setItem(d, kv[i], kv[i + 1]);
                break;
            }
            case 'p':
                memoPut(uint32_t(parseInt(line())));
                break;
            case 'q':
                memoPut(uint32_t(readUint(1)));
                break;
            case 'r':
                memoPut(uint32_t(readUint(4)));
                break;
            case 0x94:
                // MEMOIZE carries no index: the next number is the count of entries stored so far,
                // starting at 0.
                memoPut(uint32_t(memoDense.size() + memo.size()));
                break;
            case 'g':
                memoGet(uint32_t(parseInt(line())));
                break;
            case 'h':
                memoGet(uint32_t(readUint(1)));
                break;
            case 'j':
                memoGet(uint32_t(readUint(4)));
                break;
            case 'c': {
                const QString module = QString::fromLatin1(line());
                const QString name = QString::fromLatin1(line());
                pushGlobal(module, name);
                break;
            }
            case 0x93: {
                // The module was pushed before the name, so they come off in reverse order.
                Entry name = pop();
                Entry module = pop();
                pushGlobal(scalarOf(module, "the module name").toStr(), scalarOf(name, "the global name").toStr());
                break;
            }
            case 'R':
                reduce();
                break;
            case 'b':
                build();
                break;
            case 0x81:  // NEWOBJ
                if (admit == Admit::Frames) {
                    // Protocols 2-5 make a frame as DataFrame.__new__(DataFrame); BUILD fills it.
                    Entry args = pop();
                    Entry cls = pop();
                    // Exactly DataFrame with an empty argument tuple is taken. The frame is pushed
                    // unfinished, just as copyreg._reconstructor leaves it.
                    if (isGlobal(cls, Global::DataFrameType) && isKind(args, Node::Tuple) && args.node->items.empty()) {
                        push(pandasNode(Node::Frame));
                        break;
                    }
                    throw PickleRefused(
                        QStringLiteral("refused pickle: NEWOBJ of a class other than pandas.DataFrame"));
                }
                [[fallthrough]];
            case 'i':   // INST
            case 'o':   // OBJ
            case 0x92:  // NEWOBJ_EX
            case 0x82:  // EXT1
            case 0x83:  // EXT2
            case 0x84:  // EXT4
            case 'P':   // PERSID
            case 'Q':   // BINPERSID
                throw PickleRefused(QStringLiteral("refused pickle: opcode '%1' builds objects, which is not allowed")
                                        .arg(QString::fromLatin1(QByteArray(1, char(op)).toHex())));
            default:
                refuse(QStringLiteral("opcode 0x%1 is not allowed").arg(op, 2, 16, QLatin1Char('0')));
            }
        }
    }
};

// ---- writers ----

void textPut(QByteArray &out, int &memo)
{
    // The numbers run up from 0 through one pickle, so the same counter has to pass through all
    // nested calls. On reading, memoPut() then stays in its dense vector.
    out += 'p';
    out += QByteArray::number(memo++);
    out += '\n';
}

QByteArray rawUnicodeEscapeEncode(const QString &s)
{
    QByteArray out;
    // Works on whole code points, so a surrogate pair becomes one escape with eight digits: 1f600
    // is written as 0001f600 after the U.
    const QList<uint> cps = s.toUcs4();
    for (uint c : cps) {
        // The newline ends the argument of the V opcode and must not appear in it, and a bare
        // backslash before a u would be read as an escape. A newline goes out as a u escape with
        // the digits 000a.
        if (c == '\\' || c == '\n' || c == '\r' || c == 0 || c == 0x1a) {
            out += "\\u00";
            out += QByteArray::number(c, 16).rightJustified(2, '0');
        } else if (c < 0x100) {
            out += char(c);
        } else if (c < 0x10000) {
            out += "\\u" + QByteArray::number(c, 16).rightJustified(4, '0');
        } else {
            out += "\\U" + QByteArray::number(c, 16).rightJustified(8, '0');
        }
    }
    return out;
}

void writeText(QByteArray &out, const PyValue &v, int &memo, int depth);

// A numpy array in protocol 0, as numpy reduces it: _reconstruct(ndarray, (0,), b'b') and the
// state (1, shape, dtype, fortran, data), the data raw bytes or, for objects, the list of cells.
void writeArrayText(QByteArray &out, const QString &dtype, const std::vector<int64_t> &shape, const PyValue &data,
                    int &memo, int depth)
{
    // Each '(' opens a tuple that a later 't' closes. The arguments (ndarray, (0,), b'b') are
    // called by R; the state tuple then starts with 1 and stays open across shape, dtype and data
    // until the last 't', and 'b' applies it.
    out += "cnumpy.core.multiarray\n_reconstruct\n(cnumpy\nndarray\n(I0\nt";
    writeText(out, QByteArray("b"), memo, depth + 1);
    out += "tR(I1\n(";
    for (int64_t d : shape)
        out += 'I' + QByteArray::number(qlonglong(d)) + '\n';
    // The call dtype(name, False, True) and its state (3, order, None, None, None, -1, -1, flags),
    // with the eight entries build() asks for. Name and order are cut from one text such as '<f8',
    // so dtype must begin with its order sign.
    out += "tcnumpy\ndtype\n(";
    writeText(out, dtype.mid(1), memo, depth + 1);
    out += "I00\nI01\ntR(I3\n";
    writeText(out, dtype.left(1), memo, depth + 1);
    out += "NNNI-1\nI-1\n";
    out += dtype == QLatin1String("|O8") ? "I63\n" : "I0\n";  // numpy's flags of an object dtype
    out += "tbI00\n";
    writeText(out, data, memo, depth + 1);
    out += "tb";
}

// One column's cells as raw little-endian bytes (numeric kinds) or a list of cells (objects).
PyValue columnPayload(const ColumnData &c, QString &dtype)
{
    // Sets dtype along with the payload, and the two belong together. If another dtype throws
    // here, the output is already half-written, but it is a local buffer of pickleText() and goes
    // with the exception.
    switch (c.dtype) {
    case DType::Float64:
        dtype = QStringLiteral("<f8");
        return QByteArray(reinterpret_cast<const char *>(c.f64.data()), qsizetype(c.f64.size() * 8));
    case DType::Int64:
        dtype = QStringLiteral("<i8");
        return QByteArray(reinterpret_cast<const char *>(c.i64.data()), qsizetype(c.i64.size() * 8));
    case DType::Bool:
        dtype = QStringLiteral("|b1");
        return QByteArray(reinterpret_cast<const char *>(c.b.data()), qsizetype(c.b.size()));
    case DType::Object:
        dtype = QStringLiteral("|O8");
        return PyValue::list(c.obj);
    default:
        throw TypeError(
            QStringLiteral("a data frame column of dtype %1 is not stored in a pickle").arg(dtypeName(c.dtype)));
    }
}

// _new_Index of the index class pandas itself would make for these labels.
void writeIndexText(QByteArray &out, const Axis &axis, int &memo, int depth)
{
    out += "cpandas.core.indexes.base\n_new_Index\n(";
    const size_t n = axis.size();
    if (axis.isInt) {
        bool range = true;
        // Labels that count 0, 1, 2 up to n - 1 need no data and become RangeIndex(0, n, 1).
        // Without labels the loop leaves range true, which gives RangeIndex(0, 0, 1). Labels 0, 1,
        // 3 fail at the third and are written as an Int64Index.
        for (size_t i = 0; i < n && range; ++i)
            range = axis.ints[i] == int64_t(i);
        if (range) {
            out += "cpandas.core.indexes.range\nRangeIndex\n(d";
            writeText(out, QStringLiteral("name"), memo, depth + 1);
            out += "Ns";
            writeText(out, QStringLiteral("start"), memo, depth + 1);
            out += "I0\ns";
            writeText(out, QStringLiteral("stop"), memo, depth + 1);
            out += 'I' + QByteArray::number(qulonglong(n)) + "\ns";
            writeText(out, QStringLiteral("step"), memo, depth + 1);
            out += "I1\nstR";
            return;
        }
        out += "cpandas.core.indexes.numeric\nInt64Index\n(d";
        writeText(out, QStringLiteral("data"), memo, depth + 1);
        writeArrayText(out, QStringLiteral("<i8"), {int64_t(n)},
                       QByteArray(reinterpret_cast<const char *>(axis.ints.data()), qsizetype(n * 8)), memo, depth);
    } else {
        // all_of holds for an empty list, so without the test of n an empty label axis would be
        // written as floats; it goes out as an object Index instead. A single text among floats
        // also makes it an object Index.
        const bool floats =
            n > 0 && std::all_of(axis.labels.begin(), axis.labels.end(), [](const PyValue &v) { return v.isFloat(); });
        if (floats) {
            std::vector<double> values;
            for (const PyValue &v : axis.labels)
                values.push_back(v.toFloat());
            out += "cpandas.core.indexes.numeric\nFloat64Index\n(d";
            writeText(out, QStringLiteral("data"), memo, depth + 1);
            writeArrayText(out, QStringLiteral("<f8"), {int64_t(n)},
                           QByteArray(reinterpret_cast<const char *>(values.data()), qsizetype(n * 8)), memo, depth);
        } else {
            out += "cpandas.core.indexes.base\nIndex\n(d";
            writeText(out, QStringLiteral("data"), memo, depth + 1);
            writeArrayText(out, QStringLiteral("|O8"), {int64_t(n)}, PyValue::list(axis.labels), memo, depth);
        }
    }
    // The end shared by the three forms with data: 's' stores the array under 'data', the name is
    // set to None, 't' closes the arguments and R makes the call. The RangeIndex form has returned
    // with an end of its own.
    out += 's';
    writeText(out, QStringLiteral("name"), memo, depth + 1);
    out += "NstR";
}

// A data frame as pandas pickles it in protocol 0: copyreg._reconstructor(DataFrame, object,
// None) with the state {'_mgr': BlockManager(blocks, [columns, index]), ...}; one block per run of
// neighbouring columns of one dtype, as pandas accepts any split into blocks.
void writeFrameText(QByteArray &out, const FrameData &f, int &memo, int depth)
{
    // Tested before anything is written: the shapes and slices below come from the counts and not
    // from the data, so a missing label or a short column would give arrays that do not fill their
    // shape.
    if (f.columns.size() != f.data.size())
        throw ValueError(QStringLiteral("a frame needs one label per column"));
    for (const ColumnData &c : f.data)
        if (c.size() != f.rows())
            throw ValueError(QStringLiteral("a frame column of %1 values for %2 rows").arg(c.size()).arg(f.rows()));
    out += "ccopy_reg\n_reconstructor\n(cpandas.core.frame\nDataFrame\nc__builtin__\nobject\nNtR(d";
    writeText(out, QStringLiteral("_mgr"), memo, depth + 1);
    out += "cpandas.core.internals.managers\nBlockManager\n((";
    const size_t rows = f.rows();
    for (size_t c0 = 0; c0 < f.cols();) {
        // c0 up to but not including c1 is a run of one dtype. Columns f8, f8, i8, f8 give three
        // blocks, at 0 to 2, 2 to 3 and 3 to 4; the last cannot join the first, as the slice names
        // neighbouring positions.
        size_t c1 = c0 + 1;
        while (c1 < f.cols() && f.data[c1].dtype == f.data[c0].dtype)
            ++c1;
        QString dtype;
        PyValue payload;
        if (f.data[c0].dtype == DType::Object) {
            PyList cells;
            cells.reserve((c1 - c0) * rows);
            for (size_t c = c0; c < c1; ++c)
                cells.insert(cells.end(), f.data[c].obj.begin(), f.data[c].obj.end());
            // Called for the dtype name alone; the cells of the whole run were gathered above.
            columnPayload(f.data[c0], dtype);
            payload = PyValue::list(std::move(cells));
        } else {
            QByteArray bytes;
            // One column after the other is C order for an array of c1 - c0 by rows, the shape
            // written below.
            for (size_t c = c0; c < c1; ++c)
                bytes += columnPayload(f.data[c], dtype).toBytes();
            payload = bytes;
        }
        out += "cpandas._libs.internals\n_unpickle_block\n(";
        writeArrayText(out, dtype, {int64_t(c1 - c0), int64_t(rows)}, payload, memo, depth);
        // slice(c0, c1, 1) gives the columns of the block; the 2 after it is the number of
        // dimensions and ends the arguments of _unpickle_block.
        out += "c__builtin__\nslice\n(I" + QByteArray::number(qulonglong(c0)) + "\nI" +
               QByteArray::number(qulonglong(c1)) + "\nI1\ntRI2\ntR";
        c0 = c1;
    }
    // 't' closes the tuple of blocks, opened by the second parenthesis after BlockManager, and
    // '(l' starts the list of axes. A frame without columns gives an empty tuple here.
    out += "t(l";
    writeIndexText(out, f.columns, memo, depth);
    out += 'a';
    writeIndexText(out, f.index, memo, depth);
    // 'a' appends the index to the axes, 't' and R call BlockManager, and 's' stores the result
    // under '_mgr', the key that has waited on the stack since the start.
    out += "atRs";
    writeText(out, QStringLiteral("_typ"), memo, depth + 1);
    writeText(out, QStringLiteral("dataframe"), memo, depth + 1);
    out += 's';
    writeText(out, QStringLiteral("_metadata"), memo, depth + 1);
    out += "(ls";
    writeText(out, QStringLiteral("attrs"), memo, depth + 1);
    out += "(ds";
    writeText(out, QStringLiteral("_flags"), memo, depth + 1);
    out += "(d";
    writeText(out, QStringLiteral("allows_duplicate_labels"), memo, depth + 1);
    // True is stored in the flags, the flags in the state, and 'b' hands the state to the frame
    // made at the beginning.
    out += "I01\nssb";
}

void writeText(QByteArray &out, const PyValue &v, int &memo, int depth)
{
    // The bound the reader uses as well; it also ends the recursion.
    if (depth > kMaxDepth)
        throw ValueError(QStringLiteral("value nested too deeply to store"));
    switch (v.kind()) {
    case PyValue::Kind::None:
        out += 'N';
        break;
    case PyValue::Kind::Bool:
        out += v.toBool() ? "I01\n" : "I00\n";
        break;
    case PyValue::Kind::Int: {
        const int64_t i = v.toInt();
        if (i >= -0x80000000LL && i <= 0x7fffffffLL)
            out += 'I' + QByteArray::number(qlonglong(i)) + '\n';
        else
            out += 'L' + QByteArray::number(qlonglong(i)) + "L\n";
        break;
    }
    case PyValue::Kind::Float:
        out += 'F' + pyFloatRepr(v.toFloat()).toLatin1() + '\n';
        break;
    case PyValue::Kind::Str:
        out += 'V' + rawUnicodeEscapeEncode(v.toStr()) + '\n';
        textPut(out, memo);
        break;
    case PyValue::Kind::Bytes: {
        // Bytes are written as a call that encodes a Latin-1 text. b'b' takes five memo numbers in
        // this order: the function, the text, the codec name, the argument tuple and the result.
        out += "c_codecs\nencode\n";
        textPut(out, memo);
        out += '(';
        writeText(out, QString::fromLatin1(v.toBytes()), memo, depth + 1);
        writeText(out, QStringLiteral("latin1"), memo, depth + 1);
        out += 't';
        textPut(out, memo);
        out += 'R';
        textPut(out, memo);
        break;
    }
    case PyValue::Kind::List:
        // A list gets its memo number before its items do, and so does a dict.
        out += "(l";
        textPut(out, memo);
        for (const PyValue &c : v.items()) {
            writeText(out, c, memo, depth + 1);
            out += 'a';
        }
        break;
    case PyValue::Kind::Tuple:
        out += '(';
        for (const PyValue &c : v.items())
            writeText(out, c, memo, depth + 1);
        // A tuple exists only once 't' has closed it, so its number comes after those of its
        // items.
        out += 't';
        textPut(out, memo);
        break;
    case PyValue::Kind::Dict:
        out += "(d";
        textPut(out, memo);
        for (const auto &kv : v.dictItems()) {
            writeText(out, kv.first, memo, depth + 1);
            writeText(out, kv.second, memo, depth + 1);
            out += 's';
        }
        break;
    case PyValue::Kind::Array:
        throw TypeError(QStringLiteral("numpy arrays are not stored as text pickles"));
    case PyValue::Kind::Frame:
        writeFrameText(out, v.frame(), memo, depth);
        break;
    }
}

void binUint(QByteArray &out, uint64_t v, int n)
{
    for (int i = 0; i < n; ++i)
        out += char((v >> (8 * i)) & 0xff);
}

void binStr(QByteArray &out, const QString &s)
{
    const qsizetype n = s.size();
    if (n < 256) {
        // Most cells are short ASCII texts: copy them without an intermediate UTF-8 buffer.
        const ushort *p = s.utf16();
        bool ascii = true;
        for (qsizetype i = 0; i < n && ascii; ++i)
            ascii = p[i] < 0x80;
        if (ascii) {
            const qsizetype pos = out.size();
            // Opcode, length and then one byte per character. Below 256 characters the length fits
            // its single byte.
            out.resize(pos + 2 + n);
            char *d = out.data() + pos;
            d[0] = char(0x8c);
            d[1] = char(n);
            for (qsizetype i = 0; i < n; ++i)
                d[2 + i] = char(p[i]);
            return;
        }
    }
    const QByteArray u = s.toUtf8();
    // Now the bytes of UTF-8 count and not the characters: 200 letters of two bytes each take 400
    // and go to the form with a four-byte length.
    if (u.size() < 256) {
        out += char(0x8c);
        out += char(u.size());
    } else {
        out += 'X';
        binUint(out, uint64_t(u.size()), 4);
    }
    out += u;
}

void binInt(QByteArray &out, int64_t i)
{
    // The shortest fixed form that holds the value: 255 is K ff, 256 is M 00 01, and -1 is J with
    // four bytes of ff, as K and M are unsigned. Anything wider is a LONG1 of eight bytes, which
    // run() reads without sign extension.
    if (i >= 0 && i < 256) {
        out += 'K';
        out += char(i);
    } else if (i >= 0 && i < 65536) {
        out += 'M';
        binUint(out, uint64_t(i), 2);
    } else if (i >= INT32_MIN && i <= INT32_MAX) {
        out += 'J';
        binUint(out, uint64_t(uint32_t(int32_t(i))), 4);
    } else {
        out += char(0x8a);
        out += char(8);
        binUint(out, uint64_t(i), 8);
    }
}

void writeBinary(QByteArray &out, const PyValue &v, int depth);

void binTuple(QByteArray &out, const PyList &items, int depth)
{
    if (items.empty()) {
        out += ')';
        return;
    }
    // One to three items have opcodes of their own, 0x85 to 0x87, which need no mark: a pair gives
    // 0x84 + 2 = 0x86. More items are enclosed by '(' and 't'.
    if (items.size() > 3)
        out += '(';
    for (const PyValue &c : items)
        writeBinary(out, c, depth + 1);
    out += items.size() > 3 ? 't' : char(0x84 + items.size());
}

// The numpy reconstruct sequence of an array; `cells` gives the objects of an object array in
// C order, `data` the raw bytes of any other array.
void binArrayHead(QByteArray &out, const QString &dtype, const std::vector<int64_t> &shapeDims, bool fortran, int depth)
{
    binStr(out, QStringLiteral("numpy.core.multiarray"));
    binStr(out, QStringLiteral("_reconstruct"));
    out += char(0x93);
    binStr(out, QStringLiteral("numpy"));
    binStr(out, QStringLiteral("ndarray"));
    out += char(0x93);
    out += "K\x00";
    out += char(0x85);
    // The literal is split because C++ would read the digits of an unsplit 01b as the single byte
    // 1b.
    out += "C\x01"
           "b";
    out += char(0x87);
    out += 'R';
    // Opens the state tuple, which this function leaves open after the order flag. The caller must
    // add the data and then 't' and 'b', as binArray() and binObjectCells() do.
    out += '(';
    binInt(out, 1);
    PyList shape;
    for (int64_t d : shapeDims)
        shape.push_back(d);
    binTuple(out, shape, depth);
    binStr(out, QStringLiteral("numpy"));
    binStr(out, QStringLiteral("dtype"));
    out += char(0x93);
    QString name = dtype;
    // The dtype is taken apart because numpy wants the name in the call and the order in the
    // state: '<f8' gives 'f8' and '<'. Without a sign in front the order is '|'.
    QString order = QStringLiteral("|");
    if (name.startsWith(QLatin1Char('<')) || name.startsWith(QLatin1Char('>')) || name.startsWith(QLatin1Char('|'))) {
        order = name.left(1);
        name = name.mid(1);
    }
    binStr(out, name);
    out += char(0x89);
    out += char(0x88);
    out += char(0x87);
    out += 'R';
    out += '(';
    // The same eight entries of dtype state as in writeArrayText(), with 63 as the flags of an
    // object type.
    binInt(out, 3);
    binStr(out, order);
    out += "NNN";
    binInt(out, -1);
    binInt(out, -1);
    binInt(out, name.startsWith(QLatin1Char('O')) ? 63 : 0);
    out += 't';
    out += 'b';
    out += fortran ? char(0x88) : char(0x89);
}

void binObjectCells(QByteArray &out, size_t count, const std::function<PyValue(size_t)> &cell, int depth)
{
    out += ']';
    // Groups of 1000 between '(' and 'e', so a reader need not hold all cells on its stack: 2500
    // cells make three groups, the last of 500. With no cells the empty list stands alone. cell is
    // called once per index, in rising order.
    for (size_t i = 0; i < count; i += 1000) {
        out += '(';
        for (size_t j = i; j < std::min(count, i + 1000); ++j)
            writeBinary(out, cell(j), depth + 1);
        out += 'e';
    }
    // Closes and applies the state tuple that binArrayHead() left open.
    out += 't';
    out += 'b';
}

void binArray(QByteArray &out, const PyArray &a, int depth)
{
    binArrayHead(out, a.dtype, a.shape, a.fortranOrder, depth);
    if (a.kind() == 'O') {
        binObjectCells(
            out, a.objects.size(), [&](size_t i) { return a.objects[i]; }, depth);
        return;
    }
    // This opcode takes an eight-byte length, which is used for small arrays as well.
    out += char(0x8e);
    binUint(out, uint64_t(a.data.size()), 8);
    out += a.data;
    out += 't';
    out += 'b';
}

void writeBinary(QByteArray &out, const PyValue &v, int depth)
{
    if (depth > kMaxDepth)
        throw ValueError(QStringLiteral("value nested too deeply to store"));
    switch (v.kind()) {
    case PyValue::Kind::None:
        out += 'N';
        break;
    case PyValue::Kind::Bool:
        out += v.toBool() ? char(0x88) : char(0x89);
        break;
    case PyValue::Kind::Int:
        binInt(out, v.toInt());
        break;
    case PyValue::Kind::Float: {
        out += 'G';
        uint64_t bits;
        const double d = v.toFloat();
        std::memcpy(&bits, &d, 8);
        // High byte first, as the 'G' case of run() reads it.
        for (int i = 7; i >= 0; --i)
            out += char((bits >> (8 * i)) & 0xff);
        break;
    }
    case PyValue::Kind::Str:
        binStr(out, v.toStr());
        break;
    case PyValue::Kind::Bytes: {
        const QByteArray b = v.toBytes();
        out += 'B';
        binUint(out, uint64_t(b.size()), 4);
        out += b;
        break;
    }
    case PyValue::Kind::List:
        out += ']';
        // An empty list is complete with its opcode, so the mark and the append are left out;
        // dicts below do the same.
        if (!v.items().empty()) {
            out += '(';
            for (const PyValue &c : v.items())
                writeBinary(out, c, depth + 1);
            out += 'e';
        }
        break;
    case PyValue::Kind::Tuple:
        binTuple(out, v.items(), depth);
        break;
    case PyValue::Kind::Dict:
        out += '}';
        if (!v.dictItems().empty()) {
            out += '(';
            for (const auto &kv : v.dictItems()) {
                writeBinary(out, kv.first, depth + 1);
                writeBinary(out, kv.second, depth + 1);
            }
            out += 'u';
        }
        break;
    case PyValue::Kind::Array:
        binArray(out, v.ndarray(), depth);
        break;
    case PyValue::Kind::Frame:
        throw TypeError(QStringLiteral("data frames are stored as text pickles"));
    }
}

}  // namespace

// The machine lives for this call only, and the result holds none of its nodes. admit decides
// whether the names and the NEWOBJ form of a data frame are taken; all else is read alike.
PyValue unpickle(const QByteArray &data, Admit admit)
{
    Machine m(data, admit);
    return m.run();
}

// Looks at the last byte alone, the STOP opcode that ends a pickle. A plain text with a full stop
// at its end passes too, so this sorts candidates and unpickle() decides.
bool looksPickled(const QByteArray &data)
{
    return !data.isEmpty() && data.endsWith('.');
}

// Protocol 0. Data frames are taken, while a value that is or holds a numpy array throws
// TypeError.
QByteArray pickleText(const PyValue &value)
{
    QByteArray out;
    int memo = 0;
    writeText(out, value, memo, 0);
    out += '.';
    return out;
}

QByteArray pickleObjectArray(const std::vector<int64_t> &shape, const std::function<PyValue(size_t)> &cell,
                             size_t sizeHint)
{
    // A shape without dimensions gives one cell, and a zero dimension gives none. cell receives 0
    // to count - 1 in C order, the last dimension running fastest.
    size_t count = 1;
    for (int64_t d : shape)
        count *= size_t(d);
    QByteArray out;
    // An estimate for the buffer and nothing more: 16 bytes a cell beyond the hint, and 256 for
    // the head. A hint that is too small costs a reallocation, not a wrong result.
    out.reserve(qsizetype(sizeHint + 16 * count + 256));
    // Protocol 4 has to be announced, as the short text opcode 8c and the global opcode 93 used in
    // the head belong to it.
    out += char(0x80);
    out += char(4);
    binArrayHead(out, QStringLiteral("|O8"), shape, false, 0);
    binObjectCells(out, count, cell, 0);
    out += '.';
    return out;
}

// The counterpart of pickleText() for arrays: they may appear at any depth, while a data frame
// throws TypeError.
QByteArray pickleBinary(const PyValue &value)
{
    QByteArray out;
    out += char(0x80);
    out += char(4);
    writeBinary(out, value, 0);
    out += '.';
    return out;
}

}  // namespace tvn::h5
