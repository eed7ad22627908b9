// The command's input and output under faults: read errors, full disks, pauses,
// closed pipes, special files, links, and a file cut while it is read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <thread>

#include "TCropReference.h"
#include "TestSupport.h"
#include "files/TInputFile.h"
#include "files/TOutputFile.h"

using namespace gridsnip::detail;

namespace {

// A grid of 40 x 30 cells whose last value is 666.25, and the window of its
// middle: enough output to need several writes of a small limit.
std::string Grid() {
    std::string text =
        "ncols 40\nnrows 30\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -9999\n";
    for (int i = 0; i < 40 * 30 - 1; ++i) {
        text += std::to_string(i % 997) + ".5" + (i % 40 == 39 ? "\n" : " ");
    }
    return text + "666.25";
}
const std::vector<std::string> kCorners = {"5.5", "25.5", "34.5", "4.5"};

std::string Window() {
    const double corners[4] = {5.5, 25.5, 34.5, 4.5};
    return TCropReference::Plain(Grid(), corners).MbrStrOut;
}

std::vector<std::string> With(std::vector<std::string> arguments,
                              const std::vector<std::string>& more) {
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

ProcessOptions Shimmed(const std::string& variable) {
    ProcessOptions options;
    options.MbrVecEnvironment = {std::string("LD_PRELOAD=") + GRIDSNIP_FAULT_SHIM, variable,
                                 // the sanitizers' runtime then no longer comes first
                                 "ASAN_OPTIONS=verify_asan_link_order=0"};
    return options;
}

// The command run in this process on named files (standard input unused),
// with `options`; its exit status, and standard error's text in `err`.
int RunHere(const std::vector<std::string>& words, TOutput& standardOutput, std::string& err,
            const TCropEngine::TOptions& options = {}) {
    std::vector<const char*> argv = {"gridsnip"};
    for (const std::string& word : words) {
        argv.push_back(word.c_str());
    }
    TMemoryInput unused("", 1, false);
    std::ostringstream errors;
    const int status = TCropCommand::Run(static_cast<int>(argv.size()), argv.data(), unused,
                                         standardOutput, errors, options);
    err = errors.str();
    return status;
}

// Writes `text` over the start of the file at `path`, in place (as dd
// conv=notrunc does): the same inode, its old bytes beyond `text` kept.
void RewriteInPlace(const std::string& path, const std::string& text) {
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
    close(fd);
}

// The names in a folder.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(TCropIo, ReadErrorsAreErrors) {
    // read and pread fail with EIO after N bytes: in the header, in the body,
    // inside the last value. Never a shortened window, never exit 0.
    TempDir dir;
    const std::string grid = Grid(), in = dir.Path("in.asc"), out = dir.Path("out.asc");
    WriteFile(in, grid);
    WriteFile(out, "precious\n");
    for (const std::size_t limit : {std::size_t{20}, grid.size() / 2, grid.size() - 2}) {
        SCOPED_TRACE(limit);
        const ProcessOptions options = Shimmed("GRIDSNIP_SHIM_READ_LIMIT=" + std::to_string(limit));
        const ProcessResult file =
            RunProcessWith(GRIDSNIP_EXE, With(kCorners, {in, out}), "", options);
        EXPECT_EQ(file.MbrErr, "Unable to read file " + in + "\n");
        EXPECT_EQ(file.MbrStatus, 1);
        EXPECT_EQ(ReadFile(out), "precious\n");
        const ProcessResult piped = RunProcessWith(GRIDSNIP_EXE, kCorners, grid, options);
        EXPECT_EQ(piped.MbrErr, "Unable to read standard input\n");
        EXPECT_EQ(piped.MbrStatus, 1);
        EXPECT_EQ(piped.MbrOut, "");
    }
    EXPECT_EQ(Names(dir.Path("")), (std::vector<std::string>{"in.asc", "out.asc"}));
    // The shim lets a read through below its limit.
    const ProcessResult whole =
        RunProcessWith(GRIDSNIP_EXE, With(kCorners, {in}), "",
                       Shimmed("GRIDSNIP_SHIM_READ_LIMIT=" + std::to_string(grid.size() * 10)));
    EXPECT_EQ(whole.MbrOut, Window());
}

TEST(TCropIo, FailedWriteKeepsTheOldFile) {
    // A disk that fills up part-way: the old file keeps its content, no
    // temporary file is left, and the message names the file.
    TempDir dir;
    const std::string in = dir.Path("in.asc"), out = dir.Path("out.asc");
    WriteFile(in, Grid());
    WriteFile(out, "precious\n");
    const ProcessResult full = RunProcessWith(GRIDSNIP_EXE, With(kCorners, {in, out}), "",
                                              Shimmed("GRIDSNIP_SHIM_WRITE_LIMIT=100"));
    EXPECT_EQ(full.MbrErr, "Unable to write file " + out + "\n");
    EXPECT_EQ(full.MbrStatus, 1);
    EXPECT_EQ(ReadFile(out), "precious\n");
    EXPECT_EQ(Names(dir.Path("")), (std::vector<std::string>{"in.asc", "out.asc"}));
    // Standard output that fills up.
    const ProcessResult piped = RunProcessWith(GRIDSNIP_EXE, With(kCorners, {in}), "",
                                               Shimmed("GRIDSNIP_SHIM_WRITE_LIMIT=100"));
    EXPECT_EQ(piped.MbrErr, "Unable to write to standard output\n");
    EXPECT_EQ(piped.MbrStatus, 1);
}

TEST(TCropIo, ReplacedFilesKeepTheirModeAndNewOnesFollowTheUmask) {
    TempDir dir;
    const std::string in = dir.Path("in.asc"), out = dir.Path("out.asc");
    WriteFile(in, Grid());
    WriteFile(out, "old\n");
    chmod(out.c_str(), 0640);
    ASSERT_EQ(RunProcess(GRIDSNIP_EXE, With(kCorners, {in, out}), "").MbrStatus, 0);
    EXPECT_EQ(ReadFile(out), Window());
    struct stat status {};
    stat(out.c_str(), &status);
    EXPECT_EQ(status.st_mode & 07777, 0640u);

    const mode_t mask = umask(0);
    umask(mask);
    const std::string fresh = dir.Path("fresh.asc");
    ASSERT_EQ(RunProcess(GRIDSNIP_EXE, With(kCorners, {in, fresh}), "").MbrStatus, 0);
    stat(fresh.c_str(), &status);
    EXPECT_EQ(status.st_mode & 07777, 0666u & ~mask);
    EXPECT_EQ(ReadFile(fresh), Window());
}

// Regression: replacing by rename needs only the folder's permission, so a
// file its user may not write must be refused before anything is made.
TEST(TCropIo, AFileTheUserMayNotWriteIsRefusedAndKept) {
    TempDir dir;
    chmod(dir.Path("").c_str(), 0777);  // the folder is writable for everyone
    const std::string in = dir.Path("in.asc"), out = dir.Path("out.asc");
    WriteFile(in, Grid());
    WriteFile(out, "precious\n");
    chmod(in.c_str(), 0644);
    chmod(out.c_str(), 0444);
    ProcessOptions options;
    options.MbrBoolAsNobody = true;
    const ProcessResult refused =
        RunProcessWith(GRIDSNIP_EXE, With(kCorners, {in, out}), "", options);
    if (refused.MbrStatus == 126 || refused.MbrStatus == 127) {
        GRIDSNIP_SKIP("no-other-user", "the command cannot be run as another user here");
    }
    EXPECT_EQ(refused.MbrErr, "Unable to open file " + out + "\n");
    EXPECT_EQ(refused.MbrStatus, 1);
    EXPECT_EQ(ReadFile(out), "precious\n");
    EXPECT_EQ(Names(dir.Path("")), (std::vector<std::string>{"in.asc", "out.asc"}));
}

// Regression: an empty name counted as standard output, and a loop of links
// was replaced by a regular file; both are refused and left as they were.
TEST(TCropIo, NamesThatNameNoFileAreRefused) {
    TempDir dir;
    const std::string in = dir.Path("in.asc");
    WriteFile(in, Grid());
    ASSERT_EQ(symlink("loop2", dir.Path("loop1").c_str()), 0);
    ASSERT_EQ(symlink("loop1", dir.Path("loop2").c_str()), 0);
    for (const std::string& name : {std::string(), dir.Path("loop1")}) {
        const ProcessResult result = RunProcess(GRIDSNIP_EXE, With(kCorners, {in, name}), "");
        EXPECT_EQ(result.MbrErr, "Unable to open file " + name + "\n");
        EXPECT_EQ(result.MbrStatus, 1);
        EXPECT_EQ(result.MbrOut, "");
    }
    struct stat status {};
    ASSERT_EQ(lstat(dir.Path("loop1").c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    EXPECT_EQ(Names(dir.Path("")), (std::vector<std::string>{"in.asc", "loop1", "loop2"}));
}

// Regression: a regular file under /dev (a tmpfs at /dev/shm) was written in
// place like a device, so a failed write cut it.
TEST(TCropIo, RegularFilesUnderDevAreReplacedWhole) {
    const std::string out = "/dev/shm/gridsnip-test-" + std::to_string(getpid()) + ".asc";
    {
        std::ofstream probe(out);
        if (!probe) {
            GRIDSNIP_SKIP("no-dev-shm", "no writable /dev/shm here");
        }
    }
    TempDir dir;
    const std::string in = dir.Path("in.asc");
    WriteFile(in, Grid());
    WriteFile(out, "precious\n");
    const ProcessResult full = RunProcessWith(GRIDSNIP_EXE, With(kCorners, {in, out}), "",
                                              Shimmed("GRIDSNIP_SHIM_WRITE_LIMIT=100"));
    EXPECT_EQ(full.MbrErr, "Unable to write file " + out + "\n");
    EXPECT_EQ(ReadFile(out), "precious\n");
    ASSERT_EQ(RunProcess(GRIDSNIP_EXE, With(kCorners, {in, out}), "").MbrStatus, 0);
    EXPECT_EQ(ReadFile(out), Window());
    unlink(out.c_str());
    for (const std::string& name : Names("/dev/shm")) {
        EXPECT_NE(name.rfind(".gridsnip-", 0), 0u) << name;
    }
}

// A run stopped by a signal while it writes leaves no temporary file behind
// and ends by that signal; the old file stays.
TEST(TCropIo, StoppedRunsRemoveTheirTemporaryFile) {
    TempDir dir;
    const std::string in = dir.Path("in.asc"), out = dir.Path("out.asc");
    WriteFile(in, Grid());
    for (int signal :
         {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGPIPE, SIGXCPU, SIGVTALRM,
          SIGPROF, SIGSYS, SIGABRT, SIGTRAP, SIGIO, SIGPWR, SIGRTMIN + 3}) {
        SCOPED_TRACE(strsignal(signal));
        WriteFile(out, "precious\n");
        const ProcessResult stopped =
            RunProcessWith(GRIDSNIP_EXE, With(kCorners, {in, out}), "",
                           Shimmed("GRIDSNIP_SHIM_SIGNAL=" + std::to_string(signal)));
        EXPECT_EQ(stopped.MbrStatus, 128 + signal);
        EXPECT_EQ(ReadFile(out), "precious\n");
        EXPECT_EQ(Names(dir.Path("")), (std::vector<std::string>{"in.asc", "out.asc"}));
    }
    // A signal ignored when the command starts (nohup) stays ignored.
    ProcessOptions ignoring = Shimmed("GRIDSNIP_SHIM_SIGNAL=" + std::to_string(SIGHUP));
    ignoring.MbrVecIgnored = {SIGHUP};
    const ProcessResult finished =
        RunProcessWith(GRIDSNIP_EXE, With(kCorners, {in, out}), "", ignoring);
    EXPECT_EQ(finished.MbrStatus, 0);
    EXPECT_EQ(ReadFile(out), Window());
}

// Guards the end of a replacement: a signal inside the temporary file's flush
// or inside the rename still removes the temporary file and ends the run by
// that signal. (Raised before the rename does its work, the old file stays.)
TEST(TCropIo, SignalsAtTheEndRemoveTheTemporaryFile) {
    TempDir dir;
    const std::string in = dir.Path("in.asc"), out = dir.Path("out.asc");
    WriteFile(in, Grid());
    for (const char* call : {"fsync", "rename"}) {
        SCOPED_TRACE(call);
        WriteFile(out, "precious\n");
        ProcessOptions options = Shimmed(std::string("GRIDSNIP_SHIM_SIGNAL_IN=") + call);
        options.MbrVecEnvironment.push_back("GRIDSNIP_SHIM_SIGNAL=" + std::to_string(SIGINT));
        const ProcessResult stopped =
            RunProcessWith(GRIDSNIP_EXE, With(kCorners, {in, out}), "", options);
        EXPECT_EQ(stopped.MbrStatus, 128 + SIGINT);
        EXPECT_EQ(ReadFile(out), "precious\n");
        EXPECT_EQ(Names(dir.Path("")), (std::vector<std::string>{"in.asc", "out.asc"}));
    }
}

// Guards the durability of a replaced file: after the rename its folder is
// flushed, so that a run that said success does not come back as the old file
// after a crash. A folder that cannot be opened for it, or that refuses the
// flush as unsupported, is passed over; any other failure is a failed write,
// with the new file already in place.
TEST(TCropIo, TheFolderIsFlushedAfterTheRename) {
    TempDir dir;
    const std::string in = dir.Path("in.asc"), out = dir.Path("out.asc");
    WriteFile(in, Grid());
    struct Case {
        std::string fault;
        int status;
        std::string err;
    } cases[] = {
        {"GRIDSNIP_SHIM_FOLDER_SYNC_ERRNO=" + std::to_string(EIO), 1,
         "Unable to write file " + out + "\n"},
        {"GRIDSNIP_SHIM_FOLDER_SYNC_ERRNO=" + std::to_string(EINVAL), 0, ""},
        {"GRIDSNIP_SHIM_FOLDER_OPEN_ERRNO=" + std::to_string(EACCES), 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        WriteFile(out, "precious\n");
        const ProcessResult result =
            RunProcessWith(GRIDSNIP_EXE, With(kCorners, {in, out}), "", Shimmed(c.fault));
        EXPECT_EQ(result.MbrErr, c.err);
        EXPECT_EQ(result.MbrStatus, c.status);
        EXPECT_EQ(ReadFile(out), Window());
        EXPECT_EQ(Names(dir.Path("")), (std::vector<std::string>{"in.asc", "out.asc"}));
    }
}

TEST(TCropIo, LinksFifosAndStandardOutputAsOutputFile) {
    TempDir dir;
    const std::string in = dir.Path("in.asc");
    WriteFile(in, Grid());
    // A symbolic link stays a link; the file it points to gets the window.
    const std::string target = dir.Path("target.asc"), link = dir.Path("link.asc");
    WriteFile(target, "old\n");
    ASSERT_EQ(symlink("target.asc", link.c_str()), 0);
    ASSERT_EQ(RunProcess(GRIDSNIP_EXE, With(kCorners, {in, link}), "").MbrStatus, 0);
    struct stat status {};
    ASSERT_EQ(lstat(link.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    EXPECT_EQ(ReadFile(target), Window());
    // Also one whose file does not exist yet.
    const std::string dangling = dir.Path("dangling.asc");
    ASSERT_EQ(symlink("made.asc", dangling.c_str()), 0);
    ASSERT_EQ(RunProcess(GRIDSNIP_EXE, With(kCorners, {in, dangling}), "").MbrStatus, 0);
    ASSERT_EQ(lstat(dangling.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    EXPECT_EQ(ReadFile(dir.Path("made.asc")), Window());

    // A FIFO is written in place, and stays a FIFO.
    const std::string fifo = dir.Path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = ReadFile(fifo); });
    const ProcessResult toFifo = RunProcess(GRIDSNIP_EXE, With(kCorners, {in, fifo}), "");
    reader.join();
    EXPECT_EQ(toFifo.MbrStatus, 0);
    EXPECT_EQ(received, Window());
    ASSERT_EQ(stat(fifo.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));

    // /dev/stdout, a pipe and a regular file behind it.
    const ProcessResult toPipe = RunProcess(GRIDSNIP_EXE, With(kCorners, {in, "/dev/stdout"}), "");
    EXPECT_EQ(toPipe.MbrStatus, 0);
    EXPECT_EQ(toPipe.MbrOut, Window());
    const std::string redirected = dir.Path("redirected.asc");
    const ProcessResult toFile =
        RunProcess(GRIDSNIP_EXE, With(kCorners, {in, "/dev/stdout"}), "", redirected);
    EXPECT_EQ(toFile.MbrStatus, 0);
    EXPECT_EQ(ReadFile(redirected), Window());
    // Regression: standard output that appends (>> log) was emptied; the
    // window goes through standard output, where it appends.
    WriteFile(redirected, "log\n");
    ProcessOptions appending;
    appending.MbrStrStdoutPath = redirected;
    appending.MbrIntStdoutFlags = O_WRONLY | O_APPEND;
    ASSERT_EQ(
        RunProcessWith(GRIDSNIP_EXE, With(kCorners, {in, "/dev/stdout"}), "", appending).MbrStatus,
        0);
    EXPECT_EQ(ReadFile(redirected), "log\n" + Window());
}

TEST(TCropIo, PausingNonBlockingInputIsWaitedFor) {
    // Standard input that is non-blocking and has nothing for a while (EAGAIN)
    // is waited for, not taken for its end.
    ProcessOptions options;
    options.MbrBoolNonBlockingStdin = true;
    const std::string grid = Grid();
    for (const std::size_t pause : {std::size_t{30}, grid.size() - 3}) {
        options.MbrSizePauseAt = pause;
        const ProcessResult result = RunProcessWith(GRIDSNIP_EXE, kCorners, grid, options);
        EXPECT_EQ(result.MbrErr, "");
        EXPECT_EQ(result.MbrOut, Window());
    }
}

TEST(TCropIo, ClosedPipeEndsTheCommandBySignalOrMessage) {
    // A reader that goes away: the default SIGPIPE ends the command, as it
    // ends cat; where SIGPIPE is ignored, the failed write is reported. The
    // window is larger than a pipe holds, so its writing meets the closed end
    // however soon the command gets there.
    TempDir dir;
    const std::string in = dir.Path("in.asc");
    std::string grid =
        "ncols 300\nnrows 300\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -9999\n";
    for (int i = 0; i < 300 * 300; ++i) {
        grid += "1234.5 ";
    }
    WriteFile(in, grid);
    const std::vector<std::string> arguments = {"0", "300", "300", "0", in};
    ProcessOptions options;
    options.MbrBoolCloseStdout = true;
    const ProcessResult signalled = RunProcessWith(GRIDSNIP_EXE, arguments, "", options);
    EXPECT_EQ(signalled.MbrStatus, 128 + SIGPIPE);
    EXPECT_EQ(signalled.MbrErr, "");
    options.MbrBoolIgnoreSigpipe = true;
    const ProcessResult reported = RunProcessWith(GRIDSNIP_EXE, arguments, "", options);
    EXPECT_EQ(reported.MbrStatus, 1);
    EXPECT_EQ(reported.MbrErr, "Unable to write to standard output\n");
}

TEST(TCropIo, OutputGoesInBlocksOfOneMiB) {
    // A tall, narrow window: 300000 rows of one value, 2.4 MB. Written in
    // blocks of 1 MiB, not a write per row, from a file and from a pipe.
    TempDir dir;
    const std::string in = dir.Path("in.asc"), log = dir.Path("writes");
    std::string grid =
        "ncols 1\nnrows 300000\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -9999\n";
    for (int i = 0; i < 300000; ++i) {
        grid += "1234.5\n";
    }
    WriteFile(in, grid);
    const std::vector<std::string> corners = {"0.5", "300000", "0.5", "0"};
    for (bool piped : {false, true}) {
        SCOPED_TRACE(piped ? "pipe" : "file");
        ProcessOptions options = Shimmed("GRIDSNIP_SHIM_WRITE_LOG=" + log);
        std::remove(log.c_str());
        const ProcessResult result = RunProcessWith(
            GRIDSNIP_EXE, piped ? corners : With(corners, {in}), piped ? grid : "", options);
        ASSERT_EQ(result.MbrStatus, 0);
        ASSERT_EQ(result.MbrOut.size(), 300000u * 8 + 89);  // the rows and the header
        std::istringstream sizes(ReadFile(log));
        std::vector<std::size_t> writes;
        for (std::size_t size; sizes >> size;) {
            writes.push_back(size);
        }
        ASSERT_EQ(writes.size(), 3u);
        EXPECT_GE(writes[0], std::size_t{1} << 20);
        EXPECT_GE(writes[1], std::size_t{1} << 20);
    }
}

// Regression (the rewrites in place): a file changed in place while it is read
// (cp over it, dd conv=notrunc) passed for a good one, and the window mixed
// both versions. A file cut, or rewritten in place with the same length or
// longer, between the two passes is a read error; the old output file stays,
// no temporary file is left.
TEST(TCropIo, FileChangedBetweenThePassesIsAnError) {
    TempDir dir;
    const std::string in = dir.Path("in.asc"), out = dir.Path("out.asc");
    const std::string grid = Grid();
    std::string other = grid;  // the same length, other values: only the times tell
    std::replace(other.begin() + 80, other.end(), '5', '7');
    const auto cut = [&](std::size_t keep) {
        return [&, keep] { ASSERT_EQ(truncate(in.c_str(), static_cast<off_t>(keep)), 0); };
    };
    const auto rewrite = [&](const std::string& text) {
        return [&, text] { RewriteInPlace(in, text); };
    };
    const std::function<void()> changes[] = {cut(0), cut(100), cut(grid.size() / 2), rewrite(other),
                                             rewrite(other + " 12345.75 longer")};
    for (const std::function<void()>& change : changes) {
        WriteFile(in, grid);
        WriteFile(out, "precious\n");
        TCropEngine::TOptions options;
        options.MbrBetweenPhases = change;
        TMemoryOutput standardOutput;
        std::string err;
        EXPECT_EQ(RunHere(With(kCorners, {in, out}), standardOutput, err, options), 1);
        EXPECT_EQ(err, "Unable to read file " + in + "\n");
        EXPECT_EQ(ReadFile(out), "precious\n");
        EXPECT_EQ(Names(dir.Path("")), (std::vector<std::string>{"in.asc", "out.asc"}));
    }
}

// Regression: with a standard stream closed, the input file took its number,
// and /dev/stdout (or /dev/stdin, /dev/fd/N) as the output file truncated and
// overwrote the input. Closed streams get stand-ins that fail every use; the
// input stays as it was, byte for byte.
TEST(TCropIo, ClosedStandardStreamsNeverLeadToTheInput) {
    TempDir dir;
    const std::string in = dir.Path("in.asc");
    const std::string grid = Grid();
    struct Case {
        int closed;
        std::string output;  // "" for standard output
        std::string message;
    } cases[] = {
        {1, "/dev/stdout", "Unable to open file /dev/stdout\n"},
        {1, "/dev/fd/1", "Unable to open file /dev/fd/1\n"},
        {1, "/proc/self/fd/1", "Unable to open file /proc/self/fd/1\n"},
        {2, "/dev/stderr", ""},  // the message has nowhere to go
        {0, "/dev/stdin", "Unable to open file /dev/stdin\n"},
        {0, "/dev/fd/0", "Unable to open file /dev/fd/0\n"},
        {1, "", ""},  // five arguments: the window to a closed standard output
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.closed) + " closed, output " + c.output);
        WriteFile(in, grid);
        ProcessOptions options;
        options.MbrVecClosed = {c.closed};
        const ProcessResult result = RunProcessWith(
            GRIDSNIP_EXE, c.output.empty() ? With(kCorners, {in}) : With(kCorners, {in, c.output}),
            "", options);
        EXPECT_EQ(result.MbrStatus, 1);
        EXPECT_EQ(result.MbrErr,
                  c.output.empty() ? "Unable to write to standard output\n" : c.message);
        EXPECT_EQ(ReadFile(in), grid);
    }
    // The stand-in named as the input is no grid either.
    ProcessOptions closedInput;
    closedInput.MbrVecClosed = {0};
    const ProcessResult standIn = RunProcessWith(
        GRIDSNIP_EXE, With(kCorners, {"/dev/stdin", dir.Path("out.asc")}), "", closedInput);
    EXPECT_EQ(standIn.MbrErr, "Unable to open file /dev/stdin\n");
    EXPECT_EQ(standIn.MbrStatus, 1);
    EXPECT_FALSE(FileExists(dir.Path("out.asc")));
    // Standard input closed with four arguments: a read error, not an empty grid.
    ProcessOptions noInput;
    noInput.MbrVecClosed = {0};
    const ProcessResult unread = RunProcessWith(GRIDSNIP_EXE, kCorners, "", noInput);
    EXPECT_EQ(unread.MbrErr, "Unable to read standard input\n");
    EXPECT_EQ(unread.MbrStatus, 1);
}

// Regression: a standard stream's alias that leads to the input file was
// written in place, cutting the input. The input is refused as an output
// through a standard stream; by its own name, a link or a hard link it is
// replaced whole once it has been read.
TEST(TCropIo, TheInputIsNeverWrittenInPlace) {
    TempDir dir;
    const std::string in = dir.Path("in.asc");
    const std::string grid = Grid();
    for (const std::string alias : {"/dev/stdin", "/dev/fd/0", "/proc/self/fd/0"}) {
        SCOPED_TRACE(alias);
        WriteFile(in, grid);
        ProcessOptions options;
        options.MbrStrStdinPath = in;
        const ProcessResult result =
            RunProcessWith(GRIDSNIP_EXE, With(kCorners, {in, alias}), "", options);
        EXPECT_EQ(result.MbrErr, "Unable to open file " + alias + "\n");
        EXPECT_EQ(result.MbrStatus, 1);
        EXPECT_EQ(ReadFile(in), grid);
    }
    // Through a descriptor of the command's that holds the input.
    for (const std::string alias : {"/dev/fd/5", "/proc/self/fd/5"}) {
        SCOPED_TRACE(alias);
        WriteFile(in, grid);
        ProcessOptions options;
        options.MbrVecInherited = {{5, in}};
        const ProcessResult result =
            RunProcessWith(GRIDSNIP_EXE, With(kCorners, {in, alias}), "", options);
        EXPECT_EQ(result.MbrErr, "Unable to open file " + alias + "\n");
        EXPECT_EQ(result.MbrStatus, 1);
        EXPECT_EQ(ReadFile(in), grid);
    }
    // Standard output bound to the input (1<> in.asc, >> in.asc).
    for (const int flags : {O_RDWR, O_WRONLY | O_APPEND}) {
        WriteFile(in, grid);
        ProcessOptions options;
        options.MbrStrStdoutPath = in;
        options.MbrIntStdoutFlags = flags;
        const ProcessResult result =
            RunProcessWith(GRIDSNIP_EXE, With(kCorners, {in}), "", options);
        EXPECT_EQ(result.MbrErr, "Unable to write to standard output\n");
        EXPECT_EQ(result.MbrStatus, 1);
        EXPECT_EQ(ReadFile(in), grid);
    }
    const std::string link = dir.Path("link.asc"), hard = dir.Path("hard.asc");
    ASSERT_EQ(symlink("in.asc", link.c_str()), 0);
    for (const std::string& output : {in, link, hard}) {
        SCOPED_TRACE(output);
        WriteFile(in, grid);
        std::remove(hard.c_str());
        ASSERT_EQ(::link(in.c_str(), hard.c_str()), 0);
        const ProcessResult result = RunProcess(GRIDSNIP_EXE, With(kCorners, {in, output}), "");
        EXPECT_EQ(result.MbrErr, "");
        EXPECT_EQ(result.MbrStatus, 0);
        EXPECT_EQ(ReadFile(output), Window());
    }
    // The hard link was replaced by a new file; the input's other name keeps the grid.
    EXPECT_EQ(ReadFile(in), grid);
    struct stat status {};
    ASSERT_EQ(lstat(link.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
}

namespace {

// The value of a sysctl file, or "" when it cannot be read.
std::string Setting(const std::string& path) {
    std::string value = ReadFile(path);
    while (!value.empty() && value.back() == '\n') {
        value.pop_back();
    }
    return value;
}

// Whether the kernel refuses root to open `path` for writing as a shell's
// `>` would (without emptying it); `target`, the file the path leads to, is
// removed again if the open made it.
bool KernelRefuses(const std::string& path, const std::string& target) {
    const bool existed = FileExists(target);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd >= 0) {
        close(fd);
        if (!existed) {
            std::remove(target.c_str());
        }
        return false;
    }
    return true;
}

// Sets a kernel setting for as long as it lives, where the setting may be
// written; `Settable` tells whether it could be.
class TSetting {
  public:
    explicit TSetting(const std::string& name)
        : MbrStrPath("/proc/sys/fs/" + name), MbrStrBefore(Setting(MbrStrPath)) {}
    ~TSetting() {
        if (Settable()) {
            WriteFile(MbrStrPath, MbrStrBefore + "\n");
        }
    }
    bool Settable() const { return !MbrStrBefore.empty() && access(MbrStrPath.c_str(), W_OK) == 0; }
    std::vector<std::string> Values() const {
        return Settable() ? std::vector<std::string>{"1", "0"}
                          : std::vector<std::string>{MbrStrBefore};
    }
    void Set(const std::string& value) const {
        if (Settable()) {
            WriteFile(MbrStrPath, value + "\n");
        }
    }

  private:
    std::string MbrStrPath, MbrStrBefore;
};

}  // namespace

// Regression: links were followed by hand, so another user's link in a sticky
// folder, which the kernel refuses to follow (fs.protected_symlinks), led the
// command, run as root, to replace the file it named; the same for a link to a
// file still to be made, and another user's file there (fs.protected_regular).
// The command now takes the kernel's answer, whatever the settings: it refuses
// exactly when the kernel refuses root the same open, and changes nothing then.
TEST(TCropIo, TargetsTheKernelProtectsAreRefused) {
    if (geteuid() != 0) {
        GRIDSNIP_SKIP("not-root", "needs root, to make files owned by another user");
    }
    TempDir dir;
    const std::string in = dir.Path("in.asc"), sticky = dir.Path("sticky");
    WriteFile(in, Grid());
    ASSERT_EQ(mkdir(sticky.c_str(), 0777), 0);
    ASSERT_EQ(chmod(sticky.c_str(), 01777), 0);
    ASSERT_EQ(chmod(dir.Path("").c_str(), 0755), 0);
    struct Case {
        std::string setting;  // the file under /proc/sys/fs
        std::string name;     // the output, in the sticky folder, owned by user 65534
        std::string target;   // the file that gets the window when allowed
        bool link;            // a link to the target, or the target itself
    } cases[] = {
        {"protected_symlinks", sticky + "/link.asc", dir.Path("secret.txt"), true},
        {"protected_symlinks", sticky + "/dangling.asc", dir.Path("fresh.asc"), true},
        {"protected_regular", sticky + "/theirs.asc", sticky + "/theirs.asc", false},
    };
    int refusals = 0, settable = 0;
    for (const Case& c : cases) {
        const TSetting setting(c.setting);
        settable += setting.Settable() ? 1 : 0;
        for (const std::string& value : setting.Values()) {
            SCOPED_TRACE(c.name + " with " + c.setting + " " + value);
            setting.Set(value);
            std::remove(c.name.c_str());
            std::remove(c.target.c_str());
            const bool made = c.target != dir.Path("fresh.asc");
            if (made) {
                WriteFile(c.target, "theirs\n");
                ASSERT_EQ(chmod(c.target.c_str(), 0600), 0);
            }
            if (c.link) {
                ASSERT_EQ(symlink(c.target.c_str(), c.name.c_str()), 0);
            }
            ASSERT_EQ(lchown(c.name.c_str(), 65534, 65534), 0);
            const bool refused = KernelRefuses(c.name, c.target);
            refusals += refused ? 1 : 0;
            const ProcessResult result = RunProcess(GRIDSNIP_EXE, With(kCorners, {in, c.name}), "");
            if (refused) {
                EXPECT_EQ(result.MbrErr, "Unable to open file " + c.name + "\n");
                EXPECT_EQ(result.MbrStatus, 1);
                EXPECT_EQ(FileExists(c.target), made);
                if (made) {
                    EXPECT_EQ(ReadFile(c.target), "theirs\n");
                }
            } else {
                EXPECT_EQ(result.MbrErr, "");
                EXPECT_EQ(result.MbrStatus, 0);
                EXPECT_EQ(ReadFile(c.target), Window());
            }
        }
    }
    // With the settings at hand, the protected cases were really tried.
    EXPECT_GE(refusals, settable);
    for (const std::string& name : Names(sticky)) {
        EXPECT_NE(name.rfind(".gridsnip-", 0), 0u) << name;
    }
}

// Regression: a file rewritten in place while the window was written passed
// for a good one.
TEST(TCropIo, FileChangedDuringTheSecondPassIsAnError) {
    TempDir dir;
    const std::string in = dir.Path("in.asc");
    // During the second pass: the input is rewritten when the first block of
    // the window (1 MiB) goes out, long before the window's last row is read.
    std::string tall =
        "ncols 400\nnrows 1000\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -9999\n";
    for (int i = 0; i < 400 * 1000; ++i) {
        tall += "12.5 ";
    }
    WriteFile(in, tall);
    std::string changed = tall;
    std::replace(changed.begin() + 80, changed.end(), '5', '7');
    class TRewriting : public TOutput {
      public:
        explicit TRewriting(std::function<void()> rewrite) : MbrRewrite(std::move(rewrite)) {}
        void Write(const char*, std::size_t size) override {
            if (MbrSizeWritten == 0) {
                MbrRewrite();
            }
            MbrSizeWritten += size;
        }
        void Finish() override { MbrBoolFinished = true; }
        std::function<void()> MbrRewrite;
        std::size_t MbrSizeWritten = 0;
        bool MbrBoolFinished = false;
    } output([&] { RewriteInPlace(in, changed); });
    std::string err;
    EXPECT_EQ(RunHere({"0", "1000", "400", "0", in}, output, err), 1);
    EXPECT_EQ(err, "Unable to read file " + in + "\n");
    EXPECT_GT(output.MbrSizeWritten, 0u);
    // Found early, not only once the whole window went out (2 MB).
    EXPECT_LT(output.MbrSizeWritten, std::size_t{3} << 19);
    EXPECT_FALSE(output.MbrBoolFinished);
}

// Regression: a file-size limit (ulimit -f) killed the command by SIGXFSZ
// without a word and left its temporary file. The failed write is reported.
TEST(TCropIo, FileSizeLimitIsAFailedWrite) {
    TempDir dir;
    const std::string in = dir.Path("in.asc"), out = dir.Path("out.asc");
    WriteFile(in, Grid());
    WriteFile(out, "precious\n");
    ProcessOptions options;
    options.MbrLngFileSizeLimit = 1024;  // the window is larger
    const ProcessResult named =
        RunProcessWith(GRIDSNIP_EXE, With(kCorners, {in, out}), "", options);
    EXPECT_EQ(named.MbrErr, "Unable to write file " + out + "\n");
    EXPECT_EQ(named.MbrStatus, 1);
    EXPECT_EQ(ReadFile(out), "precious\n");
    EXPECT_EQ(Names(dir.Path("")), (std::vector<std::string>{"in.asc", "out.asc"}));
    options.MbrStrStdoutPath = dir.Path("redirected.asc");
    const ProcessResult redirected =
        RunProcessWith(GRIDSNIP_EXE, With(kCorners, {in}), "", options);
    EXPECT_EQ(redirected.MbrErr, "Unable to write to standard output\n");
    EXPECT_EQ(redirected.MbrStatus, 1);
}

// Regression: a worker thread that was started but could not have its buffers
// failed the whole crop for want of memory. Its share is checked by the main
// thread; so is everything when no thread can be started.
TEST(TCropIo, WorkersShortOfMemoryLeaveTheirShareToTheMainThread) {
    if (std::thread::hardware_concurrency() < 2) {
        GRIDSNIP_SKIP("one-processor", "one processor: the command starts no worker");
    }
    TempDir dir;
    const std::string in = dir.Path("in.asc");
    // 10 MB, so that two threads each get at least 4 MiB of the body.
    std::string grid =
        "ncols 1000\nnrows 1000\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -9999\n";
    for (int i = 0; i < 1000 * 1000; ++i) {
        grid += std::to_string(100000 + i % 900000) + ".5 ";
    }
    WriteFile(in, grid);
    const double corners[4] = {10.5, 990.5, 20.5, 980.5};
    const std::string window = TCropReference::Plain(grid, corners).MbrStrOut;
    const std::vector<std::string> arguments = {"10.5", "990.5", "20.5", "980.5", in};
    for (const std::string fault :
         {"GRIDSNIP_SHIM_WORKER_NEW_LIMIT=65536", "GRIDSNIP_SHIM_NO_THREADS=1",
          // the main thread's own buffer, while a worker holds its own
          "GRIDSNIP_SHIM_MAIN_NEW_FAIL=1"}) {
        SCOPED_TRACE(fault);
        const ProcessResult result = RunProcessWith(GRIDSNIP_EXE, arguments, "", Shimmed(fault));
        EXPECT_EQ(result.MbrErr, "");
        EXPECT_EQ(result.MbrStatus, 0);
        EXPECT_EQ(result.MbrOut, window);
    }
}

// Regression: an exception of any other type ended the command in
// std::terminate; a length_error passed for a lack of memory.
TEST(TCropIo, EveryExceptionIsOneLine) {
    struct Case {
        std::function<void()> raise;
        std::string message;
    } cases[] = {
        {[] { throw std::runtime_error("something else went wrong"); },
         "something else went wrong\n"},
        {[] { throw std::length_error("vector::reserve"); }, "vector::reserve\n"},
        {[] { throw std::bad_alloc(); }, "Not enough memory to crop this grid\n"},
        {[] { throw 42; }, "Unexpected internal error\n"},
    };
    for (const Case& c : cases) {
        TCropEngine::TOptions options;
        options.MbrBetweenPhases = c.raise;
        const double corners[4] = {2.6, 4.9, 3.2, 4.1};
        const TCropOutcome outcome =
            TCropReference::Engine(kSmallGrid, corners, 4096, true, options);
        EXPECT_EQ(outcome.MbrStrErr, c.message);
        EXPECT_EQ(outcome.MbrIntStatus, 1);
        EXPECT_EQ(outcome.MbrStrOut, "");
    }
}

// A device that is always full (/dev/full).
TEST(TCropCommand, WriteFailuresAreReported) {
    TempDir dir;
    const std::string in = dir.Path("in.asc");
    WriteFile(in, kSmallGrid);
    const ProcessResult file =
        RunProcess(GRIDSNIP_EXE, {"2.6", "4.9", "3.2", "4.1", in, "/dev/full"}, "");
    EXPECT_EQ(file.MbrErr, "Unable to write file /dev/full\n");
    EXPECT_EQ(file.MbrStatus, 1);
    const ProcessResult standardOutput =
        RunProcess(GRIDSNIP_EXE, {"2.6", "4.9", "3.2", "4.1", in}, "", "/dev/full");
    EXPECT_EQ(standardOutput.MbrErr, "Unable to write to standard output\n");
    EXPECT_EQ(standardOutput.MbrStatus, 1);
    // The help text and the version are output like a window: a failed write
    // is no success.
    for (const char* word : {"--help", "--version"}) {
        const ProcessResult text = RunProcess(GRIDSNIP_EXE, {word}, "", "/dev/full");
        EXPECT_EQ(text.MbrErr, "Unable to write to standard output\n") << word;
        EXPECT_EQ(text.MbrStatus, 1) << word;
    }
}
