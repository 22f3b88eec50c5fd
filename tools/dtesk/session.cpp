#include "session.h"

#include "host/manager.h"
#include "usage_error.h"

namespace dtesk::cli {

Json DescribeErrorState(VEZTeskRawFileHandler& handler) {
  const VEZTeskFailure& failure = handler.LastFailure();
  Json error = Json::object();
  switch (failure.type) {
    case VEZTeskErrorHandler::generalError:
    case VEZTeskErrorHandler::esError:
      error["type"] = "code";
      error["code"] = failure.code;
      error["level"] = failure.level;
      break;
    case VEZTeskErrorHandler::fileError:
      error["type"] = "file";
      error["level"] = failure.level;
      error["kind"] = failure.kind;
      error["cause"] = failure.cause;
      error["osError"] = failure.osError;
      error["file"] = ToUtf8(failure.fileName);
      break;
    case VEZTeskErrorHandler::memoryError:
      error["type"] = "memory";
      error["level"] = failure.level;
      break;
    default:
      return nullptr;
  }
  error["message"] = ToUtf8(handler.GetErrorMessage());
  return error;
}

// The host objects a handler may consult: the manager chain that reports the language.
struct Session::Host {
  GCDataTeskerManager manager;
};

Session::Session(const GlobalOptions& options)
    : options_(options), format_(RequireFormat(options)), host_(std::make_unique<Host>()) {
  ApplyGlobalOptions(options);
  host_->manager.SetLanguage(ToHandlerText(options.language, "--language"));
  handler_ = format_.create();
  handler_->SetTeskManagerAddr(&host_->manager);
}

Session::~Session() = default;

short Session::Kind(long kind) const {
  if (kind < 0 || kind >= format_.kind_count) {
    throw UsageError("kind " + std::to_string(kind) + " is outside the " +
                     std::string(format_.label) + " kind table (0 to " +
                     std::to_string(format_.kind_count - 1) + ")");
  }
  return static_cast<short>(kind);
}

Report Session::NewReport(Operation operation) const {
  return Report(std::string(OperationName(operation)), format_.Supports(operation));
}

int Session::Finish(Report& report, BOOL answer, bool quiet_data) {
  report.SetAnswer(answer != FALSE);
  report.SetError(DescribeErrorState(*handler_));
  return report.Emit(options_.json, quiet_data);
}

}  // namespace dtesk::cli
