// flash.utils.ByteArray: a growable byte buffer with a read/write position,
// either byte order, UTF-8 and other text encodings, AMF values, and
// compression (zlib, raw deflate, LZMA). Reading past the end raises
// EOFError (#2030) without moving the position.

#include "ByteArray.h"
#include "Helpers.h"
#include "../display/Amf3.h"

#include <cstring>
#include <lzma.h>
#include <zlib.h>

namespace velmora::swf::avm2 {

namespace {

// The largest array a script may make: lengths are 32-bit, and the heap
// budget bounds it further.
constexpr std::size_t kMaxLength = 0xFFFFFFFFu;

ByteArrayObject* self(Vm& vm, const Value& v)
{
    return thisAs<ByteArrayObject>(vm, v, ObjectKind::ByteArray, "flash.utils.ByteArray");
}

// A class that SymbolClass links to embedded data (DefineBinaryData)
// starts with those bytes.
Object* make(Vm& vm, ClassObject* cls)
{
    auto* b = vm.allocate<ByteArrayObject>();
    b->kind = ObjectKind::ByteArray;
    if (!vm.binaryData.empty())
        for (ClassObject* c = cls; c; c = c->base)
            if (auto id = vm.symbolOfClass(c))
                if (auto it = vm.binaryData.find(*id); it != vm.binaryData.end()) {
                    vm.charge(it->second.size());
                    b->bytes = it->second;
                    break;
                }
    return b;
}

[[noreturn]] void endOfFile(Vm& vm)
{
    vm.throwNamedError("flash.errors::EOFError", 2030, "End of file was encountered.");
}

// The bytes [position, position + n), or EOFError.
const std::uint8_t* take(Vm& vm, ByteArrayObject* b, std::size_t n)
{
    if (b->position > b->bytes.size() || b->bytes.size() - b->position < n)
        endOfFile(vm);
    const std::uint8_t* p = b->bytes.data() + b->position;
    b->position += std::uint32_t(n);
    return p;
}

// Room for n bytes at the position (growing the array), then advances.
std::uint8_t* put(Vm& vm, ByteArrayObject* b, std::size_t n)
{
    std::size_t end = std::size_t(b->position) + n;
    if (end > kMaxLength)
        vm.throwError(ErrorType::RangeError, 1506, "The specified range is invalid.");
    if (end > b->bytes.size())
        resizeByteArray(vm, b, end);
    std::uint8_t* p = b->bytes.data() + b->position;
    b->position = std::uint32_t(end);
    return p;
}

std::uint64_t readUnsigned(Vm& vm, ByteArrayObject* b, int n)
{
    const std::uint8_t* p = take(vm, b, std::size_t(n));
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i)
        v |= std::uint64_t(p[b->littleEndian ? i : n - 1 - i]) << (8 * i);
    return v;
}

void writeUnsigned(Vm& vm, ByteArrayObject* b, std::uint64_t v, int n)
{
    std::uint8_t* p = put(vm, b, std::size_t(n));
    for (int i = 0; i < n; ++i)
        p[b->littleEndian ? i : n - 1 - i] = std::uint8_t(v >> (8 * i));
}

// Bytes as text: a byte-order mark picks UTF-8 or UTF-16; the text ends at
// the first NUL; a byte that is not valid UTF-8 stands for itself.
enum class Text : std::uint8_t { EndsAtNul, Whole };

std::string decodeText(const std::uint8_t* p, std::size_t n, bool allowUtf16Bom, Text extent = Text::EndsAtNul)
{
    if (allowUtf16Bom && n >= 2 && ((p[0] == 0xFE && p[1] == 0xFF) || (p[0] == 0xFF && p[1] == 0xFE))) {
        bool big = p[0] == 0xFE;
        std::u16string s;
        for (std::size_t i = 2; i + 1 < n; i += 2) {
            char16_t c = big ? char16_t((p[i] << 8) | p[i + 1]) : char16_t((p[i + 1] << 8) | p[i]);
            if (!c && extent == Text::EndsAtNul)
                break;
            s += c;
        }
        return toUtf8(s);
    }
    std::size_t i = 0;
    if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        i = 3;
    std::string out;
    out.reserve(n - i);
    while (i < n && (p[i] || extent == Text::Whole)) {
        std::uint8_t c = p[i];
        int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        bool ok = extra >= 0 && i + std::size_t(extra) < n;
        for (int k = 1; ok && k <= extra; ++k)
            ok = (p[i + std::size_t(k)] & 0xC0) == 0x80;
        if (ok) {
            out.append(reinterpret_cast<const char*>(p + i), std::size_t(extra) + 1);
            i += std::size_t(extra) + 1;
        } else {
            // The byte alone, as the Latin-1 character of that code.
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
            ++i;
        }
    }
    return out;
}

bool isLatin1Charset(std::string cs)
{
    for (char& c : cs)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return cs == "iso-8859-1" || cs == "latin1" || cs == "us-ascii" || cs == "ascii" || cs == "windows-1252";
}

Value getLength(Vm& vm, Value s, Args) { return Value::uinteger(std::uint32_t(self(vm, s)->bytes.size())); }
Value setLength(Vm& vm, Value s, Args a)
{
    ByteArrayObject* b = self(vm, s);
    resizeByteArray(vm, b, vm.toUint32(arg(a, 0)));
    if (b->position > b->bytes.size())
        b->position = std::uint32_t(b->bytes.size());
    return Value();
}
Value getPosition(Vm& vm, Value s, Args) { return Value::uinteger(self(vm, s)->position); }
Value setPosition(Vm& vm, Value s, Args a)
{
    self(vm, s)->position = vm.toUint32(arg(a, 0));
    return Value();
}
Value bytesAvailable(Vm& vm, Value s, Args)
{
    ByteArrayObject* b = self(vm, s);
    return Value::uinteger(b->position < b->bytes.size() ? std::uint32_t(b->bytes.size() - b->position) : 0);
}
Value getEndian(Vm& vm, Value s, Args) { return vm.str(self(vm, s)->littleEndian ? "littleEndian" : "bigEndian"); }
Value setEndian(Vm& vm, Value s, Args a)
{
    ByteArrayObject* b = self(vm, s);
    std::string e = vm.toStdString(arg(a, 0));
    if (e == "littleEndian")
        b->littleEndian = true;
    else if (e == "bigEndian")
        b->littleEndian = false;
    else
        vm.throwError(ErrorType::ArgumentError, 2008, "Parameter type must be one of the accepted values.");
    return Value();
}

Value readBoolean(Vm& vm, Value s, Args) { return Value::boolean(*take(vm, self(vm, s), 1) != 0); }
Value readByte(Vm& vm, Value s, Args) { return Value::integer(std::int8_t(*take(vm, self(vm, s), 1))); }
Value readUnsignedByte(Vm& vm, Value s, Args) { return Value::integer(*take(vm, self(vm, s), 1)); }
Value readShort(Vm& vm, Value s, Args) { return Value::integer(std::int16_t(readUnsigned(vm, self(vm, s), 2))); }
Value readUnsignedShort(Vm& vm, Value s, Args) { return Value::integer(std::int32_t(readUnsigned(vm, self(vm, s), 2))); }
Value readInt(Vm& vm, Value s, Args) { return Value::integer(std::int32_t(std::uint32_t(readUnsigned(vm, self(vm, s), 4)))); }
Value readUnsignedInt(Vm& vm, Value s, Args) { return Value::uinteger(std::uint32_t(readUnsigned(vm, self(vm, s), 4))); }
Value readFloat(Vm& vm, Value s, Args)
{
    std::uint32_t bits = std::uint32_t(readUnsigned(vm, self(vm, s), 4));
    float f;
    std::memcpy(&f, &bits, 4);
    return Value::number(double(f));
}
Value readDouble(Vm& vm, Value s, Args)
{
    std::uint64_t bits = readUnsigned(vm, self(vm, s), 8);
    double d;
    std::memcpy(&d, &bits, 8);
    return Value::number(d);
}
Value readUTFBytesOf(Vm& vm, ByteArrayObject* b, std::size_t n)
{
    const std::uint8_t* p = take(vm, b, n);
    return Value::string(vm.newString(decodeText(p, n, false)));
}
Value readUTF(Vm& vm, Value s, Args)
{
    ByteArrayObject* b = self(vm, s);
    std::uint32_t start = b->position;
    std::size_t n = std::size_t(readUnsigned(vm, b, 2));
    if (b->bytes.size() - b->position < n) {
        b->position = start;
        endOfFile(vm);
    }
    return readUTFBytesOf(vm, b, n);
}
Value readUTFBytes(Vm& vm, Value s, Args a) { return readUTFBytesOf(vm, self(vm, s), vm.toUint32(arg(a, 0))); }
Value readMultiByte(Vm& vm, Value s, Args a)
{
    ByteArrayObject* b = self(vm, s);
    std::size_t n = vm.toUint32(arg(a, 0));
    if (!isLatin1Charset(vm.toStdString(arg(a, 1))))
        return readUTFBytesOf(vm, b, n);
    const std::uint8_t* p = take(vm, b, n);
    std::u16string text;
    for (std::size_t i = 0; i < n && p[i]; ++i)
        text += char16_t(p[i]);
    return Value::string(vm.newString(toUtf8(text)));
}

// readBytes(target, offset = 0, length = 0): length 0 reads all that is left.
Value readBytes(Vm& vm, Value s, Args a)
{
    ByteArrayObject* b = self(vm, s);
    ByteArrayObject* target = asByteArray(arg(a, 0));
    if (!target)
        vm.throwError(ErrorType::TypeError, 2007, "Parameter bytes must be non-null.");
    std::uint32_t offset = vm.toUint32(arg(a, 1));
    std::size_t available = b->position < b->bytes.size() ? b->bytes.size() - b->position : 0;
    std::size_t length = vm.toUint32(arg(a, 2));
    if (length == 0)
        length = available;
    if (length > available)
        endOfFile(vm);
    if (std::size_t(offset) + length > kMaxLength)
        vm.throwError(ErrorType::RangeError, 2006, "The supplied index is out of bounds.");
    std::vector<std::uint8_t> copy(b->bytes.begin() + b->position, b->bytes.begin() + b->position + std::ptrdiff_t(length));
    b->position += std::uint32_t(length);
    if (std::size_t(offset) + length > target->bytes.size())
        resizeByteArray(vm, target, std::size_t(offset) + length);
    std::copy(copy.begin(), copy.end(), target->bytes.begin() + offset);
    return Value();
}

Value writeBoolean(Vm& vm, Value s, Args a)
{
    *put(vm, self(vm, s), 1) = vm.toBoolean(arg(a, 0)) ? 1 : 0;
    return Value();
}
Value writeByte(Vm& vm, Value s, Args a)
{
    *put(vm, self(vm, s), 1) = std::uint8_t(vm.toInt32(arg(a, 0)));
    return Value();
}
Value writeShort(Vm& vm, Value s, Args a)
{
    writeUnsigned(vm, self(vm, s), std::uint32_t(vm.toInt32(arg(a, 0))), 2);
    return Value();
}
Value writeInt(Vm& vm, Value s, Args a)
{
    writeUnsigned(vm, self(vm, s), std::uint32_t(vm.toInt32(arg(a, 0))), 4);
    return Value();
}
Value writeUnsignedInt(Vm& vm, Value s, Args a)
{
    writeUnsigned(vm, self(vm, s), vm.toUint32(arg(a, 0)), 4);
    return Value();
}
Value writeFloat(Vm& vm, Value s, Args a)
{
    float f = float(vm.toNumber(arg(a, 0)));
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    writeUnsigned(vm, self(vm, s), bits, 4);
    return Value();
}
Value writeDouble(Vm& vm, Value s, Args a)
{
    double d = vm.toNumber(arg(a, 0));
    std::uint64_t bits;
    std::memcpy(&bits, &d, 8);
    writeUnsigned(vm, self(vm, s), bits, 8);
    return Value();
}
Value writeUTFBytes(Vm& vm, Value s, Args a)
{
    const std::string& text = vm.toString(arg(a, 0))->utf8;
    std::uint8_t* p = put(vm, self(vm, s), text.size());
    std::memcpy(p, text.data(), text.size());
    return Value();
}
Value writeUTF(Vm& vm, Value s, Args a)
{
    const std::string& text = vm.toString(arg(a, 0))->utf8;
    if (text.size() > 65535)
        vm.throwError(ErrorType::RangeError, 2006, "The supplied index is out of bounds.");
    ByteArrayObject* b = self(vm, s);
    writeUnsigned(vm, b, text.size(), 2);
    std::uint8_t* p = put(vm, b, text.size());
    std::memcpy(p, text.data(), text.size());
    return Value();
}
Value writeMultiByte(Vm& vm, Value s, Args a)
{
    if (!isLatin1Charset(vm.toStdString(arg(a, 1))))
        return writeUTFBytes(vm, s, a);
    std::u16string text = vm.toString(arg(a, 0))->utf16();
    std::uint8_t* p = put(vm, self(vm, s), text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        p[i] = text[i] < 0x100 ? std::uint8_t(text[i]) : std::uint8_t('?');
    return Value();
}
// writeBytes(source, offset = 0, length = 0): length 0 writes from offset to the end.
Value writeBytes(Vm& vm, Value s, Args a)
{
    ByteArrayObject* b = self(vm, s);
    ByteArrayObject* source = asByteArray(arg(a, 0));
    if (!source)
        vm.throwError(ErrorType::TypeError, 2007, "Parameter bytes must be non-null.");
    std::size_t offset = vm.toUint32(arg(a, 1));
    std::size_t length = vm.toUint32(arg(a, 2));
    std::size_t size = source->bytes.size();
    if (offset > size)
        offset = size;
    if (length == 0)
        length = size - offset;
    if (length > size - offset)
        vm.throwError(ErrorType::RangeError, 2006, "The supplied index is out of bounds.");
    std::vector<std::uint8_t> copy(source->bytes.begin() + std::ptrdiff_t(offset),
        source->bytes.begin() + std::ptrdiff_t(offset + length));
    std::uint8_t* p = put(vm, b, length);
    if (length)
        std::memcpy(p, copy.data(), length);
    return Value();
}

Value readObject(Vm& vm, Value s, Args)
{
    ByteArrayObject* b = self(vm, s);
    if (b->position >= b->bytes.size())
        endOfFile(vm);
    amf3::Reader reader(vm, b->bytes.data() + b->position, b->bytes.size() - b->position);
    std::optional<Value> v = reader.value();
    if (!v)
        endOfFile(vm);
    b->position += std::uint32_t(reader.position());
    return *v;
}
Value writeObject(Vm& vm, Value s, Args a)
{
    std::vector<std::uint8_t> out;
    amf3::write(vm, out, arg(a, 0));
    ByteArrayObject* b = self(vm, s);
    std::uint8_t* p = put(vm, b, out.size());
    if (!out.empty())
        std::memcpy(p, out.data(), out.size());
    return Value();
}

Value clear(Vm& vm, Value s, Args)
{
    ByteArrayObject* b = self(vm, s);
    resizeByteArray(vm, b, 0);
    b->bytes.shrink_to_fit();
    b->position = 0;
    return Value();
}

Value toStringMethod(Vm& vm, Value s, Args)
{
    ByteArrayObject* b = self(vm, s);
    return Value::string(vm.newString(decodeText(b->bytes.data(), b->bytes.size(), true, Text::Whole)));
}

enum class Codec : std::uint8_t { Zlib, Deflate, Lzma };

Codec codecOf(Vm& vm, const Value& v)
{
    if (v.isUndefined() || v.isNull())
        return Codec::Zlib;
    std::string name = vm.toStdString(v);
    if (name == "zlib")
        return Codec::Zlib;
    if (name == "deflate")
        return Codec::Deflate;
    if (name == "lzma")
        return Codec::Lzma;
    vm.throwError(ErrorType::ArgumentError, 2008, "Parameter algorithm must be one of the accepted values.");
}

bool zlibRun(const std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& out, bool compress, int windowBits,
    std::size_t limit)
{
    z_stream z {};
    int rc = compress ? deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY)
                      : inflateInit2(&z, windowBits);
    if (rc != Z_OK)
        return false;
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = uInt(in.size());
    std::uint8_t chunk[16384];
    bool ok = true;
    for (;;) {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        rc = compress ? deflate(&z, Z_FINISH) : inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
        if (rc == Z_STREAM_END)
            break;
        if (out.size() > limit || (rc != Z_OK && rc != Z_BUF_ERROR) || (rc == Z_BUF_ERROR && z.avail_in == 0 && !compress)) {
            ok = false;
            break;
        }
    }
    if (compress)
        deflateEnd(&z);
    else
        inflateEnd(&z);
    return ok;
}

// The ByteArray form of LZMA: 5 property bytes, the uncompressed length as
// 8 little-endian bytes, then the stream (the ".lzma" container).
bool lzmaRun(const std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& out, bool compress, std::size_t limit)
{
    lzma_stream z = LZMA_STREAM_INIT;
    lzma_ret rc;
    if (compress) {
        lzma_options_lzma options;
        lzma_lzma_preset(&options, LZMA_PRESET_DEFAULT);
        rc = lzma_alone_encoder(&z, &options);
    } else {
        rc = lzma_alone_decoder(&z, std::uint64_t(limit) + 1);
    }
    if (rc != LZMA_OK)
        return false;
    z.next_in = in.data();
    z.avail_in = in.size();
    std::uint8_t chunk[16384];
    bool ok = true;
    for (;;) {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        rc = lzma_code(&z, LZMA_FINISH);
        out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
        if (rc == LZMA_STREAM_END)
            break;
        if (rc != LZMA_OK || out.size() > limit) {
            ok = false;
            break;
        }
    }
    lzma_end(&z);
    if (ok && compress && out.size() >= 13) {
        std::uint64_t length = in.size();
        for (int i = 0; i < 8; ++i)
            out[5 + std::size_t(i)] = std::uint8_t(length >> (8 * i));
    }
    return ok;
}

void transform(Vm& vm, ByteArrayObject* b, Codec codec, bool compress)
{
    std::vector<std::uint8_t> out;
    // Output is bounded by what the heap may still hold.
    std::size_t limit = std::min<std::size_t>(kMaxLength, 256u << 20);
    bool ok = codec == Codec::Lzma ? lzmaRun(b->bytes, out, compress, limit)
                                   : zlibRun(b->bytes, out, compress, codec == Codec::Zlib ? 15 : -15, limit);
    if (!ok) {
        if (compress)
            vm.throwError(ErrorType::Error, 1000, "The system is out of memory.");
        vm.throwNamedError("flash.errors::IOError", 2058, "There was an error decompressing the data.");
    }
    resizeByteArray(vm, b, out.size());
    std::copy(out.begin(), out.end(), b->bytes.begin());
    b->position = compress ? std::uint32_t(out.size()) : 0;
}

Value compressMethod(Vm& vm, Value s, Args a)
{
    transform(vm, self(vm, s), codecOf(vm, arg(a, 0)), true);
    return Value();
}
Value uncompressMethod(Vm& vm, Value s, Args a)
{
    transform(vm, self(vm, s), codecOf(vm, arg(a, 0)), false);
    return Value();
}
Value deflateMethod(Vm& vm, Value s, Args)
{
    transform(vm, self(vm, s), Codec::Deflate, true);
    return Value();
}
Value inflateMethod(Vm& vm, Value s, Args)
{
    transform(vm, self(vm, s), Codec::Deflate, false);
    return Value();
}

Value compareAndSwapInt(Vm& vm, Value s, Args a)
{
    ByteArrayObject* b = self(vm, s);
    std::int32_t at = vm.toInt32(arg(a, 0));
    if (at < 0 || (at & 3) || std::size_t(at) + 4 > b->bytes.size())
        vm.throwError(ErrorType::RangeError, 1506, "The specified range is invalid.");
    std::int32_t expected = vm.toInt32(arg(a, 1));
    std::int32_t current;
    std::memcpy(&current, b->bytes.data() + at, 4);
    if (current == expected) {
        std::int32_t next = vm.toInt32(arg(a, 2));
        std::memcpy(b->bytes.data() + at, &next, 4);
    }
    return Value::integer(current);
}
Value compareAndSwapLength(Vm& vm, Value s, Args a)
{
    ByteArrayObject* b = self(vm, s);
    std::uint32_t current = std::uint32_t(b->bytes.size());
    if (current == vm.toUint32(arg(a, 0)))
        resizeByteArray(vm, b, vm.toUint32(arg(a, 1)));
    return Value::uinteger(current);
}

}

ByteArrayObject* newByteArray(Vm& vm)
{
    ClassObject* cls = vm.builtinClass("flash.utils::ByteArray");
    return static_cast<ByteArrayObject*>(vm.makeInstance(cls));
}

void resizeByteArray(Vm& vm, ByteArrayObject* b, std::size_t length)
{
    if (length > kMaxLength)
        vm.throwError(ErrorType::RangeError, 1506, "The specified range is invalid.");
    if (length > b->bytes.capacity())
        vm.charge(length - b->bytes.capacity());
    b->bytes.resize(length);
}

void installByteArrayClass(Vm& vm)
{
    ClassObject* cls = vm.defineNativeClass("flash.utils", "ByteArray", vm.objectClass, make, nullptr, true);
    vm.addGetter(cls, "length", getLength, setLength);
    vm.addGetter(cls, "position", getPosition, setPosition);
    vm.addGetter(cls, "bytesAvailable", bytesAvailable);
    vm.addGetter(cls, "endian", getEndian, setEndian);
    vm.addGetter(cls, "objectEncoding", [](Vm& vm, Value s, Args) { return Value::integer(self(vm, s)->objectEncoding); },
        [](Vm& vm, Value s, Args a) {
            std::uint32_t e = vm.toUint32(arg(a, 0));
            if (e != 0 && e != 3)
                vm.throwError(ErrorType::ArgumentError, 2008, "Parameter objectEncoding must be one of the accepted values.");
            self(vm, s)->objectEncoding = std::uint8_t(e);
            return Value();
        });
    vm.addGetter(cls, "shareable", [](Vm&, Value, Args) { return Value::boolean(false); },
        [](Vm&, Value, Args) { return Value(); });
    struct Entry {
        const char* name;
        NativeFn fn;
        std::uint32_t length;
    };
    static const Entry methods[] = {
        { "readBoolean", readBoolean, 0 }, { "readByte", readByte, 0 }, { "readUnsignedByte", readUnsignedByte, 0 },
        { "readShort", readShort, 0 }, { "readUnsignedShort", readUnsignedShort, 0 }, { "readInt", readInt, 0 },
        { "readUnsignedInt", readUnsignedInt, 0 }, { "readFloat", readFloat, 0 }, { "readDouble", readDouble, 0 },
        { "readUTF", readUTF, 0 }, { "readUTFBytes", readUTFBytes, 1 }, { "readMultiByte", readMultiByte, 2 },
        { "readBytes", readBytes, 3 }, { "readObject", readObject, 0 },
        { "writeBoolean", writeBoolean, 1 }, { "writeByte", writeByte, 1 }, { "writeShort", writeShort, 1 },
        { "writeInt", writeInt, 1 }, { "writeUnsignedInt", writeUnsignedInt, 1 }, { "writeFloat", writeFloat, 1 },
        { "writeDouble", writeDouble, 1 }, { "writeUTF", writeUTF, 1 }, { "writeUTFBytes", writeUTFBytes, 1 },
        { "writeMultiByte", writeMultiByte, 2 }, { "writeBytes", writeBytes, 3 }, { "writeObject", writeObject, 1 },
        { "clear", clear, 0 }, { "compress", compressMethod, 0 }, { "uncompress", uncompressMethod, 0 },
        { "deflate", deflateMethod, 0 }, { "inflate", inflateMethod, 0 }, { "toString", toStringMethod, 0 },
        { "atomicCompareAndSwapIntAt", compareAndSwapInt, 3 }, { "atomicCompareAndSwapLength", compareAndSwapLength, 2 },
    };
    for (const Entry& e : methods)
        vm.addInstanceMethod(cls, e.name, e.fn, e.length);
    vm.addStaticAccessor(cls, "defaultObjectEncoding", [](Vm&, Value, Args) { return Value::integer(3); },
        [](Vm&, Value, Args) { return Value(); });
    ClassObject* endian = vm.defineNativeClass("flash.utils", "Endian", vm.objectClass, nullptr, nullptr, true);
    vm.addConstant(endian, "BIG_ENDIAN", vm.str("bigEndian"));
    vm.addConstant(endian, "LITTLE_ENDIAN", vm.str("littleEndian"));
    ClassObject* algorithm = vm.defineNativeClass("flash.utils", "CompressionAlgorithm", vm.objectClass, nullptr, nullptr, true);
    vm.addConstant(algorithm, "ZLIB", vm.str("zlib"));
    vm.addConstant(algorithm, "DEFLATE", vm.str("deflate"));
    vm.addConstant(algorithm, "LZMA", vm.str("lzma"));
}

}
