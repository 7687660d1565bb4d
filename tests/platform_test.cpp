// The POSIX platform layer: error codes, text conversion and the calls the
// rest of the program relies on.
#include "platform/platform.h"
#include "platform/posix_errors.h"
#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include <unistd.h>

namespace soucet::platform {
namespace {

TEST(PosixErrors, CodesOfTheSameCause) {
    const std::pair<int, std::int32_t> cases[] = {
        {ENOENT, 2},          {ENOTDIR, 3},      {ENAMETOOLONG, 206},
        {ELOOP, 1921},        {EMFILE, 4},       {ENFILE, 4},
        {EACCES, 5},          {EPERM, 5},        {EISDIR, 5},
        {EROFS, 19},          {EBADF, 6},        {EINVAL, 87},
        {ENOMEM, 8},          {ENOSPC, 101},     {EDQUOT, 101},
        {EFBIG, 223},         {EPIPE, 232},      {EIO, 31},
        {ECONNRESET, 10054},  {ENOTCONN, 10057}, {ENETDOWN, 10050},
        {ENETUNREACH, 10051}, {EISCONN, 31},     {ETIMEDOUT, 10060},
    };
    for (const auto& [errnoValue, code] : cases) {
        EXPECT_EQ(codeFromErrno(errnoValue), code) << "errno " << errnoValue;
    }
}

// A code with a meaning of its own in the program's messages comes only from
// an errno of that cause; the program's own codes never come from the system.
TEST(PosixErrors, NoErrnoBecomesACodeOfAnotherCause) {
    const std::map<std::int32_t, std::set<int>> causes = {
        {2, {ENOENT}},           {3, {ENOTDIR}},
        {4, {EMFILE, ENFILE}},   {5, {EACCES, EPERM, EISDIR}},
        {101, {ENOSPC, EDQUOT}},
    };
    for (int errnoValue = 1; errnoValue < 4096; ++errnoValue) {
        std::int32_t code = codeFromErrno(errnoValue);
        EXPECT_FALSE(code >= 100 && code <= 106 && code != 101) << "errno " << errnoValue;
        if (auto cause = causes.find(code); cause != causes.end()) {
            EXPECT_TRUE(cause->second.contains(errnoValue))
                << "errno " << errnoValue << " given as " << code;
        }
    }
}

std::string narrow(std::u16string_view text) {
    std::string out(utf16ToUtf8(text, nullptr), '\0');
    utf16ToUtf8(text, out.data());
    return out;
}

std::u16string widen(const std::string& bytes) {
    std::u16string out(bytes.size(), u'\0');
    out.resize(
        utf8ToUtf16(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), out.data()));
    return out;
}

TEST(Utf8, Conversions) {
    EXPECT_EQ(narrow(u"Soubor mereni.txt"), "Soubor mereni.txt");
    EXPECT_EQ(narrow(u"\u00e9\u20ac"), "\xc3\xa9\xe2\x82\xac");
    EXPECT_EQ(narrow(u"\U0001F600"), "\xf0\x9f\x98\x80");
    EXPECT_EQ(narrow(std::u16string(1, u'\xD800') + u"a"), "?a");  // an unpaired surrogate
    EXPECT_EQ(narrow(std::u16string(1, u'\xDC00')), "?");

    EXPECT_EQ(widen("12.5"), u"12.5");
    EXPECT_EQ(widen("\xc3\xa9"), u"\u00e9");
    EXPECT_EQ(widen("\xf0\x9f\x98\x80"), u"\U0001F600");
    EXPECT_EQ(widen("\xe9"
                    "1"),
              u"\uFFFD1");                                    // a lone lead byte
    EXPECT_EQ(widen("\xc0\xaf"), u"\uFFFD\uFFFD");            // an overlong form
    EXPECT_EQ(widen("\xed\xa0\x80"), u"\uFFFD\uFFFD\uFFFD");  // an encoded surrogate
}

// The host's own platform is the POSIX one everywhere but in WebAssembly,
// whose platform layer core_host_test.js and the node form's suites check.
#if !defined(__EMSCRIPTEN__)
TEST(PosixPlatform, OpeningForReading) {
    Platform& host = hostPlatform();
    // A directory made for this run alone, whoever else has used the name.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "soucet-platform-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path dir = pattern;

    EXPECT_EQ(host.openForRead((dir / "missing").u16string()), invalidHandle);
    EXPECT_EQ(host.lastError(), error::fileNotFound);
    EXPECT_EQ(host.openForRead(dir.u16string()), invalidHandle);  // a directory
    EXPECT_EQ(host.lastError(), error::accessDenied);

    std::FILE* file = std::fopen((dir / "data").c_str(), "wb");
    std::fputs("abc", file);
    std::fclose(file);
    Handle handle = host.openForRead((dir / "data").u16string());
    ASSERT_NE(handle, invalidHandle);
    EXPECT_GE(handle, 3);  // never a standard descriptor number
    EXPECT_EQ(host.fileType(handle), FileType::disk);
    std::uint8_t buffer[128];
    std::uint32_t delivered = 0;
    EXPECT_TRUE(host.read(handle, buffer, 2, delivered));
    EXPECT_EQ(delivered, 2U);
    EXPECT_TRUE(host.read(handle, buffer, 128, delivered));
    EXPECT_EQ(delivered, 1U);
    EXPECT_TRUE(host.read(handle, buffer, 128, delivered));
    EXPECT_EQ(delivered, 0U);
    EXPECT_FALSE(host.write(handle, buffer, 1));  // opened read-only
    EXPECT_TRUE(host.close(handle));
    std::filesystem::remove_all(dir);
}

TEST(PosixPlatform, AWriteToAPipeWithoutReaderFailsWithACode) {
    Platform& host = hostPlatform();
    host.startProcess();  // ignores SIGPIPE
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    EXPECT_EQ(host.fileType(fds[1]), FileType::pipe);
    const std::uint8_t byte = 'x';
    EXPECT_FALSE(host.write(fds[1], &byte, 1));
    EXPECT_EQ(host.lastError(), error::pipeClosing);
    close(fds[1]);
    EXPECT_EQ(host.fileType(fds[1]), FileType::unknown);  // no longer a descriptor
}

// A failure address is given as its offset from the executable's start: the
// same in every run, and inside the executable's file whether the program
// was linked position-independent, against the shared C library or fully
// static (where the loader has no module to name).
[[gnu::noinline]] const void* codeAddressHere() { return __builtin_return_address(0); }

TEST(PosixPlatform, ACodeAddressIsGivenAsAnOffsetIntoTheExecutable) {
    std::uintptr_t offset = hostPlatform().moduleOffset(codeAddressHere());
    EXPECT_GT(offset, 0u);
    EXPECT_LT(offset, std::filesystem::file_size("/proc/self/exe"));
}
#endif

}  // namespace
}  // namespace soucet::platform
