#pragma once

// What the crash, fault and hostile-input tests of the file layer build alike: the kind table taken
// as it lies and one of converted kinds, the open modes, a packed program with its plain form, a
// whole write through the ZAQR handler and a snapshot reduced to contents.

#include <cstddef>
#include <string>

#include "dtesk/dtesk.h"
#include "dtesk/tables.h"
#include "platform/platform.h"
#include "reliability/tree_snapshot.h"
#include "support/known_kind_table.h"

namespace dtesk::test {

// One kind taken as it lies, as `dtesk pack` and `dtesk unpack -o` open their plain files.
inline const S_RawFileInf kAsIs[1] = {{TRUE, "", nullptr, "", 0, 0}};
inline const KnownKindTable kAsIsRegistration(kAsIs);

// Kinds 3 (one header block) and 5 (two) kept packed on disk through converter 1.
inline const S_RawFileInf kConvertingKinds[6] = {
    {FALSE, "", nullptr, "", 0, 0}, {FALSE, "", nullptr, "", 0, 0},
    {FALSE, "", nullptr, "", 0, 0}, {TRUE, "", nullptr, ".nej", 1, 0},
    {FALSE, "", nullptr, "", 0, 0}, {TRUE, "", nullptr, ".cuv", 1, 0},
};
inline const KnownKindTable kConvertingRegistration(kConvertingKinds);

inline constexpr SHORT kReadMode = 0;
inline constexpr SHORT kWriteBackMode = 0x1011;

// The two header blocks (of 6 and 4 bytes) a program of kind 5 begins with, packed or plain.
inline const std::string kProgramHeader = std::string("\x06\x40\x00\x22\x01\xFF", 6) +
                                          "\x04"
                                          "abc";

// A packed program of kind 5 and its plain form, `records` records of many lengths long.
struct Program {
  std::string packed;
  std::string plain;
};

inline Program MakeProgram(char seed, int records) {
  Program program{kProgramHeader, kProgramHeader};
  for (int i = 0; i < records; ++i) {
    const char length = static_cast<char>(3 + (i * 7 + seed) % 60);
    const std::string record =
        length + std::string(static_cast<std::size_t>(length - 2), static_cast<char>(seed + i));
    program.packed += record;
    program.plain += record + length;
  }
  program.packed += '\0';
  return program;
}

// Writes all of `content` to `file` in one call.
inline bool WriteAll(VEZTeskZAQRFileHandler& zaqr, VEZTeskCFile* file, const std::string& content) {
  std::string copy = content;
  return zaqr.Write(file, reinterpret_cast<unsigned char*>(copy.data()),
                    static_cast<LONG>(copy.size()));
}

// Contents only: a copy's modes and stored attributes follow the copied attributes, not the
// source's bits (a read-only source without a stored attribute gives a copy that stores
// read-only).
inline Snapshot Contents(const Snapshot& snapshot) {
  Snapshot contents;
  for (auto [key, state] : snapshot) {
    state.mode = 0;
    state.dos_attributes.clear();
    contents.emplace(key, state);
  }
  return contents;
}

}  // namespace dtesk::test
