#pragma once

#include "dtesk/error_handler.h"
#include "dtesk/export.h"

// The common base of the handler tree: an error handler and nothing more.
class DTESK_API VEZTeskHandlerBase : public VEZTeskErrorHandler {
 public:
  VEZTeskHandlerBase();
  VEZTeskHandlerBase(const VEZTeskHandlerBase& other);
  VEZTeskHandlerBase& operator=(const VEZTeskHandlerBase& other);
  ~VEZTeskHandlerBase() override;
};
