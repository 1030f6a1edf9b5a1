// How long the window's thread stops answering while the Open dialog lists or completes a big
// or slow folder: the longest gap between ticks of a 5 ms timer (worst_gap_ms) over the first
// seconds after the dialog is sent there. Cases: typing a path into the file-name field (the
// completion lists the folder) and opening the folder in the list, for /proc and for a folder
// of 100,000 files. The "toolkit defaults" rows show a bare toolkit dialog for comparison (not
// for /proc, where its provider reads /proc/kmsg on the window's thread and blocks until the
// kernel logs something).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "bench/bench_support.h"
#include "platform/ui/FileDialog.h"

namespace {

constexpr int kManyFiles = 100000;

// A folder of kManyFiles empty files, made once.
std::string many_files_folder() {
    namespace fs = std::filesystem;
    static const std::string folder = [] {
        const fs::path dir = "/tmp/korvane-bench/100k-files";
        std::error_code ec;
        fs::create_directories(dir, ec);
        std::size_t have = 0;
        for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator();
             it.increment(ec))
            ++have;
        for (int i = static_cast<int>(have); i < kManyFiles; ++i)
            std::ofstream(dir / ("f" + std::to_string(i)));
        return dir.string();
    }();
    return folder;
}

enum class Action { type_path, open_folder };

// Sends the shown dialog to `folder` and returns the longest stall of the window's thread
// within `watch_ms`.
qint64 worst_gap(QFileDialog& dialog, const QString& folder, Action action, int watch_ms) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, worst = 0;
    QTimer beat;
    beat.setInterval(5);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        worst = std::max(worst, now - last);
        last = now;
    });
    beat.start();
    last = clock.elapsed();
    if (action == Action::type_path) {
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        for (QChar c : folder + QLatin1Char('/')) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
            QApplication::processEvents();
        }
    } else {
        dialog.setDirectory(folder);
    }
    while (clock.elapsed() < watch_ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
    const qint64 now = clock.elapsed();
    return std::max(worst, now - last);
}

// Runs the program's Open dialog (no hook: the real one) and measures it once shown.
qint64 measure_program_dialog(
    const QString& folder, Action action, int watch_ms,
    const QString& filter = "(*.pdf)|*.pdf|(*.doc)|*.doc|(*.exe)|*.exe|(*.*)|*.*||") {
    qint64 gap = -1;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        gap = worst_gap(*dialog, folder, action, watch_ms);
        dialog->reject();
    });
    CFileDialog open(true, ".pdf", "", kOfnHideReadOnly | kOfnPathMustExist, filter);
    open.DoModal();
    return gap;
}

qint64 measure_toolkit_defaults(const QString& folder, Action action, int watch_ms) {
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({"(*.pdf) (*.pdf)", "(*.*) (*)"});
    dialog.show();
    return worst_gap(dialog, folder, action, watch_ms);
}

void run(benchmark::State& state, const std::function<qint64()>& measure) {
    qint64 worst = 0;
    for (auto _ : state) worst = std::max(worst, measure());
    state.counters["worst_gap_ms"] = static_cast<double>(worst);
}

void BM_Program_TypeProc(benchmark::State& s) {
    run(s, [] { return measure_program_dialog("/proc", Action::type_path, 3000); });
}
void BM_Program_OpenProc(benchmark::State& s) {
    run(s, [] { return measure_program_dialog("/proc", Action::open_folder, 3000); });
}
void BM_Program_TypeProcSelf(benchmark::State& s) {
    run(s, [] { return measure_program_dialog("/proc/self", Action::type_path, 3000); });
}
void BM_Program_Type100kFolder(benchmark::State& s) {
    const QString folder = QString::fromStdString(many_files_folder());
    run(s, [&] { return measure_program_dialog(folder, Action::type_path, 6000); });
}
void BM_Program_Open100kFolder(benchmark::State& s) {
    const QString folder = QString::fromStdString(many_files_folder());
    run(s, [&] { return measure_program_dialog(folder, Action::open_folder, 6000); });
}
// All 100,000 files shown in the list (the "(*.*)" choice), watched until the listing is long done.
void BM_Program_Open100kFolderAllFiles(benchmark::State& s) {
    const QString folder = QString::fromStdString(many_files_folder());
    run(s,
        [&] { return measure_program_dialog(folder, Action::open_folder, 15000, "(*.*)|*.*||"); });
}
void BM_Program_Type100kFolderAllFiles(benchmark::State& s) {
    const QString folder = QString::fromStdString(many_files_folder());
    run(s, [&] { return measure_program_dialog(folder, Action::type_path, 15000, "(*.*)|*.*||"); });
}
void BM_ToolkitDefaults_Type100kFolder(benchmark::State& s) {
    const QString folder = QString::fromStdString(many_files_folder());
    run(s, [&] { return measure_toolkit_defaults(folder, Action::type_path, 6000); });
}
void BM_ToolkitDefaults_Open100kFolder(benchmark::State& s) {
    const QString folder = QString::fromStdString(many_files_folder());
    run(s, [&] { return measure_toolkit_defaults(folder, Action::open_folder, 6000); });
}

BENCHMARK(BM_Program_TypeProc)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Program_OpenProc)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Program_TypeProcSelf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Program_Type100kFolder)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Program_Open100kFolder)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Program_Open100kFolderAllFiles)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Program_Type100kFolderAllFiles)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ToolkitDefaults_Type100kFolder)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ToolkitDefaults_Open100kFolder)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    return bench_support::run_in_qapplication(argc, argv);
}
