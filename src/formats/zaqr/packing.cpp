#include "formats/zaqr/packing.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace dtesk::zaqr {
namespace {

// Read size of the converters. Any size above the longest record (255 bytes) gives the same bytes;
// 256 KiB keeps a 64 MiB conversion within twice the time of a plain copy.
constexpr std::size_t kChunkSize = std::size_t{256} * 1024;

// Records up to this length are moved with one fixed-size copy, which the compiler inlines; the
// bytes it takes beyond the record are overwritten by what follows or never written out. Both
// buffers keep that much room beyond their ends.
constexpr std::size_t kShortRecord = 48;
constexpr std::size_t kLongestRecord = 255;

// Copies a record's `count` bytes (at most kLongestRecord) to `target`.
inline void CopyRecord(BYTE* target, const BYTE* source, std::size_t count) {
    if (count <= kShortRecord) {
        std::memcpy(target, source, kShortRecord);
    } else {
        std::memcpy(target, source, count);
    }
}

// A sliding view of the source: the bytes read but not yet consumed stay at the front when more is
// read, so a record that straddles two reads is seen whole.
class SourceWindow {
public:
    explicit SourceWindow(ByteSource& source)
        : source_(source), buffer_(kChunkSize + kShortRecord) {}

    // Makes at least `count` bytes available unless the source ends first; gives what is available.
    std::size_t Require(std::size_t count) {
        if (end_ - begin_ >= count) return end_ - begin_;
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
        while (end_ < count && !ended_) {
            const std::size_t got = source_.Read(buffer_.data() + end_, kChunkSize - end_);
            if (got == 0) ended_ = true;
            end_ += got;
        }
        return end_ - begin_;
    }

    const BYTE* Data() const { return buffer_.data() + begin_; }
    std::size_t Available() const { return end_ - begin_; }
    void Consume(std::size_t count) { begin_ += count; }

private:
    ByteSource& source_;
    std::vector<BYTE> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool ended_ = false;
};

// Collects the output and hands it to the sink in large writes.
class SinkBuffer {
public:
    explicit SinkBuffer(ByteSink& sink) : sink_(sink), buffer_(kCapacity + kSlack) {}

    // Room for one more record, with the slack of a fixed-size copy, without a flush in between.
    BYTE* Reserve() {
        if (kCapacity - used_ <= kLongestRecord) Flush();
        return buffer_.data() + used_;
    }
    void Commit(std::size_t count) { used_ += count; }

    void Append(const BYTE* data, std::size_t count) {
        while (count > 0) {
            if (used_ == kCapacity) Flush();
            const std::size_t part = std::min(count, kCapacity - used_);
            std::memcpy(buffer_.data() + used_, data, part);
            used_ += part;
            data += part;
            count -= part;
        }
    }

    void Flush() {
        if (used_ > 0) sink_.Write(buffer_.data(), used_);
        used_ = 0;
    }

private:
    static constexpr std::size_t kCapacity = 2 * kChunkSize;
    static constexpr std::size_t kSlack = kShortRecord + 1;

    ByteSink& sink_;
    std::vector<BYTE> buffer_;
    std::size_t used_ = 0;
};

// Copies the verbatim blocks. Each block's length is its own first byte, which it counts; a length
// of 0 is damaged: taken as an empty block, it would leave its 0 to be read as the end byte, and
// the records behind it would silently drop out of the plain form.
Conversion CopyHeaderBlocks(SourceWindow& in, SinkBuffer& out, int blocks) {
    for (int block = 0; block < blocks; ++block) {
        if (in.Require(1) == 0) return Conversion::damaged;
        const std::size_t length = in.Data()[0];
        if (length == 0) return Conversion::damaged;
        const std::size_t present = std::min(in.Require(length), length);
        out.Append(in.Data(), present);
        in.Consume(present);
        if (present < length) return Conversion::damaged;
    }
    return Conversion::done;
}

// Record phase of unpacking: every packed record c, data[c - 2] becomes c, data[c - 2], c. A record
// is converted only when the byte after it has been read as well, so that a file ending right after
// a record (without its end byte) is recognised as damaged.
Conversion UnpackRecords(SourceWindow& in, SinkBuffer& out) {
    for (;;) {
        if (in.Require(1) == 0) return Conversion::damaged;
        const BYTE* const start = in.Data();
        const BYTE* const end = start + in.Available();
        const BYTE* p = start;
        std::size_t wanted = 0;
        while (p < end) {
            const std::size_t length = *p;
            if (length == 0) {
                in.Consume(static_cast<std::size_t>(p - start));
                return Conversion::done;
            }
            if (length == 1) return Conversion::damaged;
            if (static_cast<std::size_t>(end - p) < length) {
                wanted = length;
                break;
            }
            BYTE* target = out.Reserve();
            CopyRecord(target, p, length - 1);
            target[length - 1] = static_cast<BYTE>(length);
            out.Commit(length);
            p += length - 1;
        }
        in.Consume(static_cast<std::size_t>(p - start));
        if (wanted > 0 && in.Require(wanted) < wanted) return Conversion::damaged;
    }
}

// Record phase of packing: every plain record c, data[c - 2], c becomes c, data[c - 2]; the end byte
// follows the last record.
Conversion PackRecords(SourceWindow& in, SinkBuffer& out) {
    for (;;) {
        if (in.Require(1) == 0) {
            const BYTE endByte = 0;
            out.Append(&endByte, 1);
            return Conversion::done;
        }
        const BYTE* const start = in.Data();
        const BYTE* const end = start + in.Available();
        const BYTE* p = start;
        std::size_t wanted = 0;
        while (p < end) {
            const std::size_t length = *p;
            if (length == 0) return Conversion::damaged;
            if (static_cast<std::size_t>(end - p) < length) {
                wanted = length;
                break;
            }
            CopyRecord(out.Reserve(), p, length - 1);
            out.Commit(length - 1);
            p += length;
        }
        in.Consume(static_cast<std::size_t>(p - start));
        if (wanted > 0 && in.Require(wanted) < wanted) return Conversion::damaged;
    }
}

using RecordPhase = Conversion (*)(SourceWindow&, SinkBuffer&);

Conversion Convert(ByteSource& source, ByteSink& sink, int headerBlocks, RecordPhase records) {
    SourceWindow in(source);
    SinkBuffer out(sink);
    Conversion result = CopyHeaderBlocks(in, out, headerBlocks);
    if (result == Conversion::done) result = records(in, out);
    out.Flush();
    return result;
}

}  // namespace

int HeaderBlockCount(short kind) { return kind == 5 || kind == 7 ? 2 : 1; }

Conversion UnpackProgram(ByteSource& packed, ByteSink& plain, int headerBlocks) {
    return Convert(packed, plain, headerBlocks, UnpackRecords);
}

Conversion PackProgram(ByteSource& plain, ByteSink& packed, int headerBlocks) {
    return Convert(plain, packed, headerBlocks, PackRecords);
}

}  // namespace dtesk::zaqr
