#include "formats/common/packing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace dtesk::common {
namespace {

using Bytes = std::vector<BYTE>;

// Hands out its bytes in reads of at most `step` bytes, as a file read in small blocks does.
class MemorySource final : public ByteSource {
 public:
  MemorySource(Bytes bytes, std::size_t step) : bytes_(std::move(bytes)), step_(step) {}
  std::size_t Read(BYTE* buffer, std::size_t count) override {
    const std::size_t n = std::min({count, step_, bytes_.size() - position_});
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(position_), n, buffer);
    position_ += n;
    return n;
  }
  std::size_t position() const { return position_; }

 private:
  Bytes bytes_;
  std::size_t step_;
  std::size_t position_ = 0;
};

class MemorySink final : public ByteSink {
 public:
  void Write(const BYTE* data, std::size_t count) override {
    bytes.insert(bytes.end(), data, data + count);
  }
  Bytes bytes;
};

struct Outcome {
  Conversion result;
  Bytes bytes;
};

Outcome Unpack(const Bytes& packed, int blocks, std::size_t step = 1024) {
  MemorySource source(packed, step);
  MemorySink sink;
  const Conversion result = UnpackProgram(source, sink, blocks);
  return {result, sink.bytes};
}

Outcome Pack(const Bytes& plain, int blocks, std::size_t step = 1024) {
  MemorySource source(plain, step);
  MemorySink sink;
  const Conversion result = PackProgram(source, sink, blocks);
  return {result, sink.bytes};
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

const Bytes kHeader = {6, 0, 34, 1, 0xFF, 0xFF};  // a block whose first byte is its length
const Bytes kSecond = {3, 9, 9};

TEST(Packing, HeaderBlocksDependOnKind) {
  EXPECT_EQ(HeaderBlockCount(5), 2);
  EXPECT_EQ(HeaderBlockCount(7), 2);
  for (short kind : {short{0}, short{1}, short{3}, short{6}, short{16}, short{17}, short{93}})
    EXPECT_EQ(HeaderBlockCount(kind), 1) << kind;
}

TEST(Packing, UnpacksAndPacksBackTwoBlocksAndRecords) {
  const Bytes packed = Concat({kHeader, kSecond, {4, 'a', 'b', 3, 'x', 0}});
  const Bytes plain = Concat({kHeader, kSecond, {4, 'a', 'b', 4, 3, 'x', 3}});

  const Outcome unpacked =
      Unpack(Concat({packed, {7, 7, 7}}), 2);  // bytes after the end byte are ignored
  EXPECT_EQ(unpacked.result, Conversion::done);
  EXPECT_EQ(unpacked.bytes, plain);

  const Outcome repacked = Pack(plain, 2);
  EXPECT_EQ(repacked.result, Conversion::done);
  EXPECT_EQ(repacked.bytes, packed);
}

TEST(Packing, OneBlockKindReadsRecordsRightAfterTheHeader) {
  // {3, 9, 0} is a packed record and the end byte for a one-block kind, a second block for kind 5.
  const Bytes packed = Concat({kHeader, {3, 9, 0}});
  const Outcome unpacked = Unpack(packed, 1);
  EXPECT_EQ(unpacked.result, Conversion::done);
  EXPECT_EQ(unpacked.bytes, Concat({kHeader, {3, 9, 3}}));
  EXPECT_EQ(Unpack(packed, 2).result, Conversion::damaged);
}

TEST(Packing, EmptyRecordAreaRoundTrips) {
  const Outcome unpacked = Unpack(Concat({kHeader, kSecond, {0}}), 2);
  EXPECT_EQ(unpacked.result, Conversion::done);
  EXPECT_EQ(unpacked.bytes, Concat({kHeader, kSecond}));

  const Outcome packed = Pack(Concat({kHeader, kSecond}), 2);
  EXPECT_EQ(packed.result, Conversion::done);
  EXPECT_EQ(packed.bytes, Concat({kHeader, kSecond, {0}}));
}

// A block's length counts its own length byte, so 0 is damaged in either direction: taken as an
// empty block, its 0 would be read as the end byte and the records behind it dropped.
TEST(Packing, ZeroLengthHeaderBlockIsDamaged) {
  EXPECT_EQ(Unpack({0}, 2).result, Conversion::damaged);
  EXPECT_EQ(Unpack(Concat({kHeader, {0, 4, 'a', 'b', 0}}), 2).result, Conversion::damaged);
  EXPECT_EQ(Pack(Concat({kHeader, {0}}), 2).result, Conversion::damaged);
}

TEST(Packing, PlainRecordOfLengthOneIsDropped) {
  const Outcome packed = Pack(Concat({kHeader, {1, 3, 'x', 3}}), 1);
  EXPECT_EQ(packed.result, Conversion::done);
  EXPECT_EQ(packed.bytes, Concat({kHeader, {3, 'x', 0}}));
}

// Damaged data fails and never loops, whatever the size of the source's reads.
TEST(Packing, DamagedDataFails) {
  struct Case {
    const char* what;
    bool unpack;
    Bytes data;
  };
  const Case cases[] = {
      {"empty file", true, {}},
      {"ends inside the header block", true, {6, 0, 34}},
      {"ends before the second block", true, kHeader},
      {"ends before the end byte", true, Concat({kHeader, kSecond})},
      {"ends right after a record", true, Concat({kHeader, kSecond, {4, 'a', 'b'}})},
      {"ends inside a record", true, Concat({kHeader, kSecond, {4, 'a'}})},
      {"packed length 1", true, Concat({kHeader, kSecond, {1, 0}})},
      {"plain ends inside the header", false, {6, 0}},
      {"plain ends before the second block", false, kHeader},
      {"plain length 0", false, Concat({kHeader, kSecond, {0, 5}})},
      {"plain ends inside a record", false, Concat({kHeader, kSecond, {4, 'a', 'b'}})},
  };
  for (const Case& c : cases) {
    for (std::size_t step : {std::size_t{1}, std::size_t{1024}}) {
      const Outcome outcome = c.unpack ? Unpack(c.data, 2, step) : Pack(c.data, 2, step);
      EXPECT_EQ(outcome.result, Conversion::damaged) << c.what << ", reads of " << step;
    }
  }
}

struct Program {
  Bytes plain;
  Bytes packed;
};

// Two header blocks and `records` records of every length from 2 to 255 in turn.
Program MakeProgram(int records) {
  Program program{Concat({kHeader, kSecond}), Concat({kHeader, kSecond})};
  for (int i = 0; i < records; ++i) {
    const BYTE length = static_cast<BYTE>(2 + i % 254);
    program.plain.push_back(length);
    program.packed.push_back(length);
    for (int d = 0; d < length - 2; ++d) {
      const BYTE value = static_cast<BYTE>(i + d);
      program.plain.push_back(value);
      program.packed.push_back(value);
    }
    program.plain.push_back(length);
  }
  program.packed.push_back(0);
  return program;
}

// Records of every length, over a record area far longer than one read: each record crosses read
// boundaries at some point, and the result must not depend on where they fall.
TEST(Packing, RoundTripDoesNotDependOnReadBoundaries) {
  const Program program = MakeProgram(3000);
  const Bytes& plain = program.plain;
  const Bytes& packed = program.packed;

  for (std::size_t step :
       {std::size_t{1}, std::size_t{255}, std::size_t{1024}, std::size_t{1} << 20}) {
    const Outcome unpacked = Unpack(packed, 2, step);
    EXPECT_EQ(unpacked.result, Conversion::done) << step;
    EXPECT_TRUE(unpacked.bytes == plain) << "unpack, reads of " << step;
    const Outcome repacked = Pack(plain, 2, step);
    EXPECT_EQ(repacked.result, Conversion::done) << step;
    EXPECT_TRUE(repacked.bytes == packed) << "pack, reads of " << step;
  }
}

// An output of several megabytes goes to the sink in several writes: every byte arrives, in order.
TEST(Packing, OutputOfManyWritesArrivesWholeAndInOrder) {
  const Program program = MakeProgram(40000);
  ASSERT_GT(program.packed.size(), std::size_t{4} << 20);
  for (std::size_t step : {std::size_t{1000}, std::size_t{1} << 22}) {
    const Outcome unpacked = Unpack(program.packed, 2, step);
    EXPECT_EQ(unpacked.result, Conversion::done);
    EXPECT_TRUE(unpacked.bytes == program.plain) << "unpack, reads of " << step;
    const Outcome packed = Pack(program.plain, 2, step);
    EXPECT_EQ(packed.result, Conversion::done);
    EXPECT_TRUE(packed.bytes == program.packed) << "pack, reads of " << step;
  }
}

struct ReadFailure {};
struct WriteFailure {};

// Gives `failAt` bytes of the data, then throws ReadFailure.
class FailingSource final : public ByteSource {
 public:
  FailingSource(const Bytes& bytes, std::size_t failAt) : bytes_(bytes), failAt_(failAt) {}
  std::size_t Read(BYTE* buffer, std::size_t count) override {
    if (position_ == failAt_) throw ReadFailure{};
    const std::size_t n = std::min({count, failAt_ - position_, bytes_.size() - position_});
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(position_), n, buffer);
    position_ += n;
    return n;
  }

 private:
  const Bytes& bytes_;
  std::size_t failAt_;
  std::size_t position_ = 0;
};

// Throws WriteFailure at its write number `failingWrite` (1 = the first).
class FailingSink final : public ByteSink {
 public:
  explicit FailingSink(int failingWrite) : failingWrite_(failingWrite) {}
  void Write(const BYTE* data, std::size_t count) override {
    if (++writes == failingWrite_) throw WriteFailure{};
    bytes.insert(bytes.end(), data, data + count);
  }
  int writes = 0;
  Bytes bytes;

 private:
  int failingWrite_;
};

bool StartsWith(const Bytes& whole, const Bytes& part) {
  return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

// A failed write ends the conversion at once, and it is what the caller gets even when the source
// fails, or turns out damaged, after the failed block: the outcome of writing each block as soon as
// it is full. A failing source is what the caller gets when no write failed, once every block
// full before it has been written.
TEST(Packing, FailuresComeInTheOrderOfTheData) {
  const Program program = MakeProgram(40000);
  const Bytes damaged(program.packed.begin(), program.packed.end() - 1);  // no end byte
  // Points in the source, with writes of 1 MiB: between the first and the second full block,
  // and between the second and the third.
  const std::size_t first = std::size_t{3} << 19;
  const std::size_t second = std::size_t{5} << 19;
  struct Case {
    const char* what;
    bool unpack;
    const Bytes* source;
    std::size_t readFailsAt;  // SIZE_MAX: never
    bool writeFails;
    bool expectWriteFailure;
    int expectWrites;  // -1: some
  };
  const std::size_t never = static_cast<std::size_t>(-1);
  const Case cases[] = {
      {"unpack, second write fails", true, &program.packed, never, true, true, 2},
      {"pack, second write fails", false, &program.plain, never, true, true, 2},
      {"unpack, damaged after the failed write", true, &damaged, never, true, true, 2},
      {"unpack, read fails after the failed write", true, &program.packed, second, true, true, 2},
      {"pack, read fails after the failed write", false, &program.plain, second, true, true, 2},
      {"unpack, read fails after the first full block", true, &program.packed, first, false, false,
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FailingSource source(*c.source, c.readFailsAt == never ? c.source->size() + 1 : c.readFailsAt);
    FailingSink sink(c.writeFails ? 2 : 0);
    bool readFailed = false;
    bool writeFailed = false;
    try {
      if (c.unpack) {
        UnpackProgram(source, sink, 2);
      } else {
        PackProgram(source, sink, 2);
      }
    } catch (ReadFailure) {
      readFailed = true;
    } catch (WriteFailure) {
      writeFailed = true;
    }
    EXPECT_EQ(writeFailed, c.expectWriteFailure);
    EXPECT_EQ(readFailed, !c.expectWriteFailure);
    if (c.expectWrites >= 0) {
      EXPECT_EQ(sink.writes, c.expectWrites);
    } else {
      EXPECT_GT(sink.writes, 0);
    }
    EXPECT_TRUE(StartsWith(c.unpack ? program.plain : program.packed, sink.bytes));
  }
}

}  // namespace
}  // namespace dtesk::common
