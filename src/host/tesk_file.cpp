#include "dtesk/tesk_file.h"
#include "platform/platform.h"

VEZTeskCFile::VEZTeskCFile() = default;

VEZTeskCFile::~VEZTeskCFile() = default;
