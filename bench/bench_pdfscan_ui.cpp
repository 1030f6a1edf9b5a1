// Cost of putting a batch of rows on top of the scan dialog's list while it already holds many:
// the dialog stays responsive for 100,000 files only if a batch costs about the same at any
// list size (rows are appended in storage and shown reversed, the view only draws what shows).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QTreeView>
#include <vector>

#include "bench/bench_support.h"
#include "pdfscan/ui/PdfScanListModel.h"

namespace {

std::vector<korvane::PdfScanRow> batch(int n, int first) {
    std::vector<korvane::PdfScanRow> rows;
    for (int i = 0; i < n; ++i) {
        const std::string name = "file" + std::to_string(first + i) + ".pdf";
        rows.push_back(
            {name, "PDF-1.4", "12", "3", "14", "0x00", "正常", "/data/scan/" + name, {}, {}, {}});
    }
    return rows;
}

// A shown list with range(0) rows; each iteration adds one batch of 200 rows on top and lets
// the view lay out and paint, as one delivery in the dialog does.
void BM_AddBatchOnTop(benchmark::State& state) {
    const int existing = static_cast<int>(state.range(0));
    PdfScanListModel model;
    QTreeView view;
    view.setRootIsDecorated(false);
    view.setUniformRowHeights(true);
    view.setModel(&model);
    view.resize(760, 420);
    view.show();
    for (int done = 0; done < existing; done += 1000) model.AddRowsOnTop(batch(1000, done));
    QApplication::processEvents();
    int next = existing;
    for (auto _ : state) {
        model.AddRowsOnTop(batch(200, next));
        next += 200;
        QApplication::processEvents();
        view.viewport()->repaint();
    }
    state.counters["rows_at_end"] = model.rowCount();
}
BENCHMARK(BM_AddBatchOnTop)
    ->Arg(0)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);

}  // namespace

int main(int argc, char** argv) {
    return bench_support::run_in_qapplication(argc, argv);
}
