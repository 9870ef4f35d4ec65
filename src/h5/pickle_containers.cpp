// The container opcodes of the pickle reader: lists, tuples and dicts.
#include "h5/pickle_machine.h"

#include "base/pyrepr.h"

namespace tvn::h5::pickle {

// Builds lists, tuples and dicts from the machine's stack, either whole from marked or counted
// items or by filling the container left on top. Each item enters through adopt, which adds up
// sizes, limits the depth and freezes children, so a container can be changed only until it sits
// inside another. Dict items go through setItem, which recognises a repeated key by the text keyOf
// gives it.
QString Machine::keyOf(const Entry &k)
{
    if (k.node)
        refuse(QStringLiteral("a dict key that is not a plain value"));
    const PyValue &v = k.value;
    switch (v.kind()) {
    case PyValue::Kind::Bool:
    case PyValue::Kind::Int:
        return QStringLiteral("n") + QString::number(v.toInt());
    case PyValue::Kind::Float: {
        // Python treats 1, 1.0 and True as one key, so all three become n1, while 1.5 falls
        // through to the f form. The bound lies below 2^63, which keeps the cast to int64_t
        // defined.
        const double d = v.toFloat();
        if (std::abs(d) < 9.0e18 && d == double(int64_t(d)))
            return QStringLiteral("n") + QString::number(int64_t(d));
        return QStringLiteral("f") + pyFloatRepr(d);
    }
    default:
        return QString(QLatin1Char(char('a' + int(v.kind())))) + v.repr();
    }
}

void Machine::setItem(Node &d, const Entry &key, const Entry &value)
{
    auto &index = dictIndex[&d];
    const QString k = keyOf(key);
    auto it = index.find(k);
    if (it != index.end()) {
        adopt(d, value);  // accounts for limits; then move into place
        // Setting a to 3 in [a, 1, b, 2] has just given [a, 1, b, 2, 3]; the 3 now moves to slot 1
        // and the tail goes.
        d.items[it->second + 1] = d.items.back();
        d.items.pop_back();
        return;
    }
    // The item count before adopting is the slot the key is about to take, so this comes first.
    index.emplace(k, d.items.size());
    adopt(d, key);
    adopt(d, value);
}

void Machine::containerOp(unsigned char op)
{
    switch (op) {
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
        const size_t n = op - 0x84;
        std::vector<Entry> items(n);
        // The last item is on top, so filling from the back restores the order.
        for (size_t i = n; i-- > 0;)
            items[i] = pop();
        push(makeContainer(Node::Tuple, std::move(items)));
        break;
    }
    case 'd': {
        std::vector<Entry> kv = popMark();
        if (kv.size() % 2)
            refuse(QStringLiteral("a dict with an odd number of items"));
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
        // m is the slot of the first marked item; the list to fill lies just below.
        const size_t m = marks.back();
        marks.pop_back();
        if (m == 0)
            refuse(QStringLiteral("APPENDS without a list"));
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
        std::vector<Entry> kv = popMark();
        if (kv.size() % 2)
            refuse(QStringLiteral("SETITEMS with an odd number of items"));
        Node &d = mutableTarget(Node::Dict, "SETITEMS");
        for (size_t i = 0; i < kv.size(); i += 2)
            setItem(d, kv[i], kv[i + 1]);
        break;
    }
    }
}

}  // namespace tvn::h5::pickle
