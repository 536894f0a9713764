/*
 * Reads bytes at absolute offsets from a regular file or from a block of memory. Neither readAt()
 * keeps a read position, so calls do not depend on each other's order. A count shorter than asked
 * is the only sign that the data ended or a read failed.
 */
#include <velmora/flv/ByteSource.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::flv {

Result<std::unique_ptr<FileSource>> FileSource::open(const std::string& path)
{
    // Opened without waiting: a FIFO or device would otherwise block here
    // until someone writes to it. Only a regular file is read, and reads of
    // a regular file do not heed the flag.
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0)
        return Error::make("cannot open " + path + ": " + std::strerror(errno));
    struct stat info {};
    // Asks about the open descriptor, not the path, so the check covers the very file that will be
    // read. No FileSource owns the descriptor yet, so it is closed by hand.
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(descriptor);
        return Error::make(path + " is not a regular file");
    }
    int flags = ::fcntl(descriptor, F_GETFL);
    if (flags >= 0)
        ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
    return std::unique_ptr<FileSource>(new FileSource(descriptor, static_cast<std::uint64_t>(info.st_size)));
}

FileSource::FileSource(int descriptor, std::uint64_t size)
    : m_descriptor(descriptor)
    , m_size(size)
{
}

FileSource::~FileSource() { ::close(m_descriptor); }

std::size_t FileSource::readAt(std::uint64_t offset, std::span<std::uint8_t> out) const
{
    std::size_t done = 0;
    while (done < out.size()) {
        // pread may return less than asked, hence the loop; an interrupted call is simply
        // repeated.
        ssize_t got = ::pread(m_descriptor, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

std::size_t MemorySource::readAt(std::uint64_t offset, std::span<std::uint8_t> out) const
{
    // Must come first: it keeps the subtraction below from wrapping.
    if (offset >= m_bytes.size())
        return 0;
    std::size_t count = std::min<std::size_t>(out.size(), m_bytes.size() - static_cast<std::size_t>(offset));
    std::memcpy(out.data(), m_bytes.data() + offset, count);
    return count;
}

}
