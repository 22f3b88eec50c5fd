// Code-page conversions through glibc's iconv ("CP932" and its kin, never "SJIS", which turns
// 0x5C into U+00A5).

#include <iconv.h>

#include <cerrno>

#include "dtesk/codepage.h"
#include "platform/text/converter.h"

namespace dtesk::platform::detail {
namespace {

// iconv_open's failure value.
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// One pair of converters per thread, reopened when the process code page changes.
class Converters {
 public:
  ~Converters() { Close(); }
  iconv_t Get(unsigned page, bool toUtf8) {
    if (page_ != page) {
      Close();
      if (const CodePageInfo* cp = FindCodePage(page)) {
        toUtf8_ = iconv_open("UTF-8", cp->iconvName);
        fromUtf8_ = iconv_open(cp->iconvName, "UTF-8");
      }
      page_ = page;
    }
    return toUtf8 ? toUtf8_ : fromUtf8_;
  }

 private:
  void Close() {
    if (toUtf8_ != kNoConverter) iconv_close(toUtf8_);
    if (fromUtf8_ != kNoConverter) iconv_close(fromUtf8_);
    toUtf8_ = fromUtf8_ = kNoConverter;
    page_ = 0;
  }

  unsigned page_ = 0;
  iconv_t toUtf8_ = kNoConverter;
  iconv_t fromUtf8_ = kNoConverter;
};

thread_local Converters t_converters;

// Runs cd over in, appending to out. Returns false when kStop met something it cannot convert,
// and whatever the policy when the converter lost its place: glibc's CP949 consumes a double-byte
// code it cannot convert up to the end of the input and still reports the failure, so where the
// code began is not known (the caller converts the text again a character at a time).
bool Convert(iconv_t cd, std::string_view in, bool inputIsUtf8, OnFailure onFailure,
             char replacement, std::string& out, bool* substituted) {
  if (cd == kNoConverter) {  // no converter: nothing beyond ASCII converts
    for (const char c : in) {
      if (static_cast<unsigned char>(c) < 0x80)
        out += c;
      else if (!Unconvertible(onFailure, replacement, &c, 1, out, substituted))
        return false;
    }
    return true;
  }
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* src = const_cast<char*>(in.data());
  std::size_t srcLeft = in.size();
  char buffer[1024];
  while (srcLeft > 0) {
    char* dst = buffer;
    std::size_t dstLeft = sizeof buffer;
    const std::size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    const int error = errno;
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
    if (rc != static_cast<std::size_t>(-1) || error == E2BIG) continue;
    if (srcLeft == 0) return false;
    // EILSEQ or EINVAL (a sequence cut short at the end): the input at src does not convert. A
    // valid UTF-8 character is dealt with whole, anything else a byte at a time.
    std::size_t size = 1;
    if (inputIsUtf8) {
      const std::size_t valid = Utf8SequenceLength(reinterpret_cast<unsigned char*>(src), srcLeft);
      if (valid != 0) size = valid;
    }
    if (!Unconvertible(onFailure, replacement, src, size, out, substituted)) return false;
    src += size;
    srcLeft -= size;
  }
  return true;
}

}  // namespace

bool SystemConvert(unsigned page, std::string_view in, bool toUtf8, OnFailure onFailure,
                   char replacement, std::string& out, bool* substituted) {
  return Convert(t_converters.Get(page, toUtf8), in, !toUtf8, onFailure, replacement, out,
                 substituted);
}

}  // namespace dtesk::platform::detail
