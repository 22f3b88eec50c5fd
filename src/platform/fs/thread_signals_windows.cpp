/*
 * Zeroes the storage for the mask and changes no signals.
 */
#include "platform/fs/thread_signals.h"

namespace dtesk::platform {

SignalsBlocked::SignalsBlocked() : previous_{} {}

SignalsBlocked::~SignalsBlocked() = default;

}  // namespace dtesk::platform
