#pragma once

// Everything of the platform's text and core layers.

#include "dtesk/codepage.h"
#include "dtesk/cstring.h"
#include "dtesk/cstring_array.h"
#include "dtesk/exceptions.h"
#include "dtesk/last_error.h"
#include "dtesk/object.h"
#include "dtesk/separators.h"
#include "dtesk/time.h"
#include "dtesk/types.h"
#include "platform/core/carray.h"
#include "platform/text/mbcs.h"
