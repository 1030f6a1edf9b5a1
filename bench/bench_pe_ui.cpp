// The PE inspector's windows on the PE files of bench/bench_pe_image.h: a 50 MiB file whose
// 20 MiB code section lists as about 7 million lines, and one with a 50 MiB code section
// (about 17 million lines; its text would be some 1.1 GB).
//
//   BM_PeDialogLoad            "Load" pressed in the inspector: read, check, fill the tree and
//                              the fields, decode the code into the listing's records.
//   BM_ListingWindowFirstPaint the disassembly window opened on the 50 MiB code section's
//                              listing: copy the records, show the window and paint the first
//                              page. Goal: < 0.5 s.
//   BM_ListingWindowMemory     the memory the inspector and that window hold: after Load, with
//                              the window open and after it closed. Goal: < 200 MB open.
//   BM_ListingPageDown         one PageDown in the open window and the repaint of the new page,
//                              from the top towards the end of the listing. Goal: far below a
//                              frame (16 ms).
//   BM_ListingJumpToEnd        Ctrl+End from the top and the repaint: the last page as quickly.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>

#include "bench/bench_pe_image.h"
#include "disasm/listing.h"
#include "pe/pe_dialogs.h"
#include "pe/pe_image.h"
#include "pe/pe_listing.h"
#include "pe/pe_load.h"
#include "pe/ui/CPeListingDialog.h"
#include "pe/ui/CPeToolDialog.h"
#include "pe/ui/PeListingView.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"

namespace {

void Key(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &press);
}

// Fills korvane::g_pe_listing with the records of the big code section, once.
bool ListingReady() {
    static const bool ready = [] {
        korvane::PeImage image;
        if (!image.Open(bench_pe::BigCodeFile())) return false;
        korvane::list_pe_code_records(image);
        return !korvane::g_pe_listing.empty();
    }();
    return ready;
}

void BM_PeDialogLoad(benchmark::State& state) {
    const std::string path = bench_pe::File();
    if (path.empty()) return state.SkipWithError("cannot make the PE file");
    int messages = 0;
    SetMessageBoxHook([&](QWidget*, const QString&, const QString&, unsigned) {
        return ++messages, korvane::kIdOk;
    });
    SetFileDialogHook([&](const FileDialogRequest&) {
        return std::optional<QString>(QString::fromStdString(path));
    });
    CPeToolDialog dlg;
    dlg.show();
    QCoreApplication::processEvents();
    dlg.GetDlgItemAs<QPushButton>(korvane::kIdcPeBrowse)->click();
    for (auto _ : state) {
        dlg.GetDlgItemAs<QPushButton>(korvane::kIdcPeLoad)->click();
        QCoreApplication::processEvents();
    }
    SetFileDialogHook({});
    SetMessageBoxHook({});
    if (messages) state.SkipWithError("load said something");
}

void BM_ListingWindowFirstPaint(benchmark::State& state) {
    if (!ListingReady()) return state.SkipWithError("no listing");
    for (auto _ : state) {
        CPeListingDialog dlg;
        dlg.InitDialog();
        dlg.show();
        dlg.TextView()->viewport()->repaint();
        benchmark::DoNotOptimize(dlg.TextView()->LastPaintedLineCount());
        state.PauseTiming();
        if (dlg.TextView()->LineCount() < 1000000) state.SkipWithError("listing too short");
        dlg.hide();
        state.ResumeTiming();
    }
    state.counters["lines"] = static_cast<double>(korvane::g_pe_listing.LineCount());
}

double Mib(long kib) {
    return static_cast<double>(kib) / 1024;
}

void BM_ListingWindowMemory(benchmark::State& state) {
    const std::string path = bench_pe::BigCodeFile();
    if (path.empty()) return state.SkipWithError("cannot make the PE file");
    korvane::g_pe_listing.Clear();
    std::string().swap(korvane::g_listing_text);
    int messages = 0;
    SetMessageBoxHook([&](QWidget*, const QString&, const QString&, unsigned) {
        return ++messages, korvane::kIdOk;
    });
    SetFileDialogHook([&](const FileDialogRequest&) {
        return std::optional<QString>(QString::fromStdString(path));
    });
    double base = 0, loaded = 0, open = 0, peak = 0, closed = 0;
    for (auto _ : state) {
        base = Mib(bench_support::status_kib("VmRSS:"));
        bench_support::reset_peak_memory();
        {
            CPeToolDialog tool;
            tool.show();
            QCoreApplication::processEvents();
            tool.GetDlgItemAs<QPushButton>(korvane::kIdcPeBrowse)->click();
            tool.GetDlgItemAs<QPushButton>(korvane::kIdcPeLoad)->click();
            QCoreApplication::processEvents();
            loaded = Mib(bench_support::status_kib("VmRSS:")) - base;
            {
                CPeListingDialog dlg;
                dlg.InitDialog();
                dlg.show();
                dlg.TextView()->viewport()->repaint();
                Key(dlg.TextView(), Qt::Key_End, Qt::ControlModifier);
                dlg.TextView()->viewport()->repaint();
                open = Mib(bench_support::status_kib("VmRSS:")) - base;
            }
            QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
        peak = Mib(bench_support::status_kib("VmHWM:")) - base;
        closed = Mib(bench_support::status_kib("VmRSS:")) - base;
    }
    SetFileDialogHook({});
    SetMessageBoxHook({});
    if (messages) state.SkipWithError("load said something");
    state.counters["lines"] = static_cast<double>(korvane::g_pe_listing.LineCount());
    state.counters["loaded_MiB"] = loaded;
    state.counters["window_open_MiB"] = open;
    state.counters["peak_MiB"] = peak;
    state.counters["after_close_MiB"] = closed;
}

// The listing window shown, its text view holding the keyboard focus.
struct ShownListing {
    CPeListingDialog dlg;
    PeListingView* view = nullptr;
    ShownListing() {
        dlg.InitDialog();
        dlg.show();
        view = dlg.TextView();
        view->setFocus();
        QCoreApplication::processEvents();
    }
};

void BM_ListingPageDown(benchmark::State& state) {
    if (!ListingReady()) return state.SkipWithError("no listing");
    ShownListing shown;
    PeListingView* view = shown.view;
    for (auto _ : state) {
        Key(view, Qt::Key_PageDown);
        view->viewport()->repaint();
        if (view->verticalScrollBar()->value() == view->verticalScrollBar()->maximum()) {
            state.PauseTiming();
            Key(view, Qt::Key_Home, Qt::ControlModifier);
            state.ResumeTiming();
        }
    }
    state.counters["page_lines"] = view->VisibleLineCount();
}

void BM_ListingJumpToEnd(benchmark::State& state) {
    if (!ListingReady()) return state.SkipWithError("no listing");
    ShownListing shown;
    PeListingView* view = shown.view;
    for (auto _ : state) {
        state.PauseTiming();
        Key(view, Qt::Key_Home, Qt::ControlModifier);
        view->viewport()->repaint();
        state.ResumeTiming();
        Key(view, Qt::Key_End, Qt::ControlModifier);
        view->viewport()->repaint();
    }
}

}  // namespace

BENCHMARK(BM_PeDialogLoad)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ListingWindowFirstPaint)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ListingWindowMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListingPageDown)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListingJumpToEnd)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return bench_support::run_in_qapplication(argc, argv);
}
