/*
 * Defines the constructor and destructor out of line, with default behaviour.
 */
#include "dtesk/tesk_file.h"

VEZTeskCFile::VEZTeskCFile() = default;

VEZTeskCFile::~VEZTeskCFile() = default;
