// pack and unpack: the format's converter 1 run on one program file.
//
// Both go through the engine as a host would: the file is opened through a one-off kind table
// whose row names converter 1, so the handler's own converter unpacks it on open, or packs what
// was written on close. The plain side is read or written through a second table whose row takes
// the file as it lies.

#include <iostream>
#include <memory>
#include <vector>

#include "commands.h"
#include "dtesk/path_helpers.h"
#include "dtesk/separators.h"
#include "dtesk/tables.h"
#include "numbers.h"
#include "session.h"

namespace dtesk::cli {

namespace {

constexpr short kPlainKind = 0;
constexpr short kModeRead = 0;
constexpr short kModeCreateWrite = 0x1011;

// A kind table of its own, made known to the engine so that its rows are in range.
class OneRowTable {
 public:
  OneRowTable(std::size_t rows, std::size_t kind, WORD converter)
      : rows_(rows, S_RawFileInf{FALSE, "", nullptr, "", 0, 0}) {
    rows_[kind] = S_RawFileInf{TRUE, "", nullptr, "", converter, 0};
    dtesk::engine::KnowKindTable({rows_.data(), rows_.size()});
  }
  const S_RawFileInf* rows() const { return rows_.data(); }

 private:
  std::vector<S_RawFileInf> rows_;
};

// A file path split as the engine composes it: directory with its separator, and the whole name.
struct SplitPath {
  CString directory;
  CString name;
};

SplitPath Split(const CString& path) {
  const std::size_t last = dtesk::platform::LastBackslash(path.View());
  const int separator = last == dtesk::platform::kNoSeparator ? -1 : static_cast<int>(last);
  if (separator < 0 || separator + 1 == path.GetLength()) {
    throw UsageError("'" + ToUtf8(path) + "' does not name a file");
  }
  return {path.Left(separator + 1), path.Mid(separator + 1)};
}

void RefuseWithoutPacking(const Session& session) {
  if (!session.format().packsPrograms) {
    throw UsageError(std::string(session.format().label) +
                     " has no program packing: its converters do nothing");
  }
}

// Reads the whole file through table row `kind`; false when the handler refused.
bool ReadThrough(VEZTeskRawFileHandler& handler, const S_RawFileInf* table, short kind,
                 SplitPath& file, std::vector<std::uint8_t>& data) {
  VEZTeskCFile* open = nullptr;
  LONG length = 0;
  if (!handler.OpenExpanded(table, &open, &length, kModeRead, &file.name, kind, &file.directory))
    return false;
  std::vector<std::uint8_t> block(64 * 1024);
  LONG got = 0;
  BOOL ok = TRUE;
  while ((ok = handler.Read(open, block.data(), static_cast<LONG>(block.size()), &got)) &&
         got > 0) {
    data.insert(data.end(), block.begin(), block.begin() + got);
  }
  return handler.CloseExpanded(open) && ok;
}

// Writes data as the whole new content of the file through table row `kind`.
bool WriteThrough(VEZTeskRawFileHandler& handler, const S_RawFileInf* table, short kind,
                  SplitPath& file, std::vector<std::uint8_t>& data) {
  VEZTeskCFile* open = nullptr;
  LONG length = 0;
  if (!handler.OpenExpanded(table, &open, &length, kModeCreateWrite, &file.name, kind,
                            &file.directory)) {
    return false;
  }
  const BOOL ok = data.empty() || handler.Write(open, data.data(), static_cast<LONG>(data.size()));
  if (!ok) open->Abort();  // the file keeps what it held
  return handler.CloseExpanded(open) && ok;
}

// True when both paths name one existing file (then the direct conversions below would truncate
// or lock the file they read).
bool SameFile(const SplitPath& first, const SplitPath& second) {
  return dtesk::host::SameEntry(first.directory + first.name, second.directory + second.name);
}

// Runs converter 1 on the file object `open` (a plain file opened through `as_is`), whose program
// file on disk is `program`: ConvertersRead unpacks the program into the object, ConvertersWrite
// packs the object into the program. The object is closed; after a failed unpacking it is dropped
// first, so the plain file it was opened on keeps what it held.
bool ConvertOpenFile(VEZTeskRawFileHandler& handler, VEZTeskCFile* open, short kind,
                     const SplitPath& program, bool unpack, std::uint64_t* length) {
  open->m_nKind = kind;
  open->m_strRealPath = program.directory + program.name;
  bool converted = unpack ? handler.ConvertersRead(kProgramConverter, open)
                          : handler.ConvertersWrite(kProgramConverter, open);
  if (converted && length != nullptr) {
    try {
      *length = open->GetLength();
    } catch (CFileException* error) {
      error->Delete();
      converted = false;
    }
  }
  if (unpack && !converted) open->Abort();
  return handler.CloseExpanded(open) && converted;
}

struct PackArguments {
  std::string input;
  LONG kind = 0;
  std::string output;
};

void AddPackArguments(CLI::App* command, PackArguments& args, const char* inputHelp) {
  command->add_option("FILE", args.input, inputHelp)->required();
  AddNumberOption(command, "--kind", args.kind, "the file's kind (5 and 7 carry a second block)")
      ->required();
}

void AddUnpack(CommandSet& set) {
  auto args = std::make_shared<PackArguments>();
  auto output = std::make_shared<CLI::Option*>();
  CLI::App* command = set.Add("unpack", "unpack a packed program file", [&set, args, output] {
    Session session(set.options());
    RefuseWithoutPacking(session);
    const short kind = session.Kind(args->kind);
    SplitPath packed = Split(ToHandlerPath(args->input));
    const bool toFile = (*output)->count() > 0;
    SplitPath plain = toFile ? Split(ToHandlerPath(args->output)) : SplitPath{};
    const OneRowTable converting(static_cast<std::size_t>(session.format().kindCount),
                                 static_cast<std::size_t>(kind), kProgramConverter);
    const OneRowTable asIs(1, kPlainKind, 0);

    VEZTeskRawFileHandler& handler = session.handler();
    Report report = session.NewReport(Operation::kConverters);
    std::vector<std::uint8_t> data;
    bool answer = false;
    if (toFile && !SameFile(packed, plain)) {
      // Straight into the output: the converter fills it as it would fill a temporary copy.
      VEZTeskCFile* open = nullptr;
      LONG ignored = 0;
      std::uint64_t length = 0;
      answer = handler.OpenExpanded(asIs.rows(), &open, &ignored, kModeCreateWrite, &plain.name,
                                    kPlainKind, &plain.directory) &&
               ConvertOpenFile(handler, open, kind, packed, true, &length);
      report.outputs()["length"] = answer ? length : 0;
      return session.Finish(report, answer, false);
    }
    answer = ReadThrough(handler, converting.rows(), kind, packed, data);
    if (answer && toFile) answer = WriteThrough(handler, asIs.rows(), kPlainKind, plain, data);
    report.outputs()["length"] = data.size();
    if (answer && !toFile) {
      if (session.json()) {
        report.outputs()["data"] = Base64(data);
      } else {
        std::cout.write(reinterpret_cast<const char*>(data.data()),
                        static_cast<std::streamsize>(data.size()));
        std::cout.flush();
      }
    }
    return session.Finish(report, answer, !toFile);
  });
  AddPackArguments(command, *args, "the packed program file");
  *output = command->add_option("-o", args->output,
                                "write the plain form here (standard output otherwise)");
}

void AddPack(CommandSet& set) {
  auto args = std::make_shared<PackArguments>();
  CLI::App* command = set.Add("pack", "pack a plain program file", [&set, args] {
    Session session(set.options());
    RefuseWithoutPacking(session);
    const short kind = session.Kind(args->kind);
    SplitPath plain = Split(ToHandlerPath(args->input));
    SplitPath packed = Split(ToHandlerPath(args->output));
    const OneRowTable converting(static_cast<std::size_t>(session.format().kindCount),
                                 static_cast<std::size_t>(kind), kProgramConverter);
    const OneRowTable asIs(1, kPlainKind, 0);

    VEZTeskRawFileHandler& handler = session.handler();
    Report report = session.NewReport(Operation::kConverters);
    if (!SameFile(plain, packed)) {
      // Straight from the input: the converter drains it as it would drain a temporary copy.
      VEZTeskCFile* open = nullptr;
      LONG ignored = 0;
      const bool answer = handler.OpenExpanded(asIs.rows(), &open, &ignored, kModeRead, &plain.name,
                                               kPlainKind, &plain.directory) &&
                          ConvertOpenFile(handler, open, kind, packed, false, nullptr);
      return session.Finish(report, answer);
    }
    std::vector<std::uint8_t> data;
    bool answer = ReadThrough(handler, asIs.rows(), kPlainKind, plain, data);
    if (answer) answer = WriteThrough(handler, converting.rows(), kind, packed, data);
    return session.Finish(report, answer);
  });
  AddPackArguments(command, *args, "the plain program file");
  command->add_option("-o", args->output, "the packed file to write")->required();
}

}  // namespace

void AddPackingCommands(CommandSet& set) {
  AddUnpack(set);
  AddPack(set);
}

}  // namespace dtesk::cli
