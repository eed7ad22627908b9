// The command on Windows: the Linux bytes, names as typed, the old file kept.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <gridsnip/grid/TGridError.h>
#include "TestSupport.h"
#include "files/TInputFile.h"
#include "files/TOutputFile.h"
#include "files/TSystemError.h"
#include "files/TWideText.h"

using gridsnip::detail::TInputFile;
using gridsnip::detail::TOutputFile;
using gridsnip::detail::TSystemError;
namespace TWideText = gridsnip::detail::TWideText;

namespace {

const std::vector<std::string> kCorners = {"2.6", "4.9", "3.2", "4.1"};

// The window of kSmallGrid between the corners, as the Linux command writes it.
const std::string kWindow =
    "ncols 2\nnrows 2\nxllcorner      2.5\nyllcorner        4\ncellsize 0.5\n"
    "NODATA_value -9999\n2 3 \n5 6 \n";

std::vector<std::string> With(std::vector<std::string> words,
                              const std::vector<std::string>& more) {
    words.insert(words.end(), more.begin(), more.end());
    return words;
}

ProcessResult Gridsnip(const std::vector<std::string>& arguments, const std::string& input = "") {
    return RunProcess(GRIDSNIP_EXE, arguments, input);
}

std::wstring Wide(const std::string& utf8) {
    std::wstring wide;
    EXPECT_TRUE(TWideText::FromUtf8(utf8, wide));
    return wide;
}

// The names in a folder, sorted (UTF-8).
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(PathOf(folder))) {
        const std::u8string name = entry.path().filename().u8string();
        names.emplace_back(name.begin(), name.end());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(TCropWindows, BytesAreTheLinuxBytes) {
    // Guards text mode: LF written as CRLF, and 0x1A taken for the end of the
    // input ("Unexpected end of file" where Linux names the bad value).
    TempDir dir;
    std::string crlf = kSmallGrid;
    for (std::size_t at = crlf.find('\n'); at != std::string::npos; at = crlf.find('\n', at + 2)) {
        crlf.insert(at, 1, '\r');
    }
    const std::string in = dir.Path("in.asc"), out = dir.Path("out.asc");
    WriteFile(in, crlf);
    const std::string bad =
        "ncols 3\nnrows 2\nxllcorner 2\nyllcorner 4\ncellsize 0.5\n"
        "NODATA_value -9999\n1 2 \x1a\n4 5 6\n";
    const std::string badMessage =
        "File format error: value '?' at column 2, row 0 is not a "
        "number in TARCGISFileTools::LoadARCGISFile\n";
    struct Case {
        std::vector<std::string> arguments;
        std::string input, out, err;
    } cases[] = {
        {kCorners, crlf, kWindow, ""},
        {With(kCorners, {in}), "", kWindow, ""},
        {With(kCorners, {in, out}), "", "", ""},
        {kCorners, bad, "", badMessage},
        // After the last value a 0x1A is never read.
        {kCorners, std::string(kSmallGrid) + "\x1a", kWindow, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.size());
        const ProcessResult result = Gridsnip(c.arguments, c.input);
        EXPECT_EQ(result.MbrOut, c.out);
        EXPECT_EQ(result.MbrErr, c.err);
        EXPECT_EQ(result.MbrStatus, c.err.empty() ? 0 : 1);
    }
    EXPECT_EQ(ReadFile(out), kWindow);
}

TEST(TCropWindows, NamesOpenAsTypedAndShowAsUtf8) {
    // Guards the narrow interfaces: main's arguments and fopen lose every
    // character outside the code page.
    TempDir dir;
    const std::string in = dir.Path("H\xc3\xb6he.asc");                // Höhe.asc
    const std::string out = dir.Path("\xe9\xab\x98\xe7\xa8\x8b.asc");  // 高程.asc
    const std::string missing = dir.Path("N\xc3\xb6.asc");             // Nö.asc
    WriteFile(in, kSmallGrid);
    const ProcessResult written = Gridsnip(With(kCorners, {in, out}));
    EXPECT_EQ(written.MbrErr, "");
    EXPECT_EQ(written.MbrStatus, 0);
    EXPECT_EQ(ReadFile(out), kWindow);
    const ProcessResult absent = Gridsnip(With(kCorners, {missing}));
    EXPECT_EQ(absent.MbrErr, "Unable to open file " + missing + "\n");
    EXPECT_EQ(absent.MbrStatus, 1);
}

TEST(TCropWindows, TargetThatCannotBeReplacedKeepsTheOldFile) {
    // Another program's handle on the target: the old file stays whole and no
    // temporary file is left beside it.
    TempDir dir;
    const std::string in = dir.Path("in.asc"), out = dir.Path("out.asc");
    WriteFile(in, kSmallGrid);
    struct Case {
        const char* name;
        DWORD share;  // of the other handle
        std::string message;
    } cases[] = {
        {"held without sharing", 0, "Unable to open file " + out + "\n"},
        // Writable, but not to be replaced while the handle lasts: the move fails.
        {"held without delete sharing", FILE_SHARE_READ | FILE_SHARE_WRITE,
         "Unable to write file " + out + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(out, "precious\n");
        const HANDLE held = CreateFileW(Wide(out).c_str(), GENERIC_READ, c.share, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        const ProcessResult result = Gridsnip(With(kCorners, {in, out}));
        CloseHandle(held);
        EXPECT_EQ(result.MbrErr, c.message);
        EXPECT_EQ(result.MbrStatus, 1);
        EXPECT_EQ(ReadFile(out), "precious\n");
        EXPECT_EQ(Names(dir.Path("")), (std::vector<std::string>{"in.asc", "out.asc"}));
    }
}

TEST(TCropWindows, InputAsTheOutputIsKept) {
    // Windows does not replace a file that is open (the input is, until the
    // run ends): the move fails, and the input stays as it was.
    TempDir dir;
    const std::string in = dir.Path("in.asc");
    WriteFile(in, kSmallGrid);
    const ProcessResult result = Gridsnip(With(kCorners, {in, in}));
    EXPECT_EQ(result.MbrErr, "Unable to write file " + in + "\n");
    EXPECT_EQ(result.MbrStatus, 1);
    EXPECT_EQ(ReadFile(in), kSmallGrid);
    EXPECT_EQ(Names(dir.Path("")), (std::vector<std::string>{"in.asc"}));
}

TEST(TCropWindows, ReadOnlyTargetKeepsTheOldFile) {
    TempDir dir;
    const std::string in = dir.Path("in.asc"), out = dir.Path("out.asc");
    WriteFile(in, kSmallGrid);
    WriteFile(out, "precious\n");
    ASSERT_TRUE(SetFileAttributesW(Wide(out).c_str(), FILE_ATTRIBUTE_READONLY));
    const HANDLE writable = CreateFileW(Wide(out).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (writable != INVALID_HANDLE_VALUE) {
        CloseHandle(writable);
        SetFileAttributesW(Wide(out).c_str(), FILE_ATTRIBUTE_NORMAL);
        GRIDSNIP_SKIP("wine-root-read-only",
                      "the read-only attribute is not enforced here (wine run as root)");
    }
    const ProcessResult result = Gridsnip(With(kCorners, {in, out}));
    SetFileAttributesW(Wide(out).c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(result.MbrErr, "Unable to open file " + out + "\n");
    EXPECT_EQ(result.MbrStatus, 1);
    EXPECT_EQ(ReadFile(out), "precious\n");
    EXPECT_EQ(Names(dir.Path("")), (std::vector<std::string>{"in.asc", "out.asc"}));
}

TEST(TCropWindows, RefusedFilesCarryTheNearestErrorNumber) {
    // Guards one error contract on every platform: a file the system refuses
    // is a TSystemError with the errno nearest the system's error, as on
    // POSIX, so that a host (the Python package) can tell a missing file from
    // a folder or a file another program holds.
    TempDir dir;
    const std::string missing = dir.Path("missing.asc"), folder = dir.Path("folder");
    const std::string held = dir.Path("held.asc");
    std::filesystem::create_directory(PathOf(folder));
    WriteFile(held, kSmallGrid);
    const HANDLE holder = CreateFileW(Wide(held).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    struct Case {
        const char* what;
        std::string name;
        bool output;
        int error;
    } cases[] = {
        {"a missing input", missing, false, ENOENT},
        {"a folder as the input", folder, false, EISDIR},
        {"an input held open without sharing", held, false, EACCES},
        {"an output in a missing folder", dir.Path("none/out.asc"), true, ENOENT},
        {"a folder as the output", folder, true, EISDIR},
        {"an output held open without sharing", held, true, EACCES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string message;
        int error = -1;
        try {
            if (c.output) {
                TOutputFile output(c.name);
                output.Open();
            } else {
                TInputFile input(c.name);
            }
        } catch (const TSystemError& e) {
            message = e.what();
            error = e.Errno();
        } catch (const TGridError& e) {
            message = e.what();
        }
        EXPECT_EQ(message, "Unable to open file " + c.name);
        EXPECT_EQ(error, c.error);
    }
    CloseHandle(holder);
}
