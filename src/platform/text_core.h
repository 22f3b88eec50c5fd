#pragma once

// Everything of the platform's text and core layers.

#include "platform/core/carray.h"
#include "platform/core/exceptions.h"
#include "platform/core/last_error.h"
#include "platform/core/object.h"
#include "platform/core/time.h"
#include "platform/core/types.h"
#include "platform/text/codepage.h"
#include "platform/text/cstring.h"
#include "platform/text/cstring_array.h"
#include "platform/text/mbcs.h"
#include "platform/text/separators.h"
