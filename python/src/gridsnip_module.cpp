// gridsnip._gridsnip: the library's reader, writer and crop command for Python, as numpy arrays.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include <gridsnip/grid/TGridError.h>
#include "files/TGridAccess.h"
#include "files/TReadCancelled.h"
#include "files/TSystemError.h"
#include "files/TThread.h"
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
// either way, and the handler's exception is what the caller gets. The worker
// is the reader's own kind of thread (TThread), with a small stack unless it
// runs Python code (`python`: a file object's reads); where no thread can be
// had, the work runs here, the GIL released, and signals are looked at after it.
//
// `work` is given the check a crop's output makes once it is flushed, just
// before it replaces its target (TOutputFile::BeforeReplace): it has the
// calling thread look for signals at once and waits for the answer, so a
// signal that came before is seen there; one whose handler raised stops the
// crop (TReadCancelled), and the old file stays. Once the check has passed,
// signals are no longer looked at: the output is final, the call returns
// normally, and the handlers run after it, as after a write.
template <typename Work>
void RunWatched(std::atomic<bool>& cancel, Work work, bool python = false) {
    std::mutex lock;
    std::condition_variable changed;
    std::exception_ptr error;
    bool done = false;
    bool asked = false, answered = false;  // the check before the output replaces its target
    bool committed = false;                // the check passed: no interrupt from here on
    bool interrupted = false;
    bool alone = false;  // no thread: the work runs on the calling thread
    // Looks at the signals with the GIL held; true when a handler raised.
    const auto signalled = [] {
        py::gil_scoped_acquire gil;
        // The exception a handler raises stays set for the caller.
        return PyErr_CheckSignals() != 0;
    };
    const std::function<void()> beforeReplace = [&] {
        std::unique_lock<std::mutex> held(lock);
        if (alone) {
            held.unlock();
            const bool raised = signalled();
            held.lock();
            interrupted = raised;
            committed = !raised;
        } else {
            asked = true;
            changed.notify_all();
            changed.wait(held, [&] { return answered; });
        }
        if (interrupted) {
            throw TReadCancelled();
        }
    };
    struct TRun {
        std::function<void()> MbrBody;
        static void Run(void* run) { static_cast<TRun*>(run)->MbrBody(); }
    } run{[&] {
        try {
            // Only a crop's work takes the check before its output is final.
            if constexpr (std::is_invocable_v<Work&, const std::function<void()>&>) {
                work(beforeReplace);
            } else {
                work();
            }
        } catch (...) {
            error = std::current_exception();
        }
        const std::lock_guard<std::mutex> guard(lock);
        done = true;
        changed.notify_all();
    }};
    {
        py::gil_scoped_release release;
        TThread worker;
        // A file object's Python code needs a stack of the usual size.
        if (!worker.Start(TRun::Run, &run, python ? std::size_t{8} << 20 : std::size_t{1} << 20)) {
            {
                const std::lock_guard<std::mutex> guard(lock);
                alone = true;
            }
            TRun::Run(&run);
        }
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
                const bool raised = signalled();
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
        worker.Join();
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

// A read from a path (bytes, as the system names it) or a file object, by
// read(name or stream, options) (TGridAccess::Read, TGridAccess::ReadWindow).
template <typename Read>
py::tuple ReadFrom(py::object source, int threads, Read read) {
    TReadOptions options;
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
    RunWatched(
        cancel,
        [&](const std::function<void()>&) {
            // Opened here, without the GIL: opening a FIFO waits for its writer.
            cells = stream ? read(*stream, options) : read(name, options);
        },
        stream.has_value());
    return Hand(std::move(cells));
}

// A companion of a grid (its projection, as (name, text)) put in place,
// replaced whole, by the check the grid's writer makes once its own text is
// flushed, just before its rename (TGridFileWriter::BeforeReplace): no reader
// sees the new grid beside the old companion, a grid that fails before then
// leaves the old companion, and one that cannot be put in place leaves the old
// grid.
using TCompanion = std::optional<std::pair<std::string, std::string>>;

std::function<void()> PutInPlace(TCompanion companion) {
    if (!companion) {
        return {};
    }
    return [companion = std::move(*companion)] {
        TGridAccess::WriteText(companion.first, companion.second.data(), companion.second.size());
    };
}

// A grid written band by band, replaced whole (TGridFileWriter): the header
// first, then rows in order as they come. Lets the package write a grid it
// never holds whole (a Dask array). Until the last band, and after any error
// or abort(), the target and the companion keep their old content and no
// temporary file is left. Each band is written with the GIL released; a
// signal's handler runs between two bands (an exception there has the package
// abort) or once the last band's call has put the file in place.
class TRowWriter {
  public:
    TRowWriter(const std::string& name, std::int64_t columns, std::int64_t rows, double west,
               double south, double cellSize, double noData, TCompanion companion)
        : MbrColumns(columns) {
        py::gil_scoped_release release;
        MbrPtrWriter = std::make_unique<TGridFileWriter>(name, rows, columns, west, south, cellSize,
                                                         noData, false);
        MbrPtrWriter->BeforeReplace(PutInPlace(std::move(companion)));
    }
    TRowWriter(const TRowWriter&) = delete;
    TRowWriter& operator=(const TRowWriter&) = delete;

    // Writes the rows of `values` (rows x columns, C order) after those
    // written before; with `last`, they are the grid's last rows, and the
    // companion, then the grid, are put in place. A write that fails or is
    // refused leaves the writer aborted.
    void Write(py::array_t<double, py::array::c_style | py::array::forcecast> values, bool last) {
        const bool fits = values.ndim() == 2 && values.shape(1) == MbrColumns;
        const auto rows = fits ? static_cast<std::size_t>(values.shape(0)) : 0;
        const double* data = values.data();
        py::gil_scoped_release release;
        const std::lock_guard<std::mutex> guard(MbrLock);
        if (!MbrPtrWriter) {
            throw py::value_error("I/O operation on closed grid writer");
        }
        try {
            if (!fits) {
                throw py::value_error("a band of rows must be 2-D with " +
                                      std::to_string(MbrColumns) + " columns");
            }
            MbrPtrWriter->WriteRows(data, rows);
            if (last) {
                MbrPtrWriter->Finish();
                MbrPtrWriter.reset();
            }
        } catch (...) {
            MbrPtrWriter.reset();
            throw;
        }
    }

    // Gives up: the temporary file is removed, the target left as it was.
    void Abort() {
        py::gil_scoped_release release;
        const std::lock_guard<std::mutex> guard(MbrLock);
        MbrPtrWriter.reset();
    }

  private:
    std::int64_t MbrColumns;
    std::unique_ptr<TGridFileWriter> MbrPtrWriter;  // null once finished or aborted
    std::mutex MbrLock;                             // one band at a time
};

void BindRowWriter(py::module_& m) {
    py::class_<TRowWriter>(m, "RowWriter")
        .def(py::init<const std::string&, std::int64_t, std::int64_t, double, double, double,
                      double, TCompanion>(),
             py::arg("path"), py::arg("ncols"), py::arg("nrows"), py::arg("xllcorner"),
             py::arg("yllcorner"), py::arg("cellsize"), py::arg("nodata"),
             py::arg("companion") = py::none(),
             "Starts the grid's file (bytes path): its header into a temporary file.")
        .def("write", &TRowWriter::Write, py::arg("values"), py::arg("last") = false,
             "Writes the next rows; with last, puts the companion, then the grid, in place.")
        .def("abort", &TRowWriter::Abort, "Gives up: the target keeps its old content.");
}

// gridsnip._gridsnip.GridFile: a grid file opened and checked once
// (TOpenGridFile), read by window from any thread. One made from a state
// opens its file on first use, checking that it is the file the state
// describes, never checking its body again. close() lets the file go once the
// reads still running are done (each holds the file while it reads).
class TPyGridFile {
  public:
    TPyGridFile(const std::string& path, int threads) {
        std::atomic<bool> cancel{false};
        TReadOptions options = Options(threads, cancel);
        RunWatched(cancel, [&] { MbrFile = std::make_shared<TOpenGridFile>(path, options); });
        MbrHeader = MbrFile->Grid().Header();
    }

    static std::unique_ptr<TPyGridFile> FromState(const py::bytes& state) {
        std::string bytes = state;
        auto file = std::unique_ptr<TPyGridFile>(new TPyGridFile());
        try {
            file->MbrSaved = TOpenGridFile::Parse(bytes);
        } catch (const TGridError& error) {
            throw py::value_error(error.what());
        }
        file->MbrStrState = std::move(bytes);
        file->MbrHeader = file->MbrSaved->MbrHeader;
        return file;
    }

    py::tuple Header() const {
        const TGridFile::THeader& h = MbrHeader;
        return py::make_tuple(h.MbrLngColumns, h.MbrLngRows, h.MbrDblXCorner, h.MbrDblYCorner,
                              h.MbrDblCellSize, h.MbrDblNoData);
    }

    py::tuple Read(int threads) {
        TARCGISReader::TCells cells;
        Watch(threads, [&](const TOpenGridFile& file, const TReadOptions& options) {
            cells = file.Cells(options);
        });
        return Hand(std::move(cells));
    }

    py::tuple ReadWindow(double x1, double y1, double x2, double y2, int threads) {
        TARCGISReader::TCells cells;
        Watch(threads, [&](const TOpenGridFile& file, const TReadOptions& options) {
            cells = file.WindowCells(x1, y1, x2, y2, options);
        });
        return Hand(std::move(cells));
    }

    void ReadInto(std::int32_t firstColumn, std::int32_t firstRow, std::int32_t columns,
                  std::int32_t rows, const py::object& target, int threads, bool noDataAsNaN) {
        // Taken as it is: an object converted to a new array would take the
        // values and drop them.
        if (!py::isinstance<py::array>(target)) {
            throw py::type_error("out must be a numpy array of float64");
        }
        py::array out = py::reinterpret_borrow<py::array>(target);
        if (!out.dtype().is(py::dtype::of<double>())) {
            throw py::type_error("out must be a numpy array of float64");
        }
        if (!(out.flags() & py::array::c_style) || !out.writeable()) {
            throw py::value_error("out must be a writable C-contiguous array");
        }
        const auto size = static_cast<std::size_t>(out.size());
        if (columns < 0 || rows < 0 ||
            size != static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows)) {
            throw py::value_error("out must hold exactly nrows * ncols elements");
        }
        double* buffer = static_cast<double*>(out.mutable_data());
        // The array stays alive while its memory is written: `out` is held.
        Watch(threads, [&](const TOpenGridFile& file, const TReadOptions& options) {
            file.ReadCells(firstColumn, firstRow, columns, rows, buffer, size, options);
            if (noDataAsNaN) {
                // On the read's own thread, while the cells are still in its
                // cache: no pass of numpy's, no mask array. A NaN no-data
                // value matches nothing, and its cells are NaN already.
                const double noData = MbrHeader.MbrDblNoData;
                const double nan = std::numeric_limits<double>::quiet_NaN();
                for (std::size_t i = 0; i < size; ++i) {
                    if (buffer[i] == noData) {
                        buffer[i] = nan;
                    }
                }
            }
        });
    }

    py::bytes State() {
        std::string state;
        std::atomic<bool> cancel{false};
        const std::shared_ptr<const TOpenGridFile> file = Held(cancel, 1);
        if (file) {
            state = file->State();
        } else {
            state = MbrStrState;
        }
        return py::bytes(state);
    }

    void Close() {
        const std::lock_guard<std::mutex> lock(MbrMutex);
        MbrBoolClosed = true;
        MbrFile.reset();
        MbrSaved.reset();
    }

  private:
    TPyGridFile() = default;

    static TReadOptions Options(int threads, std::atomic<bool>& cancel) {
        if (threads < 0) {
            throw py::value_error("threads must be 0 (every processor) or more");
        }
        TReadOptions options;
        options.MbrIntThreads = static_cast<unsigned>(threads);
        options.MbrPtrCancel = &cancel;
        return options;
    }

    // The file to read, opened now when made from a state; null (with
    // `open` 1) when made from a state and not yet opened. Throws ValueError
    // once closed.
    std::shared_ptr<const TOpenGridFile> Held(std::atomic<bool>& cancel, int open) {
        std::shared_ptr<const TSaved> saved;
        {
            const std::lock_guard<std::mutex> lock(MbrMutex);
            if (MbrBoolClosed) {
                throw py::value_error("I/O operation on closed file");
            }
            if (MbrFile || open == 1) {
                return MbrFile;
            }
            saved = MbrSaved;
        }
        // Opened without the GIL; two threads may both open it, and the
        // first to finish is kept.
        std::shared_ptr<TOpenGridFile> opened;
        RunWatched(cancel, [&] { opened = std::make_shared<TOpenGridFile>(*saved); });
        const std::lock_guard<std::mutex> lock(MbrMutex);
        if (MbrBoolClosed) {
            throw py::value_error("I/O operation on closed file");
        }
        if (!MbrFile) {
            MbrFile = std::move(opened);
            MbrSaved.reset();
        }
        return MbrFile;
    }

    // Runs read(file, options) with the GIL released, Ctrl-C stopping it.
    template <typename Read>
    void Watch(int threads, Read read) {
        std::atomic<bool> cancel{false};
        const TReadOptions options = Options(threads, cancel);
        const std::shared_ptr<const TOpenGridFile> file = Held(cancel, 0);
        RunWatched(cancel, [&] { read(*file, options); });
    }

    using TSaved = TOpenGridFile::TSaved;
    std::mutex MbrMutex;
    bool MbrBoolClosed = false;
    std::shared_ptr<const TOpenGridFile> MbrFile;
    std::shared_ptr<const TSaved> MbrSaved;  // made from a state, not yet opened
    std::string MbrStrState;
    TGridFile::THeader MbrHeader;
};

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
            return ReadFrom(source, threads, [](auto& from, const TReadOptions& o) {
                return TGridAccess::Read(from, o);
            });
        },
        py::arg("source"), py::arg("threads") = 0,
        "(values, xllcorner, yllcorner, cellsize, nodata) of the whole grid.");
    m.def(
        "read_window",
        [](py::object source, double x1, double y1, double x2, double y2, int threads) {
            return ReadFrom(source, threads, [&](auto& from, const TReadOptions& o) {
                return TGridAccess::ReadWindow(from, x1, y1, x2, y2, o);
            });
        },
        py::arg("source"), py::arg("x1"), py::arg("y1"), py::arg("x2"), py::arg("y2"),
        py::arg("threads") = 0,
        "(values, xllcorner, yllcorner, cellsize, nodata) of the window between two corners.");
    m.def(
        "write",
        [](py::bytes path, py::array_t<double, py::array::c_style | py::array::forcecast> values,
           double west, double south, double cellSize, double noData, TCompanion companion) {
            if (values.ndim() != 2) {
                throw py::value_error("values must be a 2-D array");
            }
            const std::string name = path;
            const auto rows = static_cast<std::size_t>(values.shape(0));
            const auto columns = static_cast<std::size_t>(values.shape(1));
            const double* data = values.data();
            // Not stopped midway: a signal's handler runs once the file is in place.
            py::gil_scoped_release release;
            TGridAccess::Write(name, data, rows, columns, west, south, cellSize, noData, false,
                               PutInPlace(std::move(companion)));
        },
        py::arg("path"), py::arg("values"), py::arg("xllcorner"), py::arg("yllcorner"),
        py::arg("cellsize"), py::arg("nodata"), py::arg("companion") = py::none(),
        "Writes the grid to the file named `path` (bytes), replaced whole; a companion "
        "(path, text) is put in place just before the grid.");
    m.def(
        "crop",
        [](double x1, double y1, double x2, double y2, py::bytes input, py::bytes output) {
            const std::string inputName = input;
            const std::string outputName = output;
            std::atomic<bool> cancel{false};
            TReadOptions options;
            options.MbrPtrCancel = &cancel;
            RunWatched(cancel, [&](const std::function<void()>& beforeReplace) {
                TGridAccess::Crop(x1, y1, x2, y2, inputName.c_str(), nullptr, outputName.c_str(),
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
    BindRowWriter(m);
    py::class_<TPyGridFile>(m, "GridFile",
                            "A grid file opened and checked once, then read by window.")
        .def(py::init([](py::bytes path, int threads) {
                 return std::make_unique<TPyGridFile>(std::string(path), threads);
             }),
             py::arg("path"), py::arg("threads") = 0,
             "Opens the file named `path` (bytes) and checks it; raises as read does.")
        .def_static("from_state", &TPyGridFile::FromState, py::arg("state"),
                    "A GridFile from state(): opens the file on first use.")
        .def_property_readonly("header", &TPyGridFile::Header,
                               "(ncols, nrows, xllcorner, yllcorner, cellsize, nodata)")
        .def("read", &TPyGridFile::Read, py::arg("threads") = 0,
             "(values, xllcorner, yllcorner, cellsize, nodata) of the whole grid.")
        .def("read_window", &TPyGridFile::ReadWindow, py::arg("nw_lon"), py::arg("nw_lat"),
             py::arg("se_lon"), py::arg("se_lat"), py::arg("threads") = 0,
             "(values, xllcorner, yllcorner, cellsize, nodata) of the window between two corners.")
        .def("read_into", &TPyGridFile::ReadInto, py::arg("first_col"), py::arg("first_row"),
             py::arg("ncols"), py::arg("nrows"), py::arg("out"), py::arg("threads") = 0,
             py::arg("nodata_as_nan") = false,
             "The cells of a range into `out`, a writable C-contiguous float64 array of "
             "nrows * ncols elements; with `nodata_as_nan`, cells equal to the no-data "
             "value as NaN.")
        .def("state", &TPyGridFile::State,
             "An opaque, versioned serialisation (bytes) for GridFile.from_state.")
        .def("close", &TPyGridFile::Close, "Lets the file go; later reads raise ValueError.");
}
