// The tool dialogs on large files.
//
//   BM_DecodePreview100MiB  "执行" in the XOR decode dialog on a 100 MiB file: read, decode,
//                           build the 362 MiB preview, hand it to the output view, paint its
//                           first page, and write the _decode file. Counters: the preview's size
//                           and the peak growth of resident memory during the command (VmHWM,
//                           reset before it). Goals: under 2 s; peak at most 3x the preview.
//   BM_ShellcodeListing10MiB  "反汇编" in the shellcode dialog on 10 MiB of code (millions of
//                           lines), with the same counters.
//
// The files are made once under /tmp/korvane-bench-tools and stay in the page cache.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/LargeTextView.h"
#include "platform/ui/MessageBox.h"
#include "tools/ui/CDecodeDialog.h"
#include "tools/ui/CShellcodeDialog.h"

namespace {

using bench_support::mib;
using bench_support::reset_peak_memory;
using bench_support::status_kib;

std::string random_file(const std::string& name, std::size_t size) {
    return bench_support::file_of_size(
        "/tmp/korvane-bench-tools/" + name, size, [size](std::FILE* f) {
            std::mt19937 rng(138);
            std::vector<std::uint8_t> block(std::size_t{1} << 20);
            for (std::size_t done = 0; done < size; done += block.size()) {
                for (auto& b : block) b = static_cast<std::uint8_t>(rng());
                if (std::fwrite(block.data(), 1, block.size(), f) != block.size()) return false;
            }
            return true;
        });
}

struct NoBoxes {
    int shown = 0;
    NoBoxes() {
        SetMessageBoxHook(
            [this](QWidget*, const QString&, const QString&, unsigned) { return ++shown, kIdOk; });
    }
    ~NoBoxes() { SetMessageBoxHook({}); }
};

template <class Dialog>
void RunCommand(benchmark::State& state, const std::string& path, int command, const char* operand,
                korvane::LargeTextView* (Dialog::*view)() const) {
    if (path.empty()) {
        state.SkipWithError("could not make the input file");
        return;
    }
    NoBoxes boxes;
    Dialog dlg;
    dlg.show();
    QCoreApplication::processEvents();
    // Chosen through the browse button, as a user does.
    SetFileDialogHook([&path](const FileDialogRequest&) {
        return std::optional<QString>(QString::fromStdString(path));
    });
    dlg.template GetDlgItemAs<QPushButton>(1009)->click();
    SetFileDialogHook({});
    if (operand) dlg.template GetDlgItemAs<QLineEdit>(1029)->setText(operand);
    double text_mib = 0, peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        (dlg.*view)()->clear();
        const long base = status_kib("VmRSS:");
        reset_peak_memory();
        state.ResumeTiming();
        dlg.template GetDlgItemAs<QPushButton>(command)->click();
        (dlg.*view)()->viewport()->repaint();
        state.PauseTiming();
        peak = mib(status_kib("VmHWM:") - base);
        text_mib = static_cast<double>((dlg.*view)()->text().size()) / (1 << 20);
        state.ResumeTiming();
    }
    if (boxes.shown) state.SkipWithError("the command showed a message");
    state.counters["text_MiB"] = text_mib;
    state.counters["peak_growth_MiB"] = peak;
    state.counters["peak_per_text"] = text_mib > 0 ? peak / text_mib : 0;
}

void BM_DecodePreview100MiB(benchmark::State& state) {
    RunCommand<CDecodeDialog>(state, random_file("decode.bin", std::size_t{100} << 20), 1030, "C3",
                              &CDecodeDialog::PreviewView);
}
BENCHMARK(BM_DecodePreview100MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ShellcodeListing10MiB(benchmark::State& state) {
    RunCommand<CShellcodeDialog>(state, random_file("code.bin", std::size_t{10} << 20), 1016,
                                 nullptr, &CShellcodeDialog::OutputView);
}
BENCHMARK(BM_ShellcodeListing10MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    return bench_support::run_in_qapplication(argc, argv);
}
