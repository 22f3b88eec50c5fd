/*
 * Sets up one format's handler with the manager it consults, and turns the handler's error state
 * into the output's error object and hint. A command creates a Session, calls NewReport, runs the
 * operation on the handler and ends with Finish. Finish reads the error state at that moment, so
 * it has to follow the operation it reports on.
 */
#include "session.h"

#include "dtesk/error_codes.h"
#include "dtesk/last_error.h"
#include "dtesk/manager.h"
#include "usage_error.h"

namespace dtesk::cli {

Json ErrorToJson(const std::optional<RecordedError>& error) {
  if (!error) return nullptr;
  Json json = Json::object();
  // The level is common to all types; the switch adds only the fields that belong to one.
  json["level"] = error->level;
  switch (error->type) {
    case RecordedError::Type::kCode:
      json["type"] = "code";
      json["code"] = error->code;
      break;
    case RecordedError::Type::kFile:
      json["type"] = "file";
      json["kind"] = error->kind;
      json["cause"] = error->cause;
      json["osError"] = error->osError;
      json["file"] = ToUtf8(error->file.data(), error->file.size());
      break;
    case RecordedError::Type::kMemory:
      json["type"] = "memory";
      break;
  }
  json["message"] = ToUtf8(error->message.data(), error->message.size());
  return json;
}

Json DescribeErrorState(VEZTeskRawFileHandler& handler) {
  return ErrorToJson(RecordedErrorOf(handler));
}

// The host objects a handler may consult: the manager chain that reports the language.
struct Session::Host {
  // Lives behind a pointer, so its address stays the same for as long as the handler holds it.
  GCDataTeskerManager manager;
};

// Keeps a reference to `options`, which must therefore outlive the session.
Session::Session(const GlobalOptions& options)
    : options_(options), format_(RequireFormat(options)), host_(std::make_unique<Host>()) {
  ApplyGlobalOptions(options);
  host_->manager.SetLanguage(ToHandlerText(options.language, "--language"));
  handler_ = format_.create();
  // The handler gets a plain pointer into host_. That member is declared before handler_ and so
  // destroyed after it; swapping the two would leave the handler with a dangling address while it
  // is destroyed.
  handler_->SetTeskManagerAddr(&host_->manager);
}

// Defined here because Host is complete only in this file, and unique_ptr needs the complete type
// to delete it.
Session::~Session() = default;

short Session::Kind(long kind) const {
  // Compared as long, before the cast to short could change the value. With 12 kinds, 12 is
  // refused and the message says "0 to 11".
  if (kind < 0 || kind >= static_cast<long>(format_.kindCount)) {
    throw UsageError("kind " + std::to_string(kind) + " is outside the " +
                     std::string(format_.label) + " kind table (0 to " +
                     std::to_string(format_.kindCount - 1) + ")");
  }
  return static_cast<short>(kind);
}

Report Session::NewReport(Operation operation) {
  operation_ = operation;
  return Report(std::string(OperationName(operation)), std::string(format_.label),
                format_.Supports(operation));
}

namespace {

// What to do about an error the operation recorded, or "" when the message says it all.
std::string HintFor(Operation operation, const VEZTeskFailure& failure) {
  // The code is compared only for a general error, the type it belongs to.
  const bool malformed = failure.type == VEZTeskErrorHandler::generalError &&
                         failure.code == dtesk::errors::kMalformedFile;
  if (operation == Operation::kConverters && malformed) {
    return "converter 1 did not find the form it converts: unpack takes a program file packed as "
           "the tool saves it (header block, second block, records, end byte) and pack takes the "
           "plain form that unpack writes; check --kind, and read a file that is not packed as it "
           "lies with cat or cp";
  }
  const bool directoryOperation =
      operation == Operation::kClearProjectDir || operation == Operation::kDeleteProjectDir ||
      operation == Operation::kCopyProjectDir || operation == Operation::kRenameProjectDir;
  if (directoryOperation && failure.type == VEZTeskErrorHandler::fileError &&
      failure.osError == static_cast<LONG>(ERROR_ACCESS_DENIED)) {
    return "a drive root or the file system root is never cleared, deleted, renamed or copied "
           "into: name a project directory below it; elsewhere, check the permissions of the "
           "file named";
  }
  return {};
}

}  // namespace

int Session::Finish(Report& report, BOOL answer, bool quietData) {
  // A BOOL is an integer, so any value but FALSE counts as success.
  report.SetAnswer(answer != FALSE);
  report.SetError(DescribeErrorState(*handler_));
  report.SetHint(HintFor(operation_, handler_->LastFailure()));
  return report.Emit(options_.json, quietData);
}

}  // namespace dtesk::cli
