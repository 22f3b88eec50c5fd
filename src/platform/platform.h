#pragma once

// The whole platform layer: strings, collections, exceptions, time, last error (text and core), and
// the file layer (drive map, files, search, C-runtime file calls).

#include "platform/text_core.h"

#include "dtesk/drive_map.h"
#include "dtesk/file.h"
#include "platform/fs/crt.h"
#include "platform/fs/entry_query.h"
#include "platform/fs/fault_injection.h"
#include "platform/fs/file_find.h"
#include "platform/fs/replace_file.h"
#include "platform/fs/saved_directory.h"
#include "platform/fs/tree_walk.h"
