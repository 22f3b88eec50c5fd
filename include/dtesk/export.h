#pragma once

// The library is built with hidden visibility; what a user of libDTeskRawFile may call is marked.
#define DTESK_API __attribute__((visibility("default")))
