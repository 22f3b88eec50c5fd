/*
 * Pins the position of each listed operation in the handlers' virtual tables. SlotOf reads the
 * position out of a member pointer, and the two tests compare lists of such positions with
 * consecutive numbers: 1 to 25 for the error handler, 26 to 60 for the file operations that follow
 * it. Adding, removing or moving a virtual function among them shifts those behind it and fails
 * here. The order of the entries in each list is therefore the contract, and must not be sorted or
 * tidied.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "dtesk/raw_file_handler.h"

// The host calls handlers through their virtual tables, so each operation must sit in its slot.
// With this compiler's ABI a pointer to a virtual member holds 1 + the byte offset of its table
// entry, and the virtual destructor takes the first two entries (slot 0).

namespace {

using Engine = VEZTeskRawFileHandler;

// Gives the slot number of a virtual member, with the destructor as slot 0. With 8-byte pointers,
// the third table entry lies at offset 16 and its member pointer holds 17: (17 - 1) / 8 = 2, less
// 1 for the destructor's second entry, is slot 1.
template <class Member>
int SlotOf(Member member) {
  // A member pointer is two words here, the table offset and an adjustment of the object pointer.
  // The copy below relies on that size.
  static_assert(sizeof(member) == 2 * sizeof(std::uintptr_t));
  std::uintptr_t raw[2];
  // The bytes are copied because a member pointer cannot be cast to an integer.
  std::memcpy(raw, &member, sizeof raw);
  // Table offsets are multiples of the pointer size, so the added 1 is the remainder. An ordinary
  // member function would give its aligned code address instead, with no such remainder.
  EXPECT_EQ(raw[0] % sizeof(void*), 1u) << "not a virtual member";
  return static_cast<int>((raw[0] - 1) / sizeof(void*)) - 1;
}

TEST(Slots, TheErrorHandlerOperationsKeepTheirOrder) {
  // Listed in table order. When a check fails, its index plus 1 is the slot the operation should
  // have.
  const int slots[] = {
      SlotOf(&VEZTeskErrorHandler::GetLastCompositeErrorCode),
      SlotOf(&VEZTeskErrorHandler::GetLastDTeskErrorCode),
      SlotOf(&VEZTeskErrorHandler::GetCorrFileErrorInfo),
      SlotOf(&VEZTeskErrorHandler::GetCorrESError),
      SlotOf(&VEZTeskErrorHandler::_GetCorrESError),
      SlotOf(&VEZTeskErrorHandler::GetMfcErrorMessage),
      SlotOf(&VEZTeskErrorHandler::ResetError),
      SlotOf(&VEZTeskErrorHandler::SetErrorCode),
      SlotOf(&VEZTeskErrorHandler::SetMfcFileException),
      SlotOf(&VEZTeskErrorHandler::SetMfcMemException),
      SlotOf(&VEZTeskErrorHandler::SetEsException),
      SlotOf(&VEZTeskErrorHandler::SetTeskManagerAddr),
      SlotOf(&VEZTeskErrorHandler::GetTeskManagerAddr),
      SlotOf(&VEZTeskErrorHandler::ShowTeskErrorMessage),
      SlotOf(&VEZTeskErrorHandler::ShowMessage),
      SlotOf(&VEZTeskErrorHandler::GetTeskErrorMessage),
      SlotOf(&VEZTeskErrorHandler::GetErrorMessage),
      SlotOf(&VEZTeskErrorHandler::IsFileError),
      SlotOf(&VEZTeskErrorHandler::IsMemoryError),
      SlotOf(&VEZTeskErrorHandler::IsESError),
      SlotOf(&VEZTeskErrorHandler::IsRPasswordError),
      SlotOf(&VEZTeskErrorHandler::IsESKeywordError),
      SlotOf(&VEZTeskErrorHandler::IsGeneralError),
      SlotOf(&VEZTeskErrorHandler::IsShareDBError),
      SlotOf(&VEZTeskErrorHandler::GetErrorType),
  };
  for (int i = 0; i < 25; ++i) EXPECT_EQ(slots[i], i + 1);
  // Taken through the derived class, the operation still has the slot its base gave it, so a call
  // through either type reaches the same entry.
  EXPECT_EQ(SlotOf(&Engine::SetTeskManagerAddr), 12);
}

TEST(Slots, TheHandlerInterfaceKeepsItsOrder) {
  // These continue the numbering after the 25 error handler operations. Overloaded names need a
  // cast to the exact signature, since the name alone does not say which function is meant.
  // Overloads need not be neighbours: GetTopComment_IEC1131 has slots 56 and 59, GetHeaderInfEx 57
  // and 60.
  const int slots[] = {
      SlotOf(&Engine::OpenExpanded),
      SlotOf(&Engine::Open),
      SlotOf(&Engine::Read),
      SlotOf(&Engine::Write),
      SlotOf(&Engine::CloseExpanded),
      SlotOf(&Engine::Close),
      SlotOf(static_cast<int (Engine::*)(CStringArray*, CString*, CString*)>(&Engine::GetFileList)),
      SlotOf(static_cast<int (Engine::*)(CStringArray*, SHORT, CString*)>(&Engine::GetFileList)),
      SlotOf(static_cast<int (Engine::*)(S_RawFileInf*, CString*, SHORT, CString*, int*)>(
          &Engine::Found)),
      SlotOf(static_cast<int (Engine::*)(CString*, SHORT, CString*, int*)>(&Engine::Found)),
      SlotOf(&Engine::GetAllFileList),
      SlotOf(&Engine::GetAllFileList_SizeLimitation),
      SlotOf(&Engine::GetFileInf),
      SlotOf(
          static_cast<int (Engine::*)(S_RawFileInf*, CString*, SHORT, CString*)>(&Engine::Delete)),
      SlotOf(static_cast<int (Engine::*)(CString*, SHORT, CString*)>(&Engine::Delete)),
      SlotOf(&Engine::GetProjectAttr),
      SlotOf(&Engine::GetProjectAttrRoughly),
      SlotOf(&Engine::ConvertersRead),
      SlotOf(&Engine::ConvertersWrite),
      SlotOf(&Engine::DeleteProjectDir),
      SlotOf(&Engine::ClearProjectDir),
      SlotOf(&Engine::ClearDir_File),
      SlotOf(&Engine::CopyProjectDir),
      SlotOf(&Engine::CopyDir_File),
      SlotOf(&Engine::CopyFileA),
      SlotOf(&Engine::CreateProjectDir),
      SlotOf(&Engine::RenameProjectDir),
      SlotOf(&Engine::CheckDirString),
      SlotOf(static_cast<int (Engine::*)(CString*, SHORT, CString*, unsigned char*,
                                         const S_RawFileInf*)>(&Engine::GetCommonHeader)),
      SlotOf(static_cast<int (Engine::*)(CString*, SHORT, CString*, unsigned char*)>(
          &Engine::GetCommonHeader)),
      SlotOf(static_cast<int (Engine::*)(char*, LONG, CString*, SHORT, CString*)>(
          &Engine::GetTopComment_IEC1131)),
      SlotOf(static_cast<int (Engine::*)(CString*, SHORT, CString*, _STCOMMONHEADER_EX*)>(
          &Engine::GetHeaderInfEx)),
      SlotOf(&Engine::GetCommonHeaderEx),
      SlotOf(
          static_cast<int (Engine::*)(char*, LONG, CString*, SHORT, CString*, const S_RawFileInf*)>(
              &Engine::GetTopComment_IEC1131)),
      SlotOf(static_cast<int (Engine::*)(CString*, SHORT, CString*, _STCOMMONHEADER_EX*,
                                         const S_RawFileInf*)>(&Engine::GetHeaderInfEx)),
  };
  for (int i = 0; i < 35; ++i) EXPECT_EQ(slots[i], 26 + i) << "operation " << i;
}

}  // namespace
