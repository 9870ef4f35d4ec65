// The pickle reader's opcode loop, its protocol, mark and memo opcodes, and the value it hands out.
#include "h5/pickle_machine.h"
#include "h5/pytables.h"

#include <array>
#include <initializer_list>

namespace tvn::h5::pickle {

namespace {

// Runs a pickle stream from first opcode to STOP and hands out the result as a PyValue. unpickle
// makes a Machine for one stream; run reads an opcode, looks up its family in kFamilies and passes
// it to the handler, which works on the shared stack, marks and memo. At STOP the top entry
// becomes the value: a finished array or frame is moved out, anything else goes through toValue,
// which copies recursively. An opcode without a family is refused before a handler sees it.
enum class Family : unsigned char { None, Stop, Stack, Scalar, Container, Object };

// Every opcode the reader knows, by family; the rest are refused.
constexpr std::array<Family, 256> kFamilies = [] {
    // Value initialization sets the whole table to None, the enumerator with value 0, so an opcode
    // is refused unless it is put in a family below.
    std::array<Family, 256> t{};
    const auto put = [&t](std::initializer_list<unsigned char> ops, Family f) {
        for (const unsigned char op : ops)
            t[op] = f;
    };
    put({'.'}, Family::Stop);
    put({0x80, 0x95, '(', '0', '1', '2', 'p', 'q', 'r', 0x94, 'g', 'h', 'j'}, Family::Stack);
    put({'N', 0x88, 0x89, 'I', 'L', 'J',  'K',  'M', 0x8a, 0x8b, 'F', 'G',
         'S', 'T',  'U',  'V', 'X', 0x8c, 0x8d, 'B', 'C',  0x8e, 0x96},
        Family::Scalar);
    put({']', '}', ')', 'l', 't', 0x85, 0x86, 0x87, 'd', 'a', 'e', 's', 'u'}, Family::Container);
    put({'c', 0x93, 'R', 'b', 0x81, 'i', 'o', 0x92, 0x82, 0x83, 0x84, 'P', 'Q'}, Family::Object);
    return t;
}();

}  // namespace

// Copies an entry and what it refers to into a value of its own, as one node can be reached from
// several places through the memo. Nodes that are mere tools of the pickle, such as dtypes and
// blocks, are refused as data.
PyValue Machine::toValue(const Entry &e, int depth) const
{
    if (!e.node)
        return e.value;
    // Also ends the recursion for a list that contains itself, which the memo makes possible.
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
        // A dict node keeps keys and values alternating in one vector: four items are two pairs.
        // Pairs keep the stream's order, and equal keys are not merged here.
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

PyValue Machine::run()
{
    // a long stream (a text column's cells) is the file's bytes of its array: how far it got is told
    int64_t told = pos;
    // Counting from 1 keeps the first pass from reporting progress before anything has been read.
    for (size_t ops = 1;; ++ops) {
        if (ops % kCellsPerTell == 0) {
            tellArrayProgress(Transfer::Read, qint64(pos - told));
            told = pos;
        }
        if (remaining() <= 0)
            refuse(QStringLiteral("the stream ends without a STOP opcode"));
        const unsigned char op = static_cast<unsigned char>(*take(1));
        switch (kFamilies[op]) {
        case Family::Stop: {
            // Bytes after STOP are not read.
            Entry r = pop();
            if (isKind(r, Node::Array) && r.node->built && r.node->array) {
                // The top-level array is not needed any more: hand its cells over.
                PyArray a = std::move(*r.node->array);
                r.node->array.reset();
                return PyValue::array(std::move(a));
            }
            // Like the array above, the frame may be moved because nothing reads the node after
            // this return.
            if (isKind(r, Node::Frame) && r.node->built && r.node->pd->frame)
                return PyValue::frame(std::move(*r.node->pd->frame));
            return toValue(r, 0);
        }
        case Family::Stack:
            stackOp(op);
            break;
        case Family::Scalar:
            scalarOp(op);
            break;
        case Family::Container:
            containerOp(op);
            break;
        case Family::Object:
            objectOp(op);
            break;
        case Family::None:
            refuse(QStringLiteral("opcode 0x%1 is not allowed").arg(op, 2, 16, QLatin1Char('0')));
        }
    }
}

void Machine::stackOp(unsigned char op)
{
    switch (op) {
    case 0x80: {  // PROTO
        const uint64_t p = readUint(1);
        if (p > 5)
            refuse(QStringLiteral("unknown protocol %1").arg(p));
        break;
    }
    case 0x95: {  // FRAME
        // The length is only checked against what is left. The framed opcodes follow in the same
        // stream, and the loop reads them as usual.
        const uint64_t n = readUint(8);
        if (n > uint64_t(remaining()))
            refuse(QStringLiteral("a frame longer than the stream"));
        break;
    }
    case '(':
        // A mark is the stack height at this moment; the entries above it belong to the group that
        // a later opcode collects.
        marks.push_back(stack.size());
        break;
    case '0':
        pop();
        break;
    case '1':
        popMark();
        break;
    case '2': {
        // Copied to a local first, because push may reallocate the stack and leave a reference
        // from top() dangling.
        Entry t = top();
        push(std::move(t));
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
        // MEMOIZE carries no index; it uses the number of entries so far, which are split over two
        // stores. With three in memoDense and one in memo the next index is 4.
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
    }
}

}  // namespace tvn::h5::pickle

namespace tvn::h5 {

// The machine lives only for this call. A PickleRefused is not caught here and reaches the caller.
PyValue unpickle(const QByteArray &data, Admit admit)
{
    pickle::Machine m(data, admit);
    return m.run();
}

// A cheap hint, not a check: a pickle ends with the STOP opcode '.', but so does a sentence. Only
// unpickle tells whether the stream can be read.
bool looksPickled(const QByteArray &data)
{
    return !data.isEmpty() && data.endsWith('.');
}

}  // namespace tvn::h5
