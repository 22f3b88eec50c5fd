// ls, ls-ext, ls-all, found, inf, cat, put, rm: single files and listings.

#include <cstring>
#include <iostream>
#include <memory>
#include <vector>

#include "commands.h"
#include "dtesk/univ_file_entry.h"
#include "file_arguments.h"
#include "guards.h"
#include "numbers.h"
#include "session.h"

namespace dtesk::cli {

namespace {

// An empty list gives [] and not null, because items starts as an array.
Json ListToJson(const CStringArray& list) {
  Json items = Json::array();
  for (int i = 0; i < static_cast<int>(list.GetSize()); ++i) items.push_back(ToUtf8(list[i]));
  return items;
}

// Adds ls. The list is both input and output: an optional pattern goes in as its first element,
// GetFileList gets the same list, and what it then holds is reported, whatever the answer.
void AddLs(CommandSet& set) {
  struct Arguments {
    std::string project;
    LONG kind = 0;
    std::string pattern;
    bool hasPattern = false;
  };
  auto args = std::make_shared<Arguments>();
  // The lambda needs the --pattern option, but that can only be added to the command Add()
  // returns. So the lambda shares a slot which the last line of this function fills, before any
  // parsing.
  auto pattern = std::make_shared<CLI::Option*>();
  CLI::App* command = set.Add("ls", "list the files of one kind", [&set, args, pattern] {
    Session session(set.options());
    CString project = ToHandlerPath(args->project);
    RequireProjectSeparator(session.format(), project, args->project);
    const short kind = session.Kind(args->kind);
    CStringArray list;
    // count() tells an empty --pattern "" from none at all: the first puts an empty string in the
    // list, the second leaves the list empty.
    if ((*pattern)->count() > 0) list.Add(ToHandlerText(args->pattern, "--pattern"));
    Report report = session.NewReport(Operation::kGetFileList);
    const BOOL answer = session.handler().GetFileList(&list, kind, &project);
    report.outputs()["list"] = ListToJson(list);
    return session.Finish(report, answer);
  });
  command->add_option("PROJECT", args->project, "the project path")->required();
  command
      ->add_option_function<std::string>(
          "KIND", [args](const std::string& text) { args->kind = ParseNumberAs<LONG>(text); },
          "the file kind")
      ->required();
  *pattern = command->add_option("--pattern", args->pattern, "placed in the list before the call");
}

void AddLsExt(CommandSet& set) {
  struct Arguments {
    std::string dir;
    std::string ext;
  };
  auto args = std::make_shared<Arguments>();
  CLI::App* command = set.Add("ls-ext", "list the files of a directory by extension", [&set, args] {
    Session session(set.options());
    CString dir = ToHandlerPath(args->dir);
    RequireProjectSeparator(session.format(), dir, args->dir);
    CString ext = ToHandlerText(args->ext, "EXT");
    CStringArray list;
    Report report = session.NewReport(Operation::kGetFileListByExtension);
    // The CString* as second argument picks the overload by extension; ls passes a short there and
    // gets the one by kind.
    const BOOL answer = session.handler().GetFileList(&list, &ext, &dir);
    report.outputs()["list"] = ListToJson(list);
    return session.Finish(report, answer);
  });
  command->add_option("DIR", args->dir, "the directory (ending with a separator)")->required();
  command->add_option("EXT", args->ext, "the extension without its dot")->required();
}

// One entry of the all-files listing: tag, name, MS-DOS time and date, size and text.
Json EntryToJson(const S_UnivFileEntry& entry) {
  // The record is packed: copy the fields out before binding them.
  const WORD tag = entry.wTag, dosTime = entry.wDosTime, dosDate = entry.wDosDate;
  const DWORD size = entry.dwFileSize;
  Json item = Json::object();
  // strnlen stops at the end of the array, so a name that fills it without a terminating null is
  // not read past its end.
  item["name"] = ToUtf8(entry.szFileName, strnlen(entry.szFileName, sizeof entry.szFileName));
  // Date and time stay in their packed form: 12:00:00 appears as 24576 (0x6000, the hour in the
  // top five bits).
  item["dosDate"] = dosDate;
  item["dosTime"] = dosTime;
  item["size"] = size;
  item["tag"] = tag;
  item["text"] = ToUtf8(entry.szText, strnlen(entry.szText, sizeof entry.szText));
  return item;
}

// Adds ls-all. With --plain the work goes to GetAllFileList, which neither takes the size limit
// nor sets the three counters, so these are then reported as 0.
void AddLsAll(CommandSet& set) {
  struct Arguments {
    std::string dir;
    ULONG sizeLimit = 0;
    bool plain = false;
  };
  auto args = std::make_shared<Arguments>();
  CLI::App* command =
      set.Add("ls-all", "list every file of a directory with date, time and size", [&set, args] {
        Session session(set.options());
        CString dir = ToHandlerPath(args->dir);
        void* block = nullptr;
        LONG count = 0;
        ULONG overSize = 0, badName = 0, hidden = 0;
        VEZTeskRawFileHandler& handler = session.handler();
        Report report = session.NewReport(args->plain ? Operation::kGetAllFileList
                                                      : Operation::kGetAllFileListSizeLimitation);
        const BOOL answer = args->plain ? handler.GetAllFileList(&block, &count, &dir, 0)
                                        : handler.GetAllFileList_SizeLimitation(
                                              &block, &count, &dir, 0, args->sizeLimit, &overSize,
                                              &badName, &hidden);
        // The block is allocated as an array of entries and belongs to the caller.
        std::unique_ptr<S_UnivFileEntry[]> entries(static_cast<S_UnivFileEntry*>(block));
        // entries already owns the block, so it is freed even if building the JSON throws.
        Json items = Json::array();
        // Without a block nothing is read, whatever count says.
        for (LONG i = 0; entries && i < count; ++i)
          items.push_back(EntryToJson(entries[static_cast<std::size_t>(i)]));
        Json& out = report.outputs();
        out["count"] = count;
        out["entries"] = items;
        out["overSizeCount"] = overSize;
        out["badNameCount"] = badName;
        out["hiddenCount"] = hidden;
        return session.Finish(report, answer);
      });
  command->add_option("DIR", args->dir, "the directory")->required();
  AddNumberOption(command, "--size-limit", args->sizeLimit, "leave out files larger than N bytes");
  command->add_flag("--plain", args->plain, "GetAllFileList, without a size limit");
}

// Adds found. With --table the same question goes to the overload that is handed a kind table,
// here that of the session's format; the cast is there because that parameter is not const.
void AddFound(CommandSet& set) {
  struct Arguments {
    FileArguments file;
    bool table = false;
  };
  auto args = std::make_shared<Arguments>();
  CLI::App* command = set.Add("found", "test whether a file exists", [&set, args] {
    Session session(set.options());
    FileTarget target = ConvertFileArguments(session, args->file);
    int found = 0;
    VEZTeskRawFileHandler& handler = session.handler();
    Report report = session.NewReport(args->table ? Operation::kFoundWithTable : Operation::kFound);
    const BOOL answer = args->table
                            ? handler.Found(const_cast<S_RawFileInf*>(session.format().kinds),
                                            &target.name, target.kind, &target.project, &found)
                            : handler.Found(&target.name, target.kind, &target.project, &found);
    // null means the question itself failed; false means it was answered and the file is not
    // there.
    report.outputs()["found"] = answer ? Json(found != 0) : Json(nullptr);
    return session.Finish(report, answer);
  });
  AddFileArguments(command, args->file);
  command->add_flag("--table", args->table, "the table form, with the format's kind table");
}

void AddInf(CommandSet& set) {
  auto args = std::make_shared<FileArguments>();
  CLI::App* command = set.Add("inf", "modification time and size of a file", [&set, args] {
    Session session(set.options());
    FileTarget target = ConvertFileArguments(session, *args);
    CTime modified;
    LONG size = 0;
    Report report = session.NewReport(Operation::kGetFileInf);
    const BOOL answer =
        session.handler().GetFileInf(&modified, &size, &target.name, target.kind, &target.project);
    // The time is reported as a number of seconds since 1970 and, like the size, also when the
    // answer is FALSE.
    report.outputs()["modifiedTime"] = static_cast<std::int64_t>(modified.GetTime());
    report.outputs()["size"] = size;
    return session.Finish(report, answer);
  });
  AddFileArguments(command, *args);
}

struct TransferArguments {
  FileArguments file;
  short mode = 0;
};

// Adds cat. One answer runs through Open, Read and Close, so it ends as TRUE only when all of them
// succeeded. The contents go to standard output as they are read, or with JSON output are
// collected and put into the report as Base64.
void AddCat(CommandSet& set) {
  auto args = std::make_shared<TransferArguments>();
  CLI::App* command = set.Add("cat", "read a file through the handler", [&set, args] {
    Session session(set.options());
    FileTarget target = ConvertFileArguments(session, args->file);
    // Checked before Open, so a mode that is refused never reaches the file.
    RequireReadMode(args->mode);
    VEZTeskRawFileHandler& handler = session.handler();
    Report report = session.NewReport(Operation::kOpen);
    VEZTeskCFile* file = nullptr;
    LONG length = 0;
    BOOL answer =
        handler.Open(&file, &length, args->mode, &target.name, target.kind, &target.project);
    std::vector<std::uint8_t> data;
    std::size_t total = 0;
    if (answer) {
      std::vector<std::uint8_t> block(64 * 1024);
      LONG got = 0;
      // Ends on a FALSE answer, which is kept as the result, or on a TRUE one with got 0, the end
      // of the file. With full blocks, 150000 bytes take reads of 65536, 65536 and 18928, then one
      // of 0.
      while ((answer = handler.Read(file, block.data(), static_cast<LONG>(block.size()), &got)) &&
             got > 0) {
        total += static_cast<std::size_t>(got);
        if (session.json()) {
          data.insert(data.end(), block.begin(), block.begin() + got);
        } else {
          std::cout.write(reinterpret_cast<const char*>(block.data()), got);
        }
      }
      std::cout.flush();
      // Close stands first so that it runs after a failed read too; the && keeps that failure from
      // being covered by a Close that succeeds.
      answer = handler.Close(file) && answer;
    }
    // The bytes actually read, not the length Open returned.
    report.outputs()["length"] = total;
    if (session.json()) report.outputs()["data"] = Base64(data);
    return session.Finish(report, answer, true);
  });
  AddFileArguments(command, args->file);
  AddNumberOption(command, "--mode", args->mode,
                  "open mode for reading: 0 (default), share bits and 0x80 only");
}

void AddPut(CommandSet& set) {
  auto args = std::make_shared<TransferArguments>();
  // Set before AddNumberOption binds the field, so it holds unless --mode is given.
  args->mode = 0x1011;
  CLI::App* command =
      set.Add("put", "write standard input to a file through the handler", [&set, args] {
        Session session(set.options());
        FileTarget target = ConvertFileArguments(session, args->file);
        // All of the input is read before the file is opened, so an interrupted or oversized input
        // never truncates the file.
        std::vector<std::uint8_t> data = ReadStandardInputUpTo(kLargestFile);
        VEZTeskRawFileHandler& handler = session.handler();
        Report report = session.NewReport(Operation::kOpen);
        VEZTeskCFile* file = nullptr;
        LONG length = 0;
        std::size_t written = 0;
        BOOL answer =
            handler.Open(&file, &length, args->mode, &target.name, target.kind, &target.project);
        if (answer) {
          // Empty input skips Write: the file is only opened and closed, and written is 0.
          if (!data.empty()) {
            // Write takes a LONG, so kLargestFile, the limit of the input above, must fit one.
            answer = handler.Write(file, data.data(), static_cast<LONG>(data.size()));
            // Write gives back no count, so this is all of the input or 0.
            if (answer) written = data.size();
          }
          answer = handler.Close(file) && answer;
        }
        report.outputs()["written"] = written;
        return session.Finish(report, answer);
      });
  AddFileArguments(command, args->file);
  AddNumberOption(command, "--mode", args->mode, "open mode (0x1011 by default)");
}

// Adds rm. Nothing is asked before the file is deleted, and the handler's answer alone decides
// what is reported.
void AddRm(CommandSet& set) {
  auto args = std::make_shared<FileArguments>();
  CLI::App* command = set.Add("rm", "delete a file", [&set, args] {
    Session session(set.options());
    FileTarget target = ConvertFileArguments(session, *args);
    Report report = session.NewReport(Operation::kDelete);
    const BOOL answer = session.handler().Delete(&target.name, target.kind, &target.project);
    return session.Finish(report, answer);
  });
  AddFileArguments(command, *args);
}

}  // namespace

// To be called once per set: CLI11 throws when a subcommand's name is already taken.
void AddFileCommands(CommandSet& set) {
  AddLs(set);
  AddLsExt(set);
  AddLsAll(set);
  AddFound(set);
  AddInf(set);
  AddCat(set);
  AddPut(set);
  AddRm(set);
}

}  // namespace dtesk::cli
