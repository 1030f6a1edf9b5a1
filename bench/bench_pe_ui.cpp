// The PE inspector's windows on the 50 MiB PE file of bench/bench_pe_image.h, whose 20 MiB code
// section lists as about 7 million lines (390 MiB of text).
//
//   BM_PeDialogLoad            "Load" pressed in the inspector: map, check, fill the tree and the
//                              fields, list the code. Goal: well under a second.
//   BM_ListingWindowFirstPaint the disassembly window opened on that listing: copy the text,
//                              index its lines, show the window and paint the first page.
//                              Goal: under a second.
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
#include "pe/pe_load.h"
#include "pe/ui/CPeListingDialog.h"
#include "pe/ui/CPeToolDialog.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/LargeTextView.h"
#include "platform/ui/MessageBox.h"

namespace {

void Key(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &press);
}

// Fills korvane::g_listing_text with the listing of the benchmark file, once.
bool ListingReady() {
    static const bool ready = [] {
        korvane::PeImage image;
        if (!image.Open(bench_pe::File())) return false;
        korvane::list_pe_code(image);
        return !korvane::g_listing_text.empty();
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
        benchmark::DoNotOptimize(dlg.TextView()->lastPaintedLineCount());
        state.PauseTiming();
        if (dlg.TextView()->lineCount() < 1000000) state.SkipWithError("listing too short");
        dlg.hide();
        state.ResumeTiming();
    }
    state.counters["lines"] = static_cast<double>(
        std::count(korvane::g_listing_text.begin(), korvane::g_listing_text.end(), '\n'));
    state.counters["listing_MiB"] = static_cast<double>(korvane::g_listing_text.size()) / (1 << 20);
}

// The listing window shown, its text view holding the keyboard focus.
struct ShownListing {
    CPeListingDialog dlg;
    korvane::LargeTextView* view = nullptr;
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
    korvane::LargeTextView* view = shown.view;
    for (auto _ : state) {
        Key(view, Qt::Key_PageDown);
        view->viewport()->repaint();
        if (view->verticalScrollBar()->value() == view->verticalScrollBar()->maximum()) {
            state.PauseTiming();
            Key(view, Qt::Key_Home, Qt::ControlModifier);
            state.ResumeTiming();
        }
    }
    state.counters["page_lines"] = view->visibleLineCount();
}

void BM_ListingJumpToEnd(benchmark::State& state) {
    if (!ListingReady()) return state.SkipWithError("no listing");
    ShownListing shown;
    korvane::LargeTextView* view = shown.view;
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
BENCHMARK(BM_ListingPageDown)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListingJumpToEnd)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return bench_support::run_in_qapplication(argc, argv);
}
