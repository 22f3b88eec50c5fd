/*
 * Defines the special members out of line as defaults: copying and assignment go base by base and
 * member by member.
 */
#include "dtesk/raw_file_handler_abstruct.h"

VEZTeskRawFileHandler_Abstruct::VEZTeskRawFileHandler_Abstruct() = default;
VEZTeskRawFileHandler_Abstruct::VEZTeskRawFileHandler_Abstruct(
    const VEZTeskRawFileHandler_Abstruct& other) = default;
VEZTeskRawFileHandler_Abstruct& VEZTeskRawFileHandler_Abstruct::operator=(
    const VEZTeskRawFileHandler_Abstruct& other) = default;
VEZTeskRawFileHandler_Abstruct::~VEZTeskRawFileHandler_Abstruct() = default;
