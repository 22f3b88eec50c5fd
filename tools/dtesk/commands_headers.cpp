// header, header-info, comment: what the start of a program file says.

#include <cstring>
#include <memory>
#include <vector>

#include "commands.h"
#include "file_arguments.h"
#include "numbers.h"
#include "session.h"

namespace dtesk::cli {

namespace {

// Registers three commands that run the same way: open a session, convert the file arguments, let
// the handler fill a zeroed local buffer, copy that into the report and pass the handler's answer
// to Finish. With --table, both the handler overload that takes the format's kind table and the
// operation named in the report change, so the two choices must stay in step.
struct HeaderArguments {
  FileArguments file;
  bool table = false;
  // Capacity of the comment buffer in bytes; the comment command alone offers an option for it and
  // reads it.
  LONG size = 256;
};

// The options are bound to args by reference and written during parsing, so args must outlive this
// call; the callers keep it in a shared pointer for that reason.
void AddHeaderArguments(CLI::App* command, HeaderArguments& args) {
  AddFileArguments(command, args.file);
  command->add_flag("--table", args.table, "the table form, with the format's kind table");
}

constexpr std::size_t kCommonHeaderSize = 64;

void AddHeader(CommandSet& set) {
  auto args = std::make_shared<HeaderArguments>();
  CLI::App* command = set.Add("header", "the first 64 bytes of a file", [&set, args] {
    Session session(set.options());
    FileTarget target = ConvertFileArguments(session, args->file);
    // Zeroed because all 64 bytes are reported whatever the handler answers; bytes it did not fill
    // then show as 00 instead of stack contents.
    unsigned char header[kCommonHeaderSize] = {};
    VEZTeskRawFileHandler& handler = session.handler();
    Report report = session.NewReport(args->table ? Operation::kGetCommonHeaderWithTable
                                                  : Operation::kGetCommonHeader);
    const BOOL answer =
        args->table ? handler.GetCommonHeader(&target.name, target.kind, &target.project, header,
                                              session.format().kinds)
                    : handler.GetCommonHeader(&target.name, target.kind, &target.project, header);
    report.outputs()["header"] = Hex(header, sizeof header);
    return session.Finish(report, answer);
  });
  AddHeaderArguments(command, *args);
}

void AddHeaderInfo(CommandSet& set) {
  auto args = std::make_shared<HeaderArguments>();
  CLI::App* command =
      set.Add("header-info", "title and type values of a file's header", [&set, args] {
        Session session(set.options());
        FileTarget target = ConvertFileArguments(session, args->file);
        _STCOMMONHEADER_EX info;
        // The fields are reported even after a refused call, so they must hold defined values
        // beforehand: an untouched structure gives an empty title and zeros.
        std::memset(&info, 0, sizeof info);
        VEZTeskRawFileHandler& handler = session.handler();
        Report report = session.NewReport(args->table ? Operation::kGetHeaderInfExWithTable
                                                      : Operation::kGetHeaderInfEx);
        const BOOL answer =
            args->table ? handler.GetHeaderInfEx(&target.name, target.kind, &target.project, &info,
                                                 session.format().kinds)
                        : handler.GetHeaderInfEx(&target.name, target.kind, &target.project, &info);
        const DWORD cpu = info.dwCpuType, record3 = info.dwRecord3, record5 = info.dwRecord5;
        Json& out = report.outputs();
        // The length is capped at the size of the field, so a title that fills szTitle without a
        // terminator is read to its end and no further.
        out["title"] = ToUtf8(info.szTitle, strnlen(info.szTitle, sizeof info.szTitle));
        out["type2"] = cpu;
        out["type3"] = record3;
        out["type5"] = record5;
        return session.Finish(report, answer);
      });
  AddHeaderArguments(command, *args);
}

void AddComment(CommandSet& set) {
  auto args = std::make_shared<HeaderArguments>();
  CLI::App* command = set.Add("comment", "the comment of a file's first line", [&set, args] {
    // Tested before the session is opened and before the cast below, where a negative size would
    // turn into a huge vector length. 1 leaves room for the terminator alone; 65536 is accepted
    // and 65537 refused.
    if (args->size < 1 || args->size > 65536)
      throw UsageError("--size must lie between 1 and 65536");
    Session session(set.options());
    FileTarget target = ConvertFileArguments(session, args->file);
    std::vector<char> comment(static_cast<std::size_t>(args->size), '\0');
    VEZTeskRawFileHandler& handler = session.handler();
    Report report = session.NewReport(args->table ? Operation::kGetTopCommentWithTable
                                                  : Operation::kGetTopComment);
    const BOOL answer =
        args->table
            ? handler.GetTopComment_IEC1131(comment.data(), args->size, &target.name, target.kind,
                                            &target.project, session.format().kinds)
            : handler.GetTopComment_IEC1131(comment.data(), args->size, &target.name, target.kind,
                                            &target.project);
    report.outputs()["comment"] = ToUtf8(comment.data(), strnlen(comment.data(), comment.size()));
    return session.Finish(report, answer);
  });
  AddHeaderArguments(command, *args);
  AddNumberOption(command, "--size", args->size, "room for the comment, terminator included (256)");
}

}  // namespace

void AddHeaderCommands(CommandSet& set) {
  AddHeader(set);
  AddHeaderInfo(set);
  AddComment(set);
}

}  // namespace dtesk::cli
