// Files that scripts asked for (XML.load, LoadVars.load, loadVariables)
// arrive on a later tick: the host reads them (only from the movie's own
// folder) and the object hears of the result.

#include "Services.h"

namespace velmora::swf::script {

// Characters beyond U+10FFFF are left out.
void appendUtf8(std::string& out, unsigned cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        // Two bytes: U+00E9 becomes C3 A9, with the top bits in the first byte and the low six in
        // the second.
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        // Three bytes: U+20AC becomes E2 82 AC.
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x110000) {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

namespace {

// Starts at index 2 because the caller has already recognised the byte order mark there. An odd
// byte at the end is ignored, and a zero unit ends the text.
std::string fromUtf16(const std::vector<std::uint8_t>& b, bool bigEndian)
{
    std::string out;
    for (std::size_t i = 2; i + 1 < b.size(); i += 2) {
        unsigned u = bigEndian ? (b[i] << 8 | b[i + 1]) : (b[i + 1] << 8 | b[i]);
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < b.size()) {
            unsigned lo = bigEndian ? (b[i + 2] << 8 | b[i + 3]) : (b[i + 3] << 8 | b[i + 2]);
            if (lo >= 0xDC00 && lo < 0xE000) {
                // A surrogate pair joins into one character: D83D DE00 gives 0x10000 + 0xF400 +
                // 0x200 = U+1F600. The extra step of 2 skips the low half.
                appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                i += 2;
                continue;
            }
        }
        if (u == 0)
            break;
        appendUtf8(out, u);
    }
    return out;
}

void deliver(Interpreter& in, const PendingLoad& load, const LoadedFile& file)
{
    Object* target = load.target;
    if (load.kind == LoadKind::ClipVariables) {
        // A clip hears nothing of a failed load and keeps its variables as they were. The other
        // kinds are told through onData.
        if (!file.ok || !target->clip)
            return;
        decodeVariables(in, target, loadedText(file.bytes));
        return;
    }
    double size = file.ok ? static_cast<double>(file.bytes.size()) : 0.0;
    // Both sizes are stored before onData runs, so its handlers can already read them. They are
    // always equal, and 0 after a failure.
    target->define("_bytesLoaded", size, DontEnum);
    target->define("_bytesTotal", size, DontEnum);
    callMethod(in, target, "onData", { file.ok ? Value(loadedText(file.bytes)) : Value() });
}

}

// The byte order mark picks the decoding: FF FE or FE FF means UTF-16, which is converted to
// UTF-8. Otherwise the bytes are kept as they stand, less a leading EF BB BF.
std::string loadedText(const std::vector<std::uint8_t>& b)
{
    if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE)
        return fromUtf16(b, false);
    if (b.size() >= 2 && b[0] == 0xFE && b[1] == 0xFF)
        return fromUtf16(b, true);
    std::size_t start = b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF ? 3 : 0;
    std::string text(b.begin() + static_cast<std::ptrdiff_t>(start), b.end());
    // The text ends at its first zero byte, as script strings do.
    if (auto zero = text.find('\0'); zero != std::string::npos)
        text.resize(zero);
    return text;
}

void runLoads(Interpreter& in, Services& s, double now)
{
    // Due loads are moved out of the queue before any is delivered, because a handler may queue
    // another load and so change s.loads.
    std::vector<PendingLoad> ready;
    std::erase_if(s.loads, [&](const PendingLoad& l) {
        // A load stamped with the current time stays queued until the clock has moved on, so a
        // request is not answered within the same tick.
        if (l.startedAt >= now)
            return false;
        ready.push_back(l);
        return true;
    });
    for (const auto& load : ready) {
        LoadedFile file = in.host().loadFile(load.url);
        in.runGuarded([&] { deliver(in, load, file); });
    }
}

}
