// TOutputFile: what every platform's output file shares, the write loop among it (the
// platform's one write in TOutputFilePosix.cpp or TOutputFileWindows.cpp).
#include "files/TOutputFile.h"

#include "files/TSystemError.h"

namespace gridsnip::detail {

TOutputFile::TOutputFile() : MbrBoolStandard(true) {}

TOutputFile::TOutputFile(const std::string& name) : MbrStrName(name) {}

TOutputFile::~TOutputFile() {
    // The temporary file, if any, is removed with MbrTemporary (before the
    // target forgets a file it made through a link).
    if (!MbrBoolStandard && !MbrTemporary && MbrIntFd >= 0) {
        CloseDescriptor(MbrIntFd);
    }
}

void TOutputFile::Protect(const TInput& input) {
    MbrBoolInput = input.Identity(MbrInput);
}

void TOutputFile::Open() {
    if (MbrBoolOpen) {
        return;
    }
    if (MbrBoolStandard) {
        // Standard output bound to the input would write into the file being read.
        if (MbrBoolInput && TOutputTarget::StandardOutputIsInput(MbrInput)) {
            FailWrite(0);
        }
        MbrIntFd = 1;
        MbrBoolOpen = true;
        return;
    }
    TOutputTarget& target = MbrTarget.emplace(MbrStrName);
    target.Open(MbrBoolInput ? &MbrInput : nullptr);
    if (target.InPlace()) {
        MbrIntFd = target.TakeDescriptor();
    } else {
        TTemporaryFile& temporary = MbrTemporary.emplace(MbrBoolSignals);
        if (const int error = temporary.Make(target.Path()); error != 0) {
            target.FailOpen(error);
        }
        if (const int error = target.Dress(temporary.Descriptor()); error != 0) {
            target.FailOpen(error);
        }
        MbrIntFd = temporary.Descriptor();
    }
    MbrBoolOpen = true;
}

void TOutputFile::Write(const char* data, std::size_t size) {
    Open();
    while (size > 0) {
        const std::size_t written = WriteSome(data, size);
        data += written;
        size -= written;
    }
}

void TOutputFile::Finish() {
    Open();
    if (MbrBoolStandard) {
        return;
    }
    const int fd = MbrIntFd;
    MbrIntFd = -1;
    if (!MbrTemporary) {
        if (const int error = CloseDescriptor(fd); error != 0) {
            FailWrite(error);
        }
        return;
    }
    if (const int error = MbrTemporary->Flush(); error != 0) {
        FailWrite(error);
    }
    if (MbrBeforeReplace) {
        MbrBeforeReplace();
    }
    const int error = MbrTemporary->RenameOver(MbrTarget->Path());
    if (MbrTemporary->Renamed()) {
        MbrTarget->Replaced();
    }
    if (error != 0) {
        FailWrite(error);
    }
}

void TOutputFile::FailWrite(int error) const {
    throw TSystemError(MbrBoolStandard ? std::string("Unable to write to standard output")
                                       : "Unable to write file " + MbrStrName,
                       error);
}

}  // namespace gridsnip::detail
