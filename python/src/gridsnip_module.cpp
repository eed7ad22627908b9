// gridsnip._gridsnip: the library's reader, writer and crop command for Python, as numpy arrays.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include <gridsnip/grid/TGridError.h>
#include "app/TCropCommand.h"
#include "files/TARCGISReader.h"
#include "files/TGridFileWriter.h"
#include "files/TInputFile.h"
#include "files/TReadCancelled.h"
#include "files/TSystemError.h"
#include "grid/TEdgeRule.h"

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
                NoDataNow();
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
        if (data.is_none()) {
            NoDataNow();
        }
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
    // A non-blocking object answers None, to readinto and read alike.
    [[noreturn]] static void NoDataNow() {
        throw py::value_error("the grid's file object has no data now (non-blocking)");
    }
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
//
// `work` is given the check a crop's output makes once it is flushed, just
// before it replaces its target (TOutputFile::BeforeReplace): it has the
// calling thread look for signals at once and waits for the answer, so a
// signal that came before is seen there; one whose handler raised stops the
// crop (TReadCancelled), and the old file stays. Once the check has passed,
// signals are no longer looked at: the output is final, the call returns
// normally, and the handlers run after it, as after a write.
template <typename Work>
void RunWatched(std::atomic<bool>& cancel, Work work) {
    std::exception_ptr error;
    bool interrupted = false;
    {
        py::gil_scoped_release release;
        std::mutex lock;
        std::condition_variable changed;
        bool done = false;
        bool asked = false, answered = false;  // the check before the output replaces its target
        bool committed = false;                // the check passed: no interrupt from here on
        const std::function<void()> beforeReplace = [&] {
            std::unique_lock<std::mutex> held(lock);
            asked = true;
            changed.notify_all();
            changed.wait(held, [&] { return answered; });
            if (interrupted) {
                throw TReadCancelled();
            }
        };
        std::thread worker([&] {
            try {
                work(beforeReplace);
            } catch (...) {
                error = std::current_exception();
            }
            const std::lock_guard<std::mutex> guard(lock);
            done = true;
            changed.notify_all();
        });
        std::unique_lock<std::mutex> held(lock);
        for (;;) {
            changed.wait_for(held, std::chrono::milliseconds(50),
                             [&] { return done || (asked && !answered); });
            if (done) {
                break;
            }
            // Asked before the signals are looked at: what came before the
            // check is seen now.
            const bool checking = asked && !answered;
            if (!interrupted && !committed) {
                held.unlock();
                bool raised = false;
                {
                    py::gil_scoped_acquire gil;
                    // The exception a handler raises stays set for the caller.
                    raised = PyErr_CheckSignals() != 0;
                }
                held.lock();
                if (raised) {
                    interrupted = true;
                    cancel.store(true);
                }
            }
            if (checking) {
                answered = true;
                committed = !interrupted;
                changed.notify_all();
            }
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
    RunWatched(cancel, [&](const std::function<void()>&) {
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
            // Not stopped midway: a signal's handler runs once the file is in place.
            py::gil_scoped_release release;
            TGridFileWriter::Write(name, data, rows, columns, west, south, cellSize, noData, false);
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
            RunWatched(cancel, [&](const std::function<void()>& beforeReplace) {
                TCropCommand::Crop(x1, y1, x2, y2, inputName.c_str(), outputName.c_str(), nullptr,
                                   nullptr, options, &beforeReplace);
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
}
