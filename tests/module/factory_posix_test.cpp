/*
 * Checks how handlers are made, first with the factory template inside the test program, then
 * through the built shared library. The second test loads the library, looks up each exported
 * factory by name, makes a handler and uses it through the abstract interface. The caller owns
 * what a factory hands out and deletes it through a base pointer, before the library is unloaded.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "dtesk/raw_file_handler.h"
#include "module/factory.h"

namespace {

// Adds nothing of its own; it gives MakeHandler a concrete class to create.
class PlainHandler : public VEZTeskRawFileHandler {};

TEST(Factory, EveryCallMakesANewIndependentHandler) {
  PlainHandler* first = nullptr;
  PlainHandler* second = nullptr;
  EXPECT_EQ(dtesk::module::MakeHandler(&first), 1);
  EXPECT_EQ(dtesk::module::MakeHandler(&second), 1);
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(first->OpenFileCount(), 0);
  // An error set on one handler must not appear on the other, which shows that they share no error
  // state.
  first->SetErrorCode(262, 5);
  EXPECT_EQ(second->GetErrorType(), VEZTeskErrorHandler::noError);
  // The two are deleted through different base types, which works because the destructor is
  // virtual.
  delete static_cast<VEZTeskErrorHandler*>(first);
  delete static_cast<VEZTeskRawFileHandler_Abstruct*>(second);
}

// The shared library exports the six factories under plain names, and what they make works
// through the interface.
TEST(SharedLibrary, ExportsTheSixFactories) {
  const char* binDir = std::getenv("DTESK_TEST_BIN_DIR");
  // Must stop the test, since building a string from a null pointer is undefined.
  ASSERT_NE(binDir, nullptr);
  const std::string path = std::string(binDir) + "/src/libDTeskRawFile.so";
  // RTLD_NOW resolves the library's functions while loading, so a missing one fails here and not
  // at its first call.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  for (const char* name : {"GetDTeskZAQRFileHandlerObject", "GetDTeskZAQEFileHandlerObject",
                           "GetDTeskZAQKYNFileHandlerObject", "GetDTeskZAQKYMFileHandlerObject",
                           "GetDTeskZAQMFileHandlerObject", "GetDTeskUNIVFileHandlerObject"}) {
    using Factory = int (*)(VEZTeskRawFileHandler_Abstruct**);
    // The lookup uses the plain name, so it fails if a factory is exported under a C++ mangled
    // name.
    const auto factory = reinterpret_cast<Factory>(dlsym(library, name));
    ASSERT_NE(factory, nullptr) << name;
    VEZTeskRawFileHandler_Abstruct* handler = nullptr;
    EXPECT_EQ(factory(&handler), 1) << name;
    ASSERT_NE(handler, nullptr) << name;
    CString fileName("x");
    CString project("C:\\");
    int found = 0;
    handler->Found(&fileName, 0, &project, &found);  // through the virtual table
    handler->SetErrorCode(2, 5);
    EXPECT_TRUE(handler->IsGeneralError()) << name;
    // Has to come before dlclose, because the destructor's code and the virtual table are in the
    // library.
    delete handler;
  }
  dlclose(library);
}

}  // namespace
