#include "dtesk/zaqr_file_handler.h"

#include "formats/zaqr/packing.h"
#include "interface/reporting.h"
#include "platform/platform.h"
#include "engine/kind_registry.h"
#include "formats/zaqr/program_header.h"

namespace {

// Recorded for a kind that has no row in the kind table, as for a row that is not valid.
constexpr ULONG kKindOutsideTheTableError = 2;

}  // namespace

VEZTeskZAQRFileHandler::VEZTeskZAQRFileHandler() = default;
VEZTeskZAQRFileHandler::~VEZTeskZAQRFileHandler() = default;

int VEZTeskZAQRFileHandler::Open(VEZTeskCFile** file, LONG* length, SHORT openMode,
                                 CString* fileName, SHORT kind, CString* projectPath) {
    return OpenExpanded(m_lpbExpName, file, length, openMode, fileName, kind, projectPath);
}

int VEZTeskZAQRFileHandler::Close(VEZTeskCFile* file) { return CloseExpanded(file); }

int VEZTeskZAQRFileHandler::Delete(CString* fileName, SHORT kind, CString* projectPath) {
    return VEZTeskRawFileHandler::Delete(const_cast<S_RawFileInf*>(m_lpbExpName), fileName, kind,
                                         projectPath);
}

int VEZTeskZAQRFileHandler::GetFileList(CStringArray* list, SHORT kind, CString* projectPath) {
    list->RemoveAll();
    const S_RawFileInf* row = dtesk::engine::KindRow(m_lpbExpName, kind);
    if (row == nullptr) {
        dtesk::reporting::RecordCode(*this, kKindOutsideTheTableError);
        return FALSE;
    }
    return dtesk::reporting::Reporting(*this, kind, [&] {
        return AppendSearchTitles(SearchPattern(*row, *projectPath), kind, list);
    });
}

int VEZTeskZAQRFileHandler::ConvertersRead(SHORT converter, VEZTeskCFile* file) {
    return converter == dtesk::zaqr::kProgramConverter ? UnpackPrg(file) : TRUE;
}

int VEZTeskZAQRFileHandler::ConvertersWrite(SHORT converter, VEZTeskCFile* file) {
    return converter == dtesk::zaqr::kProgramConverter ? PackPrg(file) : TRUE;
}

BOOL VEZTeskZAQRFileHandler::UnpackPrg(VEZTeskCFile* file) {
    return dtesk::zaqr::UnpackFileToCopy(*this, file);
}

BOOL VEZTeskZAQRFileHandler::PackPrg(VEZTeskCFile* file) {
    return dtesk::zaqr::PackCopyToFile(*this, file);
}

BOOL VEZTeskZAQRFileHandler::GetHeaderPosition(unsigned char* header, LONG size,
                                               unsigned char type, unsigned char** position) {
    const BYTE* found = nullptr;
    if (!dtesk::zaqr::FindHeaderRecord(header, size, type, &found)) return FALSE;
    *position = header + (found - header);
    return TRUE;
}

BOOL VEZTeskZAQRFileHandler::GetTitle(unsigned char* header, LONG size, CString* title) {
    return dtesk::zaqr::ReadTitle(*this, header, size, title);
}

BOOL VEZTeskZAQRFileHandler::GetCPUTypeCode(unsigned char* header, LONG size, USHORT* cpuCode) {
    return dtesk::zaqr::ReadCpuTypeCode(m_ZaqrCpuTypeInfo, header, size, cpuCode);
}

BOOL VEZTeskZAQRFileHandler::GetCPUTypeName(unsigned char* data, LONG size, CString* name) {
    return dtesk::zaqr::ReadCpuTypeName(*this, data, size, name);
}

BOOL VEZTeskZAQRFileHandler::GetCpuTypeR(USHORT hostCode, USHORT* fileCode) {
    return dtesk::zaqr::FileCodeForHostCode(m_ZaqrCpuTypeInfo, hostCode, fileCode);
}

BOOL VEZTeskZAQRFileHandler::GetCpuTypeM(USHORT fileCode, USHORT* hostCode) {
    return dtesk::zaqr::HostCodeForFileCode(m_ZaqrCpuTypeInfo, fileCode, hostCode);
}

BOOL VEZTeskZAQRFileHandler::GetCpuTypeNameR(USHORT hostCode, CString* name) {
    return dtesk::zaqr::NameRForHostCode(m_ZaqrCpuTypeInfo, hostCode, name);
}

BOOL VEZTeskZAQRFileHandler::GetCpuTypeNameM(USHORT hostCode, CString* name) {
    return dtesk::zaqr::NameMForHostCode(m_ZaqrCpuTypeInfo, hostCode, name);
}

BOOL VEZTeskZAQRFileHandler::CheckDirString(CString* name) {
    return VEZTeskRawFileHandler::CheckDirString(name, dtesk::zaqr::kZaqrNameFormat);
}
