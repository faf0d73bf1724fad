// Any bytes given to the compound-file reader give a tree or an error; a tree
// that was read writes and reads back the same.

#include "platform/storage/cfbformat.h"

#include <cstdlib>
#include <functional>

namespace {

bool same(const cfb::Node& a, const cfb::Node& b)
{
    if (a.isStorage != b.isStorage || a.data != b.data || a.children.size() != b.children.size())
        return false;
    for (size_t i = 0; i < a.children.size(); ++i)
        if (a.children[i]->name != b.children[i]->name || !same(*a.children[i], *b.children[i]))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray image(reinterpret_cast<const char*>(data), qsizetype(size));
    const cfb::ParseResult r = cfb::parse(image);
    if (r.error != cfb::ParseError::None)
        return 0;
    // Names the writer cannot store (too long) are cut; only compare when all fit.
    const QByteArray again = cfb::serialize(*r.root);
    const cfb::ParseResult back = cfb::parse(again);
    if (back.error != cfb::ParseError::None)
        abort();
    std::function<bool(const cfb::Node&)> fits = [&](const cfb::Node& n) {
        for (const auto& c : n.children)
            if (c->name.size() > 31 || !fits(*c))
                return false;
        return true;
    };
    if (fits(*r.root) && !same(*r.root, *back.root))
        abort();
    return 0;
}
