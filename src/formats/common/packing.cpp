#include "formats/common/packing.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "dtesk/last_error.h"
#include "platform/fs/thread_signals.h"

namespace dtesk::common {
namespace {

// Read size of the converters. Any size above the longest record (255 bytes) gives the same bytes;
// 256 KiB stays in the processor's second-level cache.
constexpr std::size_t kChunkSize = std::size_t{256} * 1024;

// Records up to this length are moved with one fixed-size copy, which the compiler inlines; the
// bytes it takes beyond the record are overwritten by what follows or never written out. Both
// buffers keep that much room beyond their ends.
constexpr std::size_t kShortRecord = 48;
constexpr std::size_t kLongestRecord = 255;

// Output blocks: the size of the writes to the sink and how many may be on their way at once.
constexpr std::size_t kBlockSize = std::size_t{1} << 20;
constexpr std::size_t kBlockCount = 3;

// Free space a stretch of records needs before it starts (else the block is handed over first).
constexpr std::size_t kStretchRoom = 4096;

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
      : source_(source), buffer_(std::make_unique<BYTE[]>(kChunkSize + kShortRecord)) {}

  // Makes at least `count` bytes available unless the source ends first; gives what is available.
  std::size_t Require(std::size_t count) {
    if (end_ - begin_ >= count) return end_ - begin_;
    std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
    while (end_ < count && !ended_) {
      const std::size_t got = source_.Read(buffer_.get() + end_, kChunkSize - end_);
      if (got == 0) ended_ = true;
      end_ += got;
    }
    return end_ - begin_;
  }

  const BYTE* Data() const { return buffer_.get() + begin_; }
  std::size_t Available() const { return end_ - begin_; }
  void Consume(std::size_t count) { begin_ += count; }

 private:
  ByteSource& source_;
  std::unique_ptr<BYTE[]> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
};

// Collects the output in blocks and hands each full block to the sink. Up to the first full block
// everything happens on the caller's thread; from then on the blocks are written by a thread of
// their own, so that the sink's work overlaps the conversion (without a thread, in place).
//
// The outcome stays that of writing each block at the moment it is handed over: a failed write is
// thrown on the caller's thread at the next hand-over, at Finish, or by Drain in place of a
// failure the caller's thread met later; no block after the failed one is written.
class OutputBlocks {
 public:
  explicit OutputBlocks(ByteSink& sink) : sink_(sink) {
    blocks_[0].data = NewBlock();
    SetCurrent(blocks_[0]);
  }

  ~OutputBlocks() {
    if (!writer_.joinable()) return;
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    writer_.join();
  }

  OutputBlocks(const OutputBlocks&) = delete;
  OutputBlocks& operator=(const OutputBlocks&) = delete;

  // The free part of the current block; kShortRecord bytes beyond Room() may be overwritten.
  BYTE* Cursor() const { return cursor_; }
  std::size_t Room() const { return static_cast<std::size_t>(limit_ - cursor_); }
  void Advance(BYTE* cursor) { cursor_ = cursor; }

  // Hands the current block over unless at least `count` (at most kBlockSize) bytes are free.
  void MakeRoom(std::size_t count) {
    if (Room() < count) HandOver();
  }

  void Append(const BYTE* data, std::size_t count) {
    while (count > 0) {
      MakeRoom(1);
      const std::size_t part = std::min(count, Room());
      std::memcpy(cursor_, data, part);
      cursor_ += part;
      data += part;
      count -= part;
    }
  }

  // Writes what is still held, once every block handed over is written.
  void Finish() {
    Drain();
    const std::size_t used = Used();
    if (used > 0) sink_.Write(current_->data.get(), used);
    cursor_ = current_->data.get();
  }

  // Waits until every block handed over is written; throws the failure of a write that failed.
  void Drain() {
    if (!writer_.joinable()) return;
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return written_ == handed_ || failed_; });
    ThrowFailure(lock);
  }

 private:
  struct Block {
    std::unique_ptr<BYTE[]> data;
    std::size_t used = 0;
  };

  static std::unique_ptr<BYTE[]> NewBlock() {
    return std::unique_ptr<BYTE[]>(new BYTE[kBlockSize + kShortRecord]);
  }

  std::size_t Used() const { return static_cast<std::size_t>(cursor_ - current_->data.get()); }

  void SetCurrent(Block& block) {
    current_ = &block;
    cursor_ = block.data.get();
    limit_ = cursor_ + kBlockSize;
  }

  void HandOver() {
    if (!writer_.joinable() && !StartWriter()) {
      const std::size_t used = Used();
      if (used > 0) sink_.Write(current_->data.get(), used);
      cursor_ = current_->data.get();
      return;
    }
    std::unique_lock lock(mutex_);
    ThrowFailure(lock);
    current_->used = Used();
    ++handed_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return handed_ - written_ < kBlockCount || failed_; });
    ThrowFailure(lock);
    SetCurrent(blocks_[handed_ % kBlockCount]);
  }

  // Starts the writing thread with its blocks; false (and writes in place from then on) when
  // there is no memory or no thread for it. The thread takes no signals: they stay with the
  // caller's threads.
  bool StartWriter() {
    if (inPlace_) return false;
    try {
      for (std::size_t i = 1; i < kBlockCount; ++i) blocks_[i].data = NewBlock();
      const dtesk::platform::SignalsBlocked inherited;
      writer_ = std::thread([this] { WriteBlocks(); });
      return true;
    } catch (const std::bad_alloc&) {
    } catch (const std::system_error&) {
    }
    for (std::size_t i = 1; i < kBlockCount; ++i) blocks_[i].data.reset();
    inPlace_ = true;
    return false;
  }

  void WriteBlocks() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return written_ < handed_ || stopping_; });
      if (written_ == handed_) return;
      const Block& block = blocks_[written_ % kBlockCount];
      lock.unlock();
      try {
        sink_.Write(block.data.get(), block.used);
      } catch (...) {
        const DWORD lastError = GetLastError();
        lock.lock();
        failure_ = std::current_exception();
        failureLastError_ = lastError;
        failed_ = true;
        changed_.notify_all();
        return;
      }
      lock.lock();
      ++written_;
      changed_.notify_all();
    }
  }

  // Throws a write's failure on the caller's thread, once, with the error the write left.
  void ThrowFailure(std::unique_lock<std::mutex>& lock) {
    if (!failure_) return;
    const std::exception_ptr failure = std::exchange(failure_, nullptr);
    lock.unlock();
    SetLastError(failureLastError_);
    std::rethrow_exception(failure);
  }

  ByteSink& sink_;
  Block blocks_[kBlockCount];
  Block* current_ = nullptr;
  BYTE* cursor_ = nullptr;
  BYTE* limit_ = nullptr;
  bool inPlace_ = false;

  // Shared with the writing thread, under mutex_. Blocks handed_ - written_ wait to be written,
  // the oldest at written_ % kBlockCount; the caller fills the one at handed_ % kBlockCount.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t handed_ = 0;
  std::size_t written_ = 0;
  bool stopping_ = false;
  bool failed_ = false;
  std::exception_ptr failure_;
  DWORD failureLastError_ = 0;
  std::thread writer_;
};

// Copies the verbatim blocks. Each block's length is its own first byte, which it counts; a length
// of 0 is damaged: taken as an empty block, it would leave its 0 to be read as the end byte, and
// the records behind it would silently drop out of the plain form.
Conversion CopyHeaderBlocks(SourceWindow& in, OutputBlocks& out, int blocks) {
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

// Where the records starting before it are sure to lie wholly in the window together with the
// byte after them, and to fit the output when each takes at most `growth` times its input: a
// stretch of records from `p` needs no check but that of its length bytes.
const BYTE* StretchEnd(const BYTE* p, const BYTE* end, const OutputBlocks& out,
                       std::size_t growth) {
  const auto present = static_cast<std::size_t>(end - p);
  if (present <= kLongestRecord || out.Room() <= 2 * kLongestRecord) return p;
  return p + std::min(present - kLongestRecord, (out.Room() - 2 * kLongestRecord) / growth);
}

// Unpacks the records that start before `stop`, up to a length byte below 2.
const BYTE* UnpackStretch(const BYTE* p, const BYTE* stop, OutputBlocks& out) {
  BYTE* target = out.Cursor();
  while (p < stop) {
    const std::size_t length = *p;
    if (length < 2) break;
    CopyRecord(target, p, length - 1);
    target[length - 1] = static_cast<BYTE>(length);
    target += length;
    p += length - 1;
  }
  out.Advance(target);
  return p;
}

// Packs the records that start before `stop`, up to a length byte of 0.
const BYTE* PackStretch(const BYTE* p, const BYTE* stop, OutputBlocks& out) {
  BYTE* target = out.Cursor();
  while (p < stop) {
    const std::size_t length = *p;
    if (length == 0) break;
    CopyRecord(target, p, length - 1);
    target += length - 1;
    p += length;
  }
  out.Advance(target);
  return p;
}

// Record phase of unpacking: every packed record c, data[c - 2] becomes c, data[c - 2], c. A record
// is converted only when the byte after it has been read as well, so that a file ending right after
// a record (without its end byte) is recognised as damaged.
Conversion UnpackRecords(SourceWindow& in, OutputBlocks& out) {
  for (;;) {
    if (in.Require(1) == 0) return Conversion::damaged;
    const BYTE* const start = in.Data();
    const BYTE* const end = start + in.Available();
    const BYTE* p = start;
    std::size_t wanted = 0;
    while (p < end) {
      out.MakeRoom(kStretchRoom);
      p = UnpackStretch(p, StretchEnd(p, end, out, 2), out);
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
      out.MakeRoom(kLongestRecord);
      BYTE* target = out.Cursor();
      CopyRecord(target, p, length - 1);
      target[length - 1] = static_cast<BYTE>(length);
      out.Advance(target + length);
      p += length - 1;
    }
    in.Consume(static_cast<std::size_t>(p - start));
    if (wanted > 0 && in.Require(wanted) < wanted) return Conversion::damaged;
  }
}

// Record phase of packing: every plain record c, data[c - 2], c becomes c, data[c - 2]; the end
// byte follows the last record.
Conversion PackRecords(SourceWindow& in, OutputBlocks& out) {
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
      out.MakeRoom(kStretchRoom);
      p = PackStretch(p, StretchEnd(p, end, out, 1), out);
      const std::size_t length = *p;
      if (length == 0) return Conversion::damaged;
      if (static_cast<std::size_t>(end - p) < length) {
        wanted = length;
        break;
      }
      out.MakeRoom(kLongestRecord);
      CopyRecord(out.Cursor(), p, length - 1);
      out.Advance(out.Cursor() + length - 1);
      p += length;
    }
    in.Consume(static_cast<std::size_t>(p - start));
    if (wanted > 0 && in.Require(wanted) < wanted) return Conversion::damaged;
  }
}

using RecordPhase = Conversion (*)(SourceWindow&, OutputBlocks&);

Conversion Convert(ByteSource& source, ByteSink& sink, int headerBlocks, RecordPhase records) {
  SourceWindow in(source);
  OutputBlocks out(sink);
  Conversion result = Conversion::done;
  try {
    result = CopyHeaderBlocks(in, out, headerBlocks);
    if (result == Conversion::done) result = records(in, out);
  } catch (...) {
    // What was handed over counts as written before this failure: a failed write wins.
    out.Drain();
    throw;
  }
  out.Finish();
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

}  // namespace dtesk::common
