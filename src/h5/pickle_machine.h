#pragma once
// The decoding machine of the pickle reader: its objects, stack and memo, and the limits every
// opcode family checks. The families live in files of their own: pickle_read.cpp (the opcode loop,
// protocol, marks and memo), pickle_scalars.cpp, pickle_containers.cpp, pickle_objects.cpp (the
// whitelisted globals and their calls) and pickle_frames.cpp (the parts of a pandas frame).
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <unordered_map>
#include <vector>

#include <QByteArray>
#include <QHash>
#include <QString>

#include "base/errors.h"
#include "h5/frame.h"
#include "h5/pickle.h"
#include "h5/pyvalue.h"

namespace tvn::h5::pickle {

// Containers nested deeper than this are refused (a data file never needs it, and it keeps every
// later walk over the value shallow).
constexpr int kMaxDepth = 200;

[[noreturn]] inline void refuse(const QString &why)
{
    throw FormatError(QStringLiteral("refused pickle: %1").arg(why));
}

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

// One object of the decoding machine. Containers stay mutable only until they are placed inside
// another object; after that they are frozen, which rules out cycles.
struct Node;
using NodePtr = std::shared_ptr<Node>;

// A stack, memo or container slot: a plain value, or an object of the machine. Plain values need
// no node of their own, which keeps long lists of texts cheap.
struct Entry {
    PyValue value;
    NodePtr node;
    Entry() = default;
    Entry(PyValue v) : value(std::move(v)) {}
    Entry(NodePtr n) : node(std::move(n)) {}
};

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
    QChar byteOrder = QLatin1Char('|');
    std::unique_ptr<PyArray> array;  // Array: filled by BUILD
    bool built = false;
    bool frozen = false;
    bool consumed = false;  // a list whose cells moved into an array
    int depth = 0;
    int64_t size = 1;    // number of values when expanded
    QString text;        // Delta, Zone: str() of the value
    int64_t micros = 0;  // Delta: the whole difference in microseconds
    QString offset;      // Zone: the UTC offset as a datetime prints it ("+02:00")
    // Slice: start, stop, step. Block: its column positions, the values array node.
    // Index: the labels. Manager and Frame: the frame.
    struct Pandas {
        int64_t start = 0, stop = 0, step = 1;
        std::vector<int64_t> placement;
        std::shared_ptr<Node> values;
        Axis axis;
        std::unique_ptr<FrameData> frame;
    };
    std::unique_ptr<Pandas> pd;
};

inline bool isKind(const Entry &e, Node::Kind k)
{
    return e.node && e.node->kind == k;
}

// Integers wider than 64 bits, as decimal text.
QString wideIntegerText(const char *p, int64_t n);

struct Machine {
    // Nodes come from one arena released with the machine (declared first: destroyed last).
    std::pmr::monotonic_buffer_resource arena;
    std::pmr::polymorphic_allocator<Node> alloc{&arena};
    NodePtr newNode() { return std::allocate_shared<Node>(alloc); }

    const QByteArray &in;
    int64_t pos = 0;
    std::vector<Entry> stack;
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

    void spendFrameCells(int64_t n)
    {
        frameCells += n;
        if (n < 0 || frameCells > sizeLimit)
            refuse(QStringLiteral("the data frames expand far beyond the size of the stream"));
    }

    Machine(const QByteArray &data, Admit a) : in(data), sizeLimit(4 * int64_t(data.size()) + 1024), admit(a) {}

    int64_t remaining() const { return in.size() - pos; }
    const char *take(int64_t n)
    {
        if (n < 0 || n > remaining())
            refuse(QStringLiteral("the stream ends early or announces %1 bytes it does not hold").arg(n));
        const char *p = in.constData() + pos;
        pos += n;
        return p;
    }
    uint64_t readUint(int n)
    {
        const unsigned char *p = reinterpret_cast<const unsigned char *>(take(n));
        uint64_t v = 0;
        for (int i = n - 1; i >= 0; --i)
            v = (v << 8) | p[i];
        return v;
    }
    QByteArray line()
    {
        const int64_t end = in.indexOf('\n', pos);
        if (end < 0)
            refuse(QStringLiteral("the stream ends inside a text argument"));
        QByteArray l = in.mid(pos, end - pos);
        pos = end + 1;
        return l;
    }

    Entry pop()
    {
        if (stack.empty() || (!marks.empty() && stack.size() <= marks.back()))
            refuse(QStringLiteral("stack underflow"));
        Entry n = std::move(stack.back());
        stack.pop_back();
        return n;
    }
    Entry &top()
    {
        if (stack.empty() || (!marks.empty() && stack.size() <= marks.back()))
            refuse(QStringLiteral("stack underflow"));
        return stack.back();
    }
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
        if (!entry.node) {
            if (++parent.size > sizeLimit)
                refuse(QStringLiteral("the value expands far beyond the size of the stream"));
            parent.items.push_back(std::move(entry));
            return;
        }
        const NodePtr &child = entry.node;
        if (child->consumed)
            refuse(QStringLiteral("a list used after it became the cells of an array"));
        if ((child->kind == Node::GlobalRef || child->kind == Node::Dtype) && parent.kind != Node::Tuple)
            refuse(QStringLiteral("a numpy type object used as data"));
        if (child.get() == &parent)
            refuse(QStringLiteral("a container that contains itself"));
        child->frozen = true;
        parent.depth = std::max(parent.depth, child->depth + 1);
        if (parent.depth > kMaxDepth)
            refuse(QStringLiteral("nesting deeper than %1 levels").arg(kMaxDepth));
        parent.size += child->size;
        if (parent.size > sizeLimit)
            refuse(QStringLiteral("the value expands far beyond the size of the stream"));
        parent.items.push_back(std::move(entry));
    }
    NodePtr makeContainer(Node::Kind kind, std::vector<Entry> items)
    {
        auto n = newNode();
        n->kind = kind;
        n->items.reserve(items.size());
        for (auto &c : items)
            adopt(*n, std::move(c));
        return n;
    }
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
        if (idx < memoDense.size() && memoSet[idx]) {
            push(memoDense[idx]);
            return;
        }
        auto it = memo.find(idx);
        if (it == memo.end())
            refuse(QStringLiteral("memo entry %1 was never stored").arg(idx));
        push(it->second);
    }

    static int64_t parseInt(const QByteArray &text);

    static QString rawUnicodeEscape(const QByteArray &b);

    // Python 2 string literal (repr) as the 'S' opcode carries it.
    static QByteArray unquote(const QByteArray &l);

    Global lookup(const QString &module, const QString &name);
    void pushGlobal(const QString &module, const QString &name);

    static const PyValue &scalarOf(const Entry &n, const char *what);

    static QString dtypeString(const Node &d);

    void reduce();

    // ---- the parts of a pickled data frame ----

    static bool isGlobal(const Entry &e, Global g) { return isKind(e, Node::GlobalRef) && e.node->global == g; }

    NodePtr pandasNode(Node::Kind kind);

    static int64_t intArg(const Entry &e, const char *what);

    // A built numpy array of the given dimensions, or a refusal naming `what`.
    static const PyArray &arrayArg(const Entry &e, size_t dims, const char *what);

    NodePtr pandasCall(Global g, const std::vector<Entry> &a);

    std::vector<int64_t> dimensions(const Node &shape) const;

    // _new_Index(cls, {'data': array, 'name': None}) and _new_Index(RangeIndex, {'name', 'start',
    // 'stop', 'step'}). Index names are dropped: the store's frames carry none.
    NodePtr newIndex(const std::vector<Entry> &a);

    // BlockManager(blocks, [columns, index]): every column placed by exactly one block, every
    // block as long as the index.
    NodePtr blockManager(const std::vector<Entry> &a);

    // Column j of a (k x rows) block, in whichever memory order the block was stored.
    static ColumnData blockColumn(const PyArray &v, size_t j, size_t k, size_t rows);

    // The state of a DataFrame: {'_mgr': BlockManager, '_typ': 'dataframe', '_metadata': [...],
    // 'attrs': {...}, '_flags': {...}}. Metadata, attributes and flags carry nothing the store keeps.
    void buildFrame(Node &obj, const Entry &state);

    // datetime, date and time from the packed state Python pickles: (bytes,) without a time zone.
    static QString dateTimeText(Global g, const std::vector<Entry> &a);

    void build();

    PyValue toValue(const Entry &e, int depth) const;

    // Python dict semantics: a key given again replaces the value in its place.
    struct KeyHash {
        size_t operator()(const QString &k) const { return qHash(k); }
    };
    std::unordered_map<const Node *, std::unordered_map<QString, size_t, KeyHash>> dictIndex;

    static QString keyOf(const Entry &k);
    void setItem(Node &d, const Entry &key, const Entry &value);

    // The decoding: one opcode after the other, each handled by its family below.
    PyValue run();
    // Protocol, frame, mark and memo opcodes.
    void stackOp(unsigned char op);
    // None, truth values, integers, floats, texts and bytes.
    void scalarOp(unsigned char op);
    // Lists, tuples and dicts: empty, from the marked items, and filled in place.
    void containerOp(unsigned char op);
    // Globals and calls of them (the whitelist), BUILD, and the refused object opcodes.
    void objectOp(unsigned char op);
};

}  // namespace tvn::h5::pickle
