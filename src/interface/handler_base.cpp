/*
 * Defines construction, copying, assignment and destruction, all defaulted, so copies go member by
 * member.
 */
#include "dtesk/handler_base.h"

VEZTeskHandlerBase::VEZTeskHandlerBase() = default;
VEZTeskHandlerBase::VEZTeskHandlerBase(const VEZTeskHandlerBase& other) = default;
VEZTeskHandlerBase& VEZTeskHandlerBase::operator=(const VEZTeskHandlerBase& other) = default;
VEZTeskHandlerBase::~VEZTeskHandlerBase() = default;
