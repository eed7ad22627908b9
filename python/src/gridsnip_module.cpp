// gridsnip._gridsnip: the library's reader, writer and crop command for Python, as numpy arrays.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <locale>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>

#include <gridsnip/grid/TGridError.h>
#include "app/TCropCommand.h"
#include "app/TOutputFile.h"
#include "app/TOutputStreamBuf.h"
#include "files/TARCGISHeaderWriter.h"
#include "files/TARCGISReader.h"
#include "files/TInputFile.h"
#include "files/TReadCancelled.h"
#include "files/TSystemError.h"
#include "grid/TEdgeRule.h"
#include "numbers/TNumberWriter.h"

namespace py = pybind11;
using namespace gridsnip::detail;

namespace {

// gridsnip.GridError, made at import.
PyObject* gGridError = nullptr;

// A Python binary file object read once, in order: readinto where it has one
// (the bytes go straight into the reader's buffer), read otherwise. The GIL is
// taken for each call only. An exception of the object's passes through the
// reader as it was raised.
class TPythonStream : public TInput {
  public:
    explicit TPythonStream(py::object file) : MbrFile(std::move(file)) {
        MbrBoolReadInto = py::hasattr(MbrFile, "readinto");
        if (!MbrBoolReadInto && !py::hasattr(MbrFile, "read")) {
            throw py::type_error(
                "a grid source is a path or a binary file object (readinto or read)");
        }
    }
    ~TPythonStream() override {
        py::gil_scoped_acquire gil;
        MbrFile = py::object();
        MbrBuffer = py::bytearray(std::string());
    }

    std::size_t Read(char* to, std::size_t size) override {
        py::gil_scoped_acquire gil;
        if (MbrBoolReadInto) {
            // Into a buffer of Python's own, then copied: the object may keep a
            // view of what it was given, which must never reach the reader's
            // memory once the call is over.
            if (static_cast<std::size_t>(py::len(MbrBuffer)) < size) {
                MbrBuffer = py::bytearray(nullptr, size);
            }
            py::object view =
                py::module_::import("builtins")
                    .attr("memoryview")(MbrBuffer)[py::slice(0, static_cast<py::ssize_t>(size), 1)];
            py::object n = MbrFile.attr("readinto")(view);
            if (n.is_none()) {
                throw py::value_error("the grid's file object has no data now (non-blocking)");
            }
            std::size_t count = 0;
            try {
                count = n.cast<std::size_t>();
            } catch (const py::cast_error&) {
                throw py::type_error(
                    "the grid's file object's readinto must return the number of bytes read");
            }
            if (count > size) {
                throw py::value_error("the grid's file object's readinto returned too many bytes");
            }
            std::memcpy(to, PyByteArray_AS_STRING(MbrBuffer.ptr()), count);
            return count;
        }
        py::object data = MbrFile.attr("read")(size);
        // Any bytes-like result (bytes, bytearray, memoryview); text has no buffer.
        Py_buffer view;
        if (PyObject_GetBuffer(data.ptr(), &view, PyBUF_SIMPLE) != 0) {
            PyErr_Clear();
            throw py::type_error(
                "the grid's file object must be opened in binary mode (read gave no bytes)");
        }
        const auto count = static_cast<std::size_t>(view.len);
        if (count <= size) {
            std::memcpy(to, view.buf, count);
        }
        PyBuffer_Release(&view);
        if (count > size) {
            throw py::value_error("the grid's file object's read returned too many bytes");
        }
        return count;
    }
    bool Positional() const override { return false; }
    std::uint64_t Size() const override { return 0; }
    // Never called: a stream is not positional.
    std::size_t ReadAt(char*, std::size_t, std::uint64_t) const override { Refuse(); }
    void CheckUnchanged() const override {}
    bool Identity(TFileId&) const override { return false; }
    [[noreturn]] void FailRead() const override { Refuse(); }

  private:
    [[noreturn]] static void Refuse() {
        throw TSystemError("Unable to read the grid's file object", 0);
    }

    py::object MbrFile;
    py::bytearray MbrBuffer{std::string()};  // what readinto is given
    bool MbrBoolReadInto = false;
};

// Runs `work` on a thread of its own with the GIL released, while the calling
// thread looks for signals every 50 ms (PyErr_CheckSignals, which runs Python's
// handlers: Ctrl-C raises KeyboardInterrupt there). A handler that raises sets
// `cancel`, which stops the reader at its next read; the worker is joined
// either way, and the handler's exception is what the caller gets.
template <typename Work>
void RunWatched(std::atomic<bool>& cancel, Work work) {
    std::exception_ptr error;
    bool interrupted = false;
    {
        py::gil_scoped_release release;
        std::mutex lock;
        std::condition_variable doneSignal;
        bool done = false;
        std::thread worker([&] {
            try {
                work();
            } catch (...) {
                error = std::current_exception();
            }
            const std::lock_guard<std::mutex> guard(lock);
            done = true;
            doneSignal.notify_all();
        });
        std::unique_lock<std::mutex> held(lock);
        while (!doneSignal.wait_for(held, std::chrono::milliseconds(50), [&] { return done; })) {
            if (interrupted) {
                continue;
            }
            held.unlock();
            {
                py::gil_scoped_acquire gil;
                // The exception a handler raises stays set for the caller.
                if (PyErr_CheckSignals() != 0) {
                    interrupted = true;
                    cancel.store(true);
                }
            }
            held.lock();
        }
        held.unlock();
        worker.join();
    }
    if (interrupted) {
        throw py::error_already_set();
    }
    if (error) {
        std::rethrow_exception(error);
    }
}

// The library's failures as Python's: a file the system refuses as the
// matching OSError subclass (from its errno), every other message as
// GridError; the message is the command's, decoded as file names are.
void Translate(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const TSystemError& e) {
        py::object message = py::reinterpret_steal<py::object>(PyUnicode_DecodeFSDefault(e.what()));
        py::object exception =
            e.Errno() != 0 ? py::reinterpret_borrow<py::object>(PyExc_OSError)(e.Errno(), message)
                           : py::reinterpret_borrow<py::object>(PyExc_OSError)(message);
        PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(exception.ptr())), exception.ptr());
    } catch (const TGridError& e) {
        py::object message = py::reinterpret_steal<py::object>(PyUnicode_DecodeFSDefault(e.what()));
        PyErr_SetObject(gGridError, message.ptr());
    } catch (const TReadCancelled&) {
        // Only a signal handler's exception cancels, and that one is raised.
        PyErr_SetString(PyExc_RuntimeError, "the read was cancelled");
    }
}

// The values as a new array that owns the block the reader filled.
py::tuple Hand(TARCGISReader::TCells cells) {
    double* values = cells.MbrPtrValues.release();
    py::capsule owner(values, [](void* p) { delete[] static_cast<double*>(p); });
    py::array_t<double> array(
        {static_cast<py::ssize_t>(cells.MbrLngRows), static_cast<py::ssize_t>(cells.MbrLngColumns)},
        values, owner);
    return py::make_tuple(array, cells.MbrDblWest, cells.MbrDblSouth, cells.MbrDblCellSize,
                          cells.MbrDblNoData);
}

// A read from a path (bytes, as the system names it) or a file object.
template <typename Read>
py::tuple ReadFrom(py::object source, int threads, Read read) {
    TARCGISReader::TOptions options;
    options.MbrIntThreads = static_cast<unsigned>(threads);
    std::atomic<bool> cancel{false};
    options.MbrPtrCancel = &cancel;
    std::optional<TPythonStream> stream;
    std::string name;
    if (PyBytes_Check(source.ptr())) {
        name = source.cast<std::string>();
    } else {
        stream.emplace(source);
    }
    TARCGISReader::TCells cells;
    RunWatched(cancel, [&] {
        // Opened here, without the GIL: opening a FIFO waits for its writer.
        if (stream) {
            cells = read(*stream, options);
        } else {
            TInputFile file(name);
            cells = read(file, options);
        }
    });
    return Hand(std::move(cells));
}

// A grid written band by band, replaced whole: the header first, then rows
// in order as they come, all through one temporary file that takes the
// target's name only once the last row is written (TOutputFile). Lets the
// package write a grid it never holds whole (a Dask array), and put a
// companion file (the projection) in place just before the grid's own
// rename, in the same call, so that no reader sees the new grid beside the
// old companion. Until then, and after any error or abort(), the target and
// the companion keep their old content and no temporary file is left.
class TRowWriter {
    // The output's stream buffer, made to hand over what it gathered on demand
    // (its overflow with no character writes the block out), so that a failing
    // write of the grid's text is met before the companion is put in place.
    class TBuffer : public TOutputStreamBuf {
      public:
        using TOutputStreamBuf::TOutputStreamBuf;
        void Drain() { overflow(traits_type::eof()); }
    };

  public:
    TRowWriter(const std::string& name, std::int32_t columns, std::int32_t rows, double west,
               double south, double cellSize, double noData,
               std::optional<std::pair<std::string, std::string>> companion)
        : MbrColumns(columns), MbrRows(rows), MbrCompanion(std::move(companion)) {
        if (columns < 1 || rows < 1) {
            throw py::value_error("a grid holds at least one row and one column");
        }
        py::gil_scoped_release release;
        auto output = std::make_unique<TOutputFile>(name);
        output->LeaveSignals();
        // Opened now: a target that cannot be written fails before any band is made.
        output->Open();
        MbrPtrBuffer = std::make_unique<TBuffer>(*output);
        MbrPtrOut = std::make_unique<std::ostream>(MbrPtrBuffer.get());
        MbrPtrOut->imbue(std::locale::classic());
        MbrPtrOut->exceptions(std::ios_base::badbit);
        MbrPtrOutput = std::move(output);
        TARCGISHeaderWriter::Write(*MbrPtrOut, columns, rows, west, south, cellSize, noData,
                                   TNumberWriter::TRule::Exact);
    }
    TRowWriter(const TRowWriter&) = delete;
    TRowWriter& operator=(const TRowWriter&) = delete;
    ~TRowWriter() { Release(); }

    // Writes the rows of `values` (rows x columns, C order) after those
    // written before; with `last`, they are the grid's last rows, and the
    // companion, then the grid, are put in place. Every check comes before
    // the first byte; a write that fails leaves the writer aborted.
    void Write(py::array_t<double, py::array::c_style | py::array::forcecast> values, bool last) {
        if (values.ndim() != 2 || values.shape(1) != MbrColumns) {
            throw py::value_error("a band of rows must be 2-D with " + std::to_string(MbrColumns) +
                                  " columns");
        }
        const auto rows = static_cast<std::int64_t>(values.shape(0));
        const double* data = values.data();
        py::gil_scoped_release release;
        const std::lock_guard<std::mutex> guard(MbrLock);
        if (!MbrPtrOutput) {
            throw py::value_error("I/O operation on closed grid writer");
        }
        const std::int64_t after = MbrWritten + rows;
        if (after > MbrRows || (last && after != MbrRows)) {
            throw py::value_error("the grid has " + std::to_string(MbrRows) + " rows, not " +
                                  std::to_string(after) + (last ? "" : " or more"));
        }
        try {
            TNumberWriter::WriteRows(*MbrPtrOut, data, static_cast<std::size_t>(rows),
                                     static_cast<std::size_t>(MbrColumns), ' ',
                                     TNumberWriter::TRule::Exact);
            MbrWritten = after;
            if (last) {
                MbrPtrBuffer->Drain();
                if (MbrCompanion) {
                    TOutputFile companion(MbrCompanion->first);
                    companion.LeaveSignals();
                    TOutputStreamBuf buffer(companion);
                    buffer.sputn(MbrCompanion->second.data(),
                                 static_cast<std::streamsize>(MbrCompanion->second.size()));
                    buffer.Close();
                }
                MbrPtrBuffer->Close();
                Release();
            }
        } catch (...) {
            Release();
            throw;
        }
    }

    // Gives up: the temporary file is removed, the target left as it was.
    void Abort() {
        py::gil_scoped_release release;
        const std::lock_guard<std::mutex> guard(MbrLock);
        Release();
    }

  private:
    std::int64_t MbrColumns;
    std::int64_t MbrRows;
    std::int64_t MbrWritten = 0;
    std::optional<std::pair<std::string, std::string>> MbrCompanion;  // (name, text)
    std::unique_ptr<TOutputFile> MbrPtrOutput;
    std::unique_ptr<TBuffer> MbrPtrBuffer;
    std::unique_ptr<std::ostream> MbrPtrOut;
    std::mutex MbrLock;  // one band at a time

    // Closes the stream; the output file, unless finished, removes its temporary file.
    void Release() {
        MbrPtrOut.reset();
        MbrPtrBuffer.reset();
        MbrPtrOutput.reset();
    }
};

void BindRowWriter(py::module_& m) {
    py::class_<TRowWriter>(m, "RowWriter")
        .def(py::init<const std::string&, std::int32_t, std::int32_t, double, double, double,
                      double, std::optional<std::pair<std::string, std::string>>>(),
             py::arg("path"), py::arg("ncols"), py::arg("nrows"), py::arg("xllcorner"),
             py::arg("yllcorner"), py::arg("cellsize"), py::arg("nodata"),
             py::arg("companion") = py::none(),
             "Starts the grid's file (bytes path): its header into a temporary file.")
        .def("write", &TRowWriter::Write, py::arg("values"), py::arg("last") = false,
             "Writes the next rows; with last, puts the companion, then the grid, in place.")
        .def("abort", &TRowWriter::Abort, "Gives up: the target keeps its old content.");
}

}  // namespace

PYBIND11_MODULE(_gridsnip, m) {
    m.doc() = "The compiled core of gridsnip: see the gridsnip package.";
    m.attr("__version__") = GRIDSNIP_VERSION;
    gGridError = PyErr_NewExceptionWithDoc(
        "gridsnip.GridError",
        "A grid that breaks the format's rules, or a corner outside the grid: str() is "
        "exactly the message of the gridsnip library and command.",
        PyExc_ValueError, nullptr);
    m.attr("GridError") = py::reinterpret_borrow<py::object>(gGridError);
    py::register_exception_translator([](std::exception_ptr error) {
        if (error) {
            Translate(error);
        }
    });

    m.def(
        "read",
        [](py::object source, int threads) {
            return ReadFrom(source, threads, [](TInput& input, const TARCGISReader::TOptions& o) {
                return TARCGISReader::ReadCells(input, o);
            });
        },
        py::arg("source"), py::arg("threads") = 0,
        "(values, xllcorner, yllcorner, cellsize, nodata) of the whole grid.");
    m.def(
        "read_window",
        [](py::object source, double x1, double y1, double x2, double y2, int threads) {
            return ReadFrom(source, threads, [&](TInput& input, const TARCGISReader::TOptions& o) {
                return TARCGISReader::ReadWindowCells(input, x1, y1, x2, y2, o);
            });
        },
        py::arg("source"), py::arg("x1"), py::arg("y1"), py::arg("x2"), py::arg("y2"),
        py::arg("threads") = 0,
        "(values, xllcorner, yllcorner, cellsize, nodata) of the window between two corners.");
    m.def(
        "write",
        [](py::bytes path, py::array_t<double, py::array::c_style | py::array::forcecast> values,
           double west, double south, double cellSize, double noData) {
            if (values.ndim() != 2) {
                throw py::value_error("values must be a 2-D array");
            }
            const std::string name = path;
            const auto rows = static_cast<std::size_t>(values.shape(0));
            const auto columns = static_cast<std::size_t>(values.shape(1));
            const double* data = values.data();
            py::gil_scoped_release release;
            TOutputFile output(name);
            output.LeaveSignals();
            TOutputStreamBuf buffer(output);
            std::ostream out(&buffer);
            out.imbue(std::locale::classic());
            out.exceptions(std::ios_base::badbit);
            TARCGISHeaderWriter::Write(out, static_cast<std::int32_t>(columns),
                                       static_cast<std::int32_t>(rows), west, south, cellSize,
                                       noData, TNumberWriter::TRule::Exact);
            TNumberWriter::WriteRows(out, data, rows, columns, ' ', TNumberWriter::TRule::Exact);
            buffer.Close();
        },
        py::arg("path"), py::arg("values"), py::arg("xllcorner"), py::arg("yllcorner"),
        py::arg("cellsize"), py::arg("nodata"),
        "Writes the grid to the file named `path` (bytes), replaced whole.");
    m.def(
        "crop",
        [](double x1, double y1, double x2, double y2, py::bytes input, py::bytes output) {
            const std::string inputName = input;
            const std::string outputName = output;
            std::atomic<bool> cancel{false};
            TARCGISReader::TOptions options;
            options.MbrPtrCancel = &cancel;
            RunWatched(cancel, [&] {
                TInputFile standardInput;
                TOutputFile standardOutput;
                TCropCommand::Crop(x1, y1, x2, y2, inputName.c_str(), outputName.c_str(),
                                   standardInput, standardOutput, options, false);
            });
        },
        py::arg("x1"), py::arg("y1"), py::arg("x2"), py::arg("y2"), py::arg("input"),
        py::arg("output"), "The gridsnip command, file to file.");
    m.def(
        "edge",
        [](double start, double step, std::int32_t segments) {
            double last = start;
            TEdgeRule::Form(start, step, segments, [&](std::int32_t, double edge) { last = edge; });
            return last;
        },
        py::arg("start"), py::arg("step"), py::arg("segments"),
        "The last edge formed from `start` by `segments` successive additions of `step`.");
    BindRowWriter(m);
}
