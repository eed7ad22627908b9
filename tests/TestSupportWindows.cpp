// Test helpers on Windows: the command run as a process with CreateProcessW.
#include "TestSupport.h"

#include <windows.h>

#include <thread>

#include "files/TWideText.h"

namespace TWideText = gridsnip::detail::TWideText;

namespace {

std::wstring Wide(const std::string& utf8) {
    std::wstring wide;
    EXPECT_TRUE(TWideText::FromUtf8(utf8, wide)) << utf8;
    return wide;
}

// One word of a command line, quoted so that the C runtime's parser gives it
// back as it is: backslashes count only before a quote.
void AppendQuoted(std::wstring& line, const std::wstring& word) {
    line += L'"';
    std::size_t backslashes = 0;
    for (wchar_t c : word) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(2 * backslashes, L'\\');
    line += L'"';
}

// Everything `from` gives until its writer closes it.
void Drain(HANDLE from, std::string& into) {
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(from, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        into.append(buffer, got);
    }
}

}  // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& input, const std::string& stdoutPath) {
    ProcessOptions options;
    options.MbrStrStdoutPath = stdoutPath;
    return RunProcessWith(program, arguments, input, options);
}

ProcessResult RunProcessWith(const std::string& program, const std::vector<std::string>& arguments,
                             const std::string& input, const ProcessOptions& options) {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE inRead, inWrite, outRead, outWrite, errRead, errWrite;
    if (!CreatePipe(&inRead, &inWrite, &inherited, 0) ||
        !CreatePipe(&outRead, &outWrite, &inherited, 0) ||
        !CreatePipe(&errRead, &errWrite, &inherited, 0)) {
        ADD_FAILURE() << "CreatePipe failed";
        return {};
    }
    // The test's own ends stay with the test.
    for (HANDLE mine : {inWrite, outRead, errRead}) {
        SetHandleInformation(mine, HANDLE_FLAG_INHERIT, 0);
    }
    HANDLE stdoutFile = INVALID_HANDLE_VALUE;
    if (!options.MbrStrStdoutPath.empty()) {
        stdoutFile = CreateFileW(Wide(options.MbrStrStdoutPath).c_str(), GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherited,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(stdoutFile, INVALID_HANDLE_VALUE) << options.MbrStrStdoutPath;
    }

    std::wstring line;
    AppendQuoted(line, Wide(program));
    for (const std::string& argument : arguments) {
        line += L' ';
        AppendQuoted(line, Wide(argument));
    }
    // The environment: the test's own, with the options' variables added.
    std::wstring environment;
    if (wchar_t* block = GetEnvironmentStringsW()) {
        for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
            environment.append(entry).push_back(L'\0');
        }
        FreeEnvironmentStringsW(block);
    }
    for (const std::string& variable : options.MbrVecEnvironment) {
        environment.append(Wide(variable)).push_back(L'\0');
    }
    environment.push_back(L'\0');

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inRead;
    startup.hStdOutput = stdoutFile != INVALID_HANDLE_VALUE ? stdoutFile : outWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION process{};
    // Under wine a process start now and then fails for a moment while other
    // tests start theirs; a few tries tell that from a start that cannot work.
    BOOL started = FALSE;
    DWORD error = 0;
    for (int attempt = 0; attempt < 5 && !started; ++attempt) {
        if (attempt > 0) {
            Sleep(200);
        }
        started =
            CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                           environment.data(), nullptr, &startup, &process);
        error = started ? 0 : GetLastError();
    }
    for (HANDLE theirs : {inRead, outWrite, errWrite}) {
        CloseHandle(theirs);
    }
    if (stdoutFile != INVALID_HANDLE_VALUE) {
        CloseHandle(stdoutFile);
    }
    ProcessResult result;
    if (!started) {
        ADD_FAILURE() << "CreateProcessW failed for " << program << " (error " << error << ")";
        for (HANDLE mine : {inWrite, outRead, errRead}) {
            CloseHandle(mine);
        }
        return result;
    }
    // Standard input is fed, and standard error read, beside the reading of
    // standard output, so that no pipe fills while another is waited on.
    std::thread feeder([&] {
        std::size_t written = 0;
        while (written < input.size()) {
            DWORD n = 0;
            const DWORD portion =
                static_cast<DWORD>(std::min<std::size_t>(input.size() - written, 65536));
            if (!WriteFile(inWrite, input.data() + written, portion, &n, nullptr)) {
                break;
            }
            written += n;
        }
        CloseHandle(inWrite);
    });
    std::thread errors([&] { Drain(errRead, result.MbrErr); });
    Drain(outRead, result.MbrOut);
    feeder.join();
    errors.join();
    CloseHandle(outRead);
    CloseHandle(errRead);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    result.MbrStatus = static_cast<int>(status);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return result;
}
