#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "dtesk/inventory.h"
#include "formats.h"
#include "options.h"
#include "output.h"

namespace dtesk::cli {

// A recorded error as the "error" object of the output: null when nothing is recorded, else its
// type ("code", "file" or "memory") with the fields that type has, and the message.
Json ErrorToJson(const std::optional<RecordedError>& error);

// The handler error state as the "error" object of the output.
Json DescribeErrorState(VEZTeskRawFileHandler& handler);

// One handler of the format that -f names, with the host around it: the code page and drive map
// in effect and a manager that reports the host language. Arguments are converted through it
// before the first operation runs, so that a refused argument touches nothing.
class Session {
 public:
  explicit Session(const GlobalOptions& options);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  const Format& format() const { return format_; }
  VEZTeskRawFileHandler& handler() { return *handler_; }
  bool json() const { return options_.json; }

  // A kind argument: it must index the format's kind table.
  short Kind(long kind) const;

  // The report of one operation; Finish takes the operation of the latest one to find a hint.
  Report NewReport(Operation operation);
  // Records the answer, the error state and what to do about it in report and prints it; returns
  // the exit status.
  int Finish(Report& report, BOOL answer, bool quietData = false);

 private:
  const GlobalOptions& options_;
  const Format& format_;
  struct Host;
  std::unique_ptr<Host> host_;
  HandlerPtr handler_;
  Operation operation_ = Operation::kCount;
};

}  // namespace dtesk::cli
