// Listing one big folder into the main window's explorer tree.
//
//   BM_ListFolder/N     the platform listing alone: N entries with their kinds (the floor)
//   BM_FillItem/N       FillItem on a collapsed item of the shown tree, as the expansion of its
//                       parent does it: list the folder and insert its N files
//   BM_ExpandFilled/N   expanding that item afterwards: the view lays out N rows (the files
//                       themselves are never listed) and paints the first page
//   BM_ExpandFolderOfFolders/N  expanding an item whose N children are (empty) folders: each
//                       child is listed then, one folder opened and read per child
//   BM_OneByOneIntoShownItem/N  for comparison: each child inserted on its own into a shown,
//                       expanded item of a tree that measures every row
//
// Goal: FillItem + ExpandFilled under 1 s for 100,000 files, growing linearly from 10,000
// (the O(N) fits below). The folders are made once as /tmp/korvane_bench_tree_N and kept.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/ui/CMainDialog.h"
#include "bench/bench_support.h"
#include "platform/open_folder.h"

namespace {

namespace fs = std::filesystem;

// The folder `prefix` + n holding n empty entries named by `name_format` (one %08d), made once
// and kept; folders or files.
std::string KeptFolder(const std::string& prefix, int n, const char* name_format, bool of_folders) {
    const std::string path = prefix + std::to_string(n);
    std::error_code ec;
    std::vector<korvane::FolderEntry> existing;
    if (korvane::list_folder_entries(path, existing) &&
        existing.size() == static_cast<std::size_t>(n))
        return path;
    fs::remove_all(path, ec);
    fs::create_directories(path, ec);
    for (int i = 0; i < n; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, name_format, i);
        if (of_folders) {
            fs::create_directory(path + "/" + name, ec);
        } else {
            std::ofstream(path + "/" + name);
        }
    }
    return path;
}

// A folder of n empty files with names of 20 characters.
std::string FolderOf(int n) {
    return KeptFolder("/tmp/korvane_bench_tree_", n, "sample_%08d.bin", false);
}

// A folder of n empty subfolders.
std::string FolderOfFolders(int n) {
    return KeptFolder("/tmp/korvane_bench_tree_dirs_", n, "folder_%08d", true);
}

struct Window {
    CMainDialog dlg;
    Window() {
        dlg.show();
        QCoreApplication::processEvents();
    }
    // A fresh folder item under the root, where a drive's subfolder would be.
    QTreeWidgetItem* NewItem(const std::string& path) {
        return new QTreeWidgetItem(dlg.Root(), QStringList(QString::fromStdString(path)));
    }
};

void BM_ListFolder(benchmark::State& state) {
    const std::string path = FolderOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::vector<korvane::FolderEntry> entries;
        korvane::list_folder_entries(path, entries);
        if (entries.size() != static_cast<std::size_t>(state.range(0)))
            state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(entries.data());
    }
    state.SetComplexityN(state.range(0));
}

void BM_FillItem(benchmark::State& state) {
    const std::string path = FolderOf(static_cast<int>(state.range(0)));
    Window w;
    for (auto _ : state) {
        state.PauseTiming();
        QTreeWidgetItem* item = w.NewItem(path);
        state.ResumeTiming();
        w.dlg.FillItem(item, path);
        QCoreApplication::processEvents();
        state.PauseTiming();
        if (item->childCount() != state.range(0)) state.SkipWithError("wrong count");
        delete item;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}

// Times the expansion of a filled item of the folder: the layout of its rows, the listing of
// any child folders, and the paint of the first page.
void MeasureExpand(benchmark::State& state, const std::string& path) {
    Window w;
    for (auto _ : state) {
        state.PauseTiming();
        QTreeWidgetItem* item = w.NewItem(path);
        w.dlg.FillItem(item, path);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        item->setExpanded(true);
        w.dlg.Tree()->viewport()->repaint();
        state.PauseTiming();
        if (item->childCount() != state.range(0)) state.SkipWithError("wrong count");
        delete item;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}

void BM_ExpandFilled(benchmark::State& state) {
    MeasureExpand(state, FolderOf(static_cast<int>(state.range(0))));
}

void BM_ExpandFolderOfFolders(benchmark::State& state) {
    MeasureExpand(state, FolderOfFolders(static_cast<int>(state.range(0))));
}

// For comparison, the way FillItem does not insert: one child at a time into an item that is
// expanded and shown, in a tree that measures each row.
void BM_OneByOneIntoShownItem(benchmark::State& state) {
    const std::string path = FolderOf(static_cast<int>(state.range(0)));
    Window w;
    w.dlg.Tree()->setUniformRowHeights(false);
    for (auto _ : state) {
        state.PauseTiming();
        QTreeWidgetItem* item = w.NewItem(path);
        item->setExpanded(true);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        std::vector<korvane::FolderEntry> entries;
        korvane::list_folder_entries(path, entries);
        for (const auto& e : entries)
            new QTreeWidgetItem(item, QStringList(QString::fromStdString(e.name)));
        w.dlg.Tree()->viewport()->repaint();
        state.PauseTiming();
        delete item;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    w.dlg.Tree()->setUniformRowHeights(true);
    state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_ListFolder)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_FillItem)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_ExpandFilled)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_ExpandFolderOfFolders)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_OneByOneIntoShownItem)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

int main(int argc, char** argv) {
    return bench_support::run_in_qapplication(argc, argv);
}
